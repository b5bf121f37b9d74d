// Turning the bytes of a message into text and back.
//
// TEncoding is the small encoding interface the line reader works with. AsciiEncoding() is the
// 7-bit one a line source starts with; TQm8BitEncoding maps every byte to the character of the
// same code (and back), so no byte of a header is lost, merged or rejected. The process holds
// one TQm8BitEncoding, Shared8BitEncoding(), created on first use and never replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::message {

using TQmBytes = std::vector<uint8_t>;

class TEncoding {
 public:
  virtual ~TEncoding() = default;
  // Replaces bytes with the encoded text.
  virtual void GetBytes(std::u16string_view text, TQmBytes& bytes) const = 0;
  // Replaces text with the decoded bytes.
  virtual void GetString(const uint8_t* bytes, size_t count, std::u16string& text) const = 0;

  TQmBytes GetBytes(std::u16string_view text) const;
  std::u16string GetString(const uint8_t* bytes, size_t count) const;
};

// 7-bit ASCII: bytes above 127 decode as "?", characters above 127 encode as "?".
const TEncoding& AsciiEncoding();

// One byte per character both ways, no preamble: byte n is the character U+00nn; a character
// below 256 is the byte of that code, any other character is "?" (byte 63). Holds no state.
class TQm8BitEncoding final : public TEncoding {
 public:
  using TEncoding::GetBytes;
  using TEncoding::GetString;
  void GetBytes(std::u16string_view text, TQmBytes& bytes) const override;
  void GetString(const uint8_t* bytes, size_t count, std::u16string& text) const override;
};

// The process-wide instance. The first caller publishes its instance with an atomic
// compare-and-exchange against the empty slot; a caller that loses the race drops its own.
const TQm8BitEncoding& Shared8BitEncoding();

}  // namespace quillmark::message
