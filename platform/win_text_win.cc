/*
 * Converts path bytes to UTF-16 and back so that names which are not valid Unicode survive.
 * Decoding goes from the strictest reading to the loosest: a well-formed sequence is taken whole,
 * and a byte that fits none becomes a single surrogate.
 */
#include "platform/win_text.h"

#include <cstdint>

#include "common/utf8.h"

namespace quillmark::platform {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::wstring WideFromPathBytes(std::string_view bytes) {
  std::wstring out;
  // Enough for the whole result, as no sequence gives more units than it has bytes: four bytes
  // make two units.
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const size_t left = bytes.size() - i;
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    if (b0 < 0x80) {
      out += static_cast<wchar_t>(b0);
      ++i;
    } else if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && isContinuation(at(1))) {
      // C3 A9 gives (3 << 6) | 29 hex = U+00E9. Lead bytes C0 and C1 are left out because they
      // could only spell ASCII in two bytes.
      out += static_cast<wchar_t>(((b0 & 0x1F) << 6) | (at(1) & 0x3F));
      i += 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && isContinuation(at(1)) &&
               isContinuation(at(2)) && !(b0 == 0xE0 && at(1) < 0xA0)) {
      // Three-byte forms of surrogates (ED A0..BF xx) are taken too: they are unpaired ones.
      out += static_cast<wchar_t>(((b0 & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F));
      i += 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && isContinuation(at(1)) &&
               isContinuation(at(2)) && isContinuation(at(3)) && !(b0 == 0xF0 && at(1) < 0x90) &&
               !(b0 == 0xF4 && at(1) >= 0x90)) {
      // The limits on the second byte keep the value within U+10000 to U+10FFFF, which a surrogate
      // pair can hold. F0 9F 98 80 is U+1F600 and becomes D83D DE00.
      const char32_t c =
          ((b0 & 0x07u) << 18) | ((at(1) & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) | (at(3) & 0x3Fu);
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      i += 4;
    } else {
      out += static_cast<wchar_t>(0xDC00 + b0);  // the core's escape of a stray byte
      // Only one byte is used up, so a valid sequence right after a stray byte is still
      // recognised.
      ++i;
    }
  }
  return out;
}

std::string PathBytesFromWide(std::wstring_view text) {
  // An unpaired surrogate is written as its three-byte form, which WideFromPathBytes reads back.
  return common::EncodeUtf8(TextFromWide(text),
                            [](std::string& out, char16_t c) { common::AppendUtf8(out, c); });
}

std::u16string TextFromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

std::wstring WideFromText(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

}  // namespace quillmark::platform
