/*
 * Converts between UTF-16 text and bytes, one code unit to one byte, so input and output have the
 * same length. The returning overloads of TEncoding create an empty result and pass it to the
 * virtual ones, which resize and fill it. Each encoding has a shared instance that callers get by
 * reference.
 */
#include "message/text_encoding.h"

#include <atomic>
#include <memory>

#include "common/text_scan.h"

namespace quillmark::message {
namespace {

// Null until the first call of Shared8BitEncoding; once set it is not changed again, so references
// handed out stay valid.
std::atomic<TQm8BitEncoding*> shared8Bit{nullptr};

class AsciiEncodingImpl final : public TEncoding {
 public:
  using TEncoding::GetBytes;
  using TEncoding::GetString;
  void GetBytes(std::u16string_view text, TQmBytes& bytes) const override;
  void GetString(const uint8_t* bytes, size_t count, std::u16string& text) const override;
};

}  // namespace

TQmBytes TEncoding::GetBytes(std::u16string_view text) const {
  TQmBytes bytes;
  GetBytes(text, bytes);
  return bytes;
}

std::u16string TEncoding::GetString(const uint8_t* bytes, size_t count) const {
  std::u16string text;
  GetString(bytes, count, text);
  return text;
}

void AsciiEncodingImpl::GetBytes(std::u16string_view text, TQmBytes& bytes) const {
  bytes.resize(text.size());
  // Works on code units, so a surrogate pair becomes two "?".
  for (size_t i = 0; i < text.size(); ++i)
    bytes[i] = text[i] < 0x80 ? static_cast<uint8_t>(text[i]) : uint8_t{'?'};
}

void AsciiEncodingImpl::GetString(const uint8_t* bytes, size_t count, std::u16string& text) const {
  text.resize(count);
  for (size_t i = 0; i < count; ++i) text[i] = bytes[i] < 0x80 ? char16_t{bytes[i]} : u'?';
}

const TEncoding& AsciiEncoding() {
  static const AsciiEncodingImpl instance;
  return instance;
}

void TQm8BitEncoding::GetBytes(std::u16string_view text, TQmBytes& bytes) const {
  bytes.resize(text.size());
  // U+00E9 gives byte 0xE9, while U+20AC is above 0xFF and gives "?".
  for (size_t i = 0; i < text.size(); ++i)
    bytes[i] = text[i] < 0x100 ? static_cast<uint8_t>(text[i]) : uint8_t{'?'};
}

void TQm8BitEncoding::GetString(const uint8_t* bytes, size_t count, std::u16string& text) const {
  text.resize(count);
  common::WidenBytes(bytes, count, text.data());
}

const TQm8BitEncoding& Shared8BitEncoding() {
  // Acquire pairs with the release in the exchange below: a thread that sees the pointer also sees
  // the finished object.
  if (TQm8BitEncoding* published = shared8Bit.load(std::memory_order_acquire)) return *published;
  auto mine = std::make_unique<TQm8BitEncoding>();
  TQm8BitEncoding* expected = nullptr;
  // A failed exchange writes the published pointer into expected, which is why the last line can
  // return it.
  if (shared8Bit.compare_exchange_strong(expected, mine.get(), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
    return *mine.release();  // published; lives as long as the process
  return *expected;          // lost the race: ours goes, the published one is used
}

}  // namespace quillmark::message
