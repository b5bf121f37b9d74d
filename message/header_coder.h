// Header coders: turning the bytes of an encoded word into text by character set.
//
// The process-wide coder list, HeaderCoderList(), is built once on first use (thread-safe static
// initialisation) and only read afterwards. ByCharSet scans it from the last coder added to the
// first, so the four coders are tried in this order:
//   TQmHeaderCoderPlain     "ISO*" except ISO-2022-JP, "WINDOWS*", "KOI8*", "GB2312*",
//                           "US-ASCII": one character per byte, whatever the charset says
//                           (an ISO-8859-7 word comes out as Latin-1; kept as it always was)
//   TQmHeaderCoder2022JP    ISO-2022-JP: JIS X 0208 pairs become their two Shift_JIS byte
//                           values, one character each (not the Japanese characters)
//   TQmHeaderCoderUTF       UTF-7 and UTF-8; invalid input gives the empty text
//   TQmHeaderCoderCodePage  every other charset the system has a conversion for
//                           (platform/code_page.h: ICU's alias table on Linux, a table of code
//                           pages on Windows; Shift_JIS, EUC-JP, Big5, EUC-KR, GBK, ...); bytes
//                           it cannot map come out as its substitution character
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "message/text_encoding.h"

namespace quillmark::message {

class TQmHeaderCoder {
 public:
  virtual ~TQmHeaderCoder() = default;
  virtual std::u16string Decode(std::u16string_view ACharSet, const TQmBytes& AData) const = 0;
  virtual TQmBytes Encode(std::u16string_view ACharSet, std::u16string_view AData) const = 0;
  virtual bool CanHandle(std::u16string_view ACharSet) const = 0;
};

// Coders hold no state: one instance of each stands for its class.
using TQmHeaderCoderClass = const TQmHeaderCoder*;

class TQmHeaderCoderPlain final : public TQmHeaderCoder {
 public:
  std::u16string Decode(std::u16string_view ACharSet, const TQmBytes& AData) const override;
  TQmBytes Encode(std::u16string_view ACharSet, std::u16string_view AData) const override;
  bool CanHandle(std::u16string_view ACharSet) const override;
};

class TQmHeaderCoder2022JP final : public TQmHeaderCoder {
 public:
  std::u16string Decode(std::u16string_view ACharSet, const TQmBytes& AData) const override;
  TQmBytes Encode(std::u16string_view ACharSet, std::u16string_view AData) const override;
  bool CanHandle(std::u16string_view ACharSet) const override;
};

class TQmHeaderCoderUTF final : public TQmHeaderCoder {
 public:
  std::u16string Decode(std::u16string_view ACharSet, const TQmBytes& AData) const override;
  TQmBytes Encode(std::u16string_view ACharSet, std::u16string_view AData) const override;
  bool CanHandle(std::u16string_view ACharSet) const override;
};

class TQmHeaderCoderCodePage final : public TQmHeaderCoder {
 public:
  std::u16string Decode(std::u16string_view ACharSet, const TQmBytes& AData) const override;
  TQmBytes Encode(std::u16string_view ACharSet, std::u16string_view AData) const override;
  bool CanHandle(std::u16string_view ACharSet) const override;
};

class TQmHeaderCoderList {
 public:
  // Appends the coder unless it is already in the list.
  void AddHeaderCoder(TQmHeaderCoderClass ACoder);
  // The last coder added that accepts the charset, or null.
  TQmHeaderCoderClass ByCharSet(std::u16string_view ACharSet) const;
  const std::vector<TQmHeaderCoderClass>& Coders() const { return FCoders; }

 private:
  std::vector<TQmHeaderCoderClass> FCoders;
};

// The process's list, with the four coders added in the order CodePage, UTF, 2022JP, Plain.
const TQmHeaderCoderList& HeaderCoderList();

// The Shift_JIS byte pair of a JIS X 0208 byte pair.
void jisToShiftJis(uint8_t j1, uint8_t j2, uint8_t& s1, uint8_t& s2);

}  // namespace quillmark::message
