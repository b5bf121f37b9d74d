/*
 * Converts the bytes of a header charset to UTF-16 text and back through four stateless coders,
 * and picks the coder by charset name. A caller gets one from ByCharSet and then passes the same
 * name to Decode or Encode: the UTF and code page coders choose their conversion by it, while the
 * other two ignore it. Several coders may accept one name, so the order in which they were added
 * decides which one gets it.
 */
#include "message/header_coder.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "common/text_convert.h"
#include "platform/code_page.h"

namespace quillmark::message {
namespace {

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         common::SameTextIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Strict UTF-8: overlong forms, surrogates, values beyond U+10FFFF and cut sequences fail.
std::optional<std::u16string> decodeUtf8(const TQmBytes& bytes) {
  return common::TextFromStrictUtf8(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A lone surrogate becomes U+FFFD.
TQmBytes encodeUtf8(std::u16string_view text) {
  const std::string bytes = common::TextToUtf8(text);
  return TQmBytes(bytes.begin(), bytes.end());
}

bool isUtf7(std::u16string_view charSet) { return common::SameTextIgnoringCase(charSet, u"UTF-7"); }

}  // namespace

void jisToShiftJis(uint8_t j1, uint8_t j2, uint8_t& s1, uint8_t& s2) {
  // Two JIS rows share one lead byte, so the row is halved, rounding up. Rows up to 0x5E reach
  // lead bytes up to 0x9F; the larger offset then jumps to 0xE0. For 0x24 0x22 the lead is 0x12 +
  // 0x70 = 0x82, and the even row gives the trail 0x22 + 0x7E = 0xA0.
  s1 = static_cast<uint8_t>(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
  // An odd row fills the lower trail bytes, 0x40 to 0x9E, and an even one 0x9F to 0xFC. The step
  // from 0x1F to 0x20 leaves out 0x7F, which is no trail byte: 0x5F gives 0x7E and 0x60 gives
  // 0x80.
  if (j1 & 1)
    s2 = static_cast<uint8_t>(j2 + (j2 <= 0x5F ? 0x1F : 0x20));
  else
    s2 = static_cast<uint8_t>(j2 + 0x7E);
}

std::u16string TQmHeaderCoderPlain::Decode(std::u16string_view, const TQmBytes& AData) const {
  return Shared8BitEncoding().GetString(AData.data(), AData.size());
}

TQmBytes TQmHeaderCoderPlain::Encode(std::u16string_view, std::u16string_view AData) const {
  return Shared8BitEncoding().GetBytes(AData);
}

bool TQmHeaderCoderPlain::CanHandle(std::u16string_view ACharSet) const {
  // The process's list asks this coder first, so without the exception the ISO prefix would take
  // ISO-2022-JP away from its own coder.
  return (startsWithIgnoringCase(ACharSet, u"ISO") &&
          !common::SameTextIgnoringCase(ACharSet, u"ISO-2022-JP")) ||
         startsWithIgnoringCase(ACharSet, u"WINDOWS") ||
         startsWithIgnoringCase(ACharSet, u"KOI8") || startsWithIgnoringCase(ACharSet, u"GB2312") ||
         common::SameTextIgnoringCase(ACharSet, u"US-ASCII");
}

std::u16string TQmHeaderCoder2022JP::Decode(std::u16string_view, const TQmBytes& AData) const {
  constexpr uint8_t kEsc = 0x1B;
  std::u16string text;
  const size_t n = AData.size();
  bool twoByte = false;
  size_t i = 0;
  while (i < n) {
    const uint8_t b = AData[i];
    if (b == kEsc) {
      if (i + 2 < n) {
        if (AData[i + 1] == '$' && AData[i + 2] == 'B')
          twoByte = true;
        else if (AData[i + 1] == '(' && AData[i + 2] == 'B')
          twoByte = false;
        i += 3;  // any other escape of three bytes is skipped as it is
      } else {
        ++i;  // an escape cut short goes alone
      }
      continue;
    }
    if (!twoByte) {
      text += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    if (i + 1 >= n) break;  // a single byte left over
    uint8_t s1 = 0;
    uint8_t s2 = 0;
    jisToShiftJis(b, AData[i + 1], s1, s2);
    text += static_cast<char16_t>(s1);
    text += static_cast<char16_t>(s2);
    i += 2;
  }
  return text;
}

TQmBytes TQmHeaderCoder2022JP::Encode(std::u16string_view, std::u16string_view AData) const {
  // The reverse of Decode: characters standing for Shift_JIS byte pairs go back to JIS X 0208
  // between ESC $ B and ESC ( B; everything else is one byte per character.
  TQmBytes bytes;
  bool twoByte = false;
  // These are the lead bytes jisToShiftJis yields for rows 0x21 to 0x7E. A lead without a trail
  // after it is written as a single byte.
  auto isLead = [](char16_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); };
  auto isTrail = [](char16_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; };
  for (size_t i = 0; i < AData.size(); ++i) {
    const char16_t c = AData[i];
    if (isLead(c) && i + 1 < AData.size() && isTrail(AData[i + 1])) {
      if (!twoByte) bytes.insert(bytes.end(), {0x1B, '$', 'B'});
      twoByte = true;
      const unsigned s1 = c;
      const unsigned s2 = AData[++i];
      // Undoes jisToShiftJis: doubling gives the even row of the two sharing this lead byte, and a
      // trail below 0x9F means the odd row before it. 0x82 0xA0 gives 0x12 * 2 = 0x24 and 0x22;
      // 0x81 0x40 gives 0x22 - 1 = 0x21 and 0x21.
      unsigned j1 = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2;
      unsigned j2;
      if (s2 < 0x9F) {
        --j1;
        j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
      } else {
        j2 = s2 - 0x7E;
      }
      bytes.push_back(static_cast<uint8_t>(j1));
      bytes.push_back(static_cast<uint8_t>(j2));
      continue;
    }
    // Leaves two-byte mode first, or Decode would read the single byte as half of a pair.
    if (twoByte) bytes.insert(bytes.end(), {0x1B, '(', 'B'});
    twoByte = false;
    bytes.push_back(c < 0x100 ? static_cast<uint8_t>(c) : uint8_t{'?'});
  }
  if (twoByte) bytes.insert(bytes.end(), {0x1B, '(', 'B'});
  return bytes;
}

bool TQmHeaderCoder2022JP::CanHandle(std::u16string_view ACharSet) const {
  return common::SameTextIgnoringCase(ACharSet, u"ISO-2022-JP");
}

std::u16string TQmHeaderCoderUTF::Decode(std::u16string_view ACharSet,
                                         const TQmBytes& AData) const {
  // Invalid UTF-8 looks the same to the caller as an empty word, so DecodeEncodedWords drops such
  // a word from the text instead of leaving it undecoded.
  if (!isUtf7(ACharSet)) return decodeUtf8(AData).value_or(std::u16string());
  return platform::DecodeCharSet(u"UTF-7", AData, platform::Unmappable::Fail);
}

TQmBytes TQmHeaderCoderUTF::Encode(std::u16string_view ACharSet, std::u16string_view AData) const {
  if (!isUtf7(ACharSet)) return encodeUtf8(AData);
  return platform::EncodeCharSet(u"UTF-7", AData, platform::Unmappable::Fail);
}

bool TQmHeaderCoderUTF::CanHandle(std::u16string_view ACharSet) const {
  return isUtf7(ACharSet) || common::SameTextIgnoringCase(ACharSet, u"UTF-8");
}

std::u16string TQmHeaderCoderCodePage::Decode(std::u16string_view ACharSet,
                                              const TQmBytes& AData) const {
  return platform::DecodeCharSet(ACharSet, AData, platform::Unmappable::Substitute);
}

TQmBytes TQmHeaderCoderCodePage::Encode(std::u16string_view ACharSet,
                                        std::u16string_view AData) const {
  return platform::EncodeCharSet(ACharSet, AData, platform::Unmappable::Substitute);
}

bool TQmHeaderCoderCodePage::CanHandle(std::u16string_view ACharSet) const {
  return platform::HasCharSet(ACharSet);
}

void TQmHeaderCoderList::AddHeaderCoder(TQmHeaderCoderClass ACoder) {
  // Pointers are compared, not types, so two instances of one class both get in. Adding a coder
  // again leaves it at its old place and does not raise its priority.
  if (std::find(FCoders.begin(), FCoders.end(), ACoder) == FCoders.end()) FCoders.push_back(ACoder);
}

TQmHeaderCoderClass TQmHeaderCoderList::ByCharSet(std::u16string_view ACharSet) const {
  const auto found =
      std::find_if(FCoders.rbegin(), FCoders.rend(),
                   [ACharSet](TQmHeaderCoderClass coder) { return coder->CanHandle(ACharSet); });
  return found == FCoders.rend() ? nullptr : *found;
}

const TQmHeaderCoderList& HeaderCoderList() {
  static const TQmHeaderCoderList list = [] {
    // Static because the list keeps bare pointers, which must stay valid after this lambda
    // returns.
    static const TQmHeaderCoderCodePage codePage;
    static const TQmHeaderCoderUTF utf;
    static const TQmHeaderCoder2022JP iso2022jp;
    static const TQmHeaderCoderPlain plain;
    TQmHeaderCoderList coders;
    // The code page coder goes in first so that it is asked last; it may also know names such as
    // ISO-8859-1, which are meant for the coders added after it.
    coders.AddHeaderCoder(&codePage);
    coders.AddHeaderCoder(&utf);
    coders.AddHeaderCoder(&iso2022jp);
    coders.AddHeaderCoder(&plain);
    return coders;
  }();
  return list;
}

}  // namespace quillmark::message
