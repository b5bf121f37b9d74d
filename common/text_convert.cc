#include "common/text_convert.h"

#include <cstdint>

#include "common/text_scan.h"
#include "common/utf8.h"

namespace quillmark::common {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at bytes[i], or 0 when there is none.
// Follows the table of well-formed byte sequences in the Unicode standard: no overlong forms,
// no encoded surrogates, nothing above U+10FFFF.
size_t sequenceLength(std::string_view bytes, size_t i, char32_t& codePoint) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  const size_t left = bytes.size() - i;
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  if (b0 < 0x80) {
    codePoint = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !isContinuation(at(1))) return 0;
    codePoint = ((b0 & 0x1Fu) << 6) | (at(1) & 0x3Fu);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3 || !isContinuation(at(1)) || !isContinuation(at(2))) return 0;
    if (b0 == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (b0 == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    codePoint = ((b0 & 0x0Fu) << 12) | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu);
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4 || !isContinuation(at(1)) || !isContinuation(at(2)) || !isContinuation(at(3)))
      return 0;
    if (b0 == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (b0 == 0xF4 && at(1) >= 0x90) return 0;  // above U+10FFFF
    codePoint =
        ((b0 & 0x07u) << 18) | ((at(1) & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) | (at(3) & 0x3Fu);
    return 4;
  }
  return 0;
}

// Decodes UTF-8 onto the end of out; each byte that starts no well-formed sequence goes to
// onStray, which returns false to give up (then so does this). Runs of ASCII, the common case,
// are copied in one go.
template <typename OnStray>
bool decodeUtf8(std::string_view bytes, std::u16string& out, OnStray onStray) {
  const size_t start = out.size();
  size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  out.resize(start + i);
  for (size_t k = 0; k < i; ++k) out[start + k] = static_cast<char16_t>(bytes[k]);
  if (i == bytes.size()) return true;
  out.reserve(start + bytes.size());  // never more UTF-16 units than bytes
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    char32_t c = 0;
    const size_t n = sequenceLength(bytes, i, c);
    if (n == 0) {
      if (!onStray(out, b)) return false;
      ++i;
    } else if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      i += n;
    } else {
      out += static_cast<char16_t>(c);
      i += n;
    }
  }
  return true;
}

// EncodeUtf8 with the leading ASCII run, all of a usual path, narrowed by the vector scan.
template <typename OnLone>
std::string encodeUtf8(std::u16string_view text, OnLone onLone) {
  std::string out(text.size(), '\0');
  const size_t ascii = NarrowAscii(text, out.data());
  if (ascii == text.size()) return out;
  out.resize(ascii);
  out.reserve(text.size() + 16);
  AppendEncodedUtf8(out, text.substr(ascii), onLone);
  return out;
}

}  // namespace

std::u16string TextFromUtf8(std::string_view bytes) {
  std::u16string out;
  AppendTextFromUtf8(out, bytes);
  return out;
}

void AppendTextFromUtf8(std::u16string& text, std::string_view bytes) {
  decodeUtf8(bytes, text, [](std::u16string& out, unsigned char b) {
    out += static_cast<char16_t>(0xDC00 + b);  // escape the stray byte
    return true;
  });
}

std::optional<std::u16string> TextFromStrictUtf8(std::string_view bytes) {
  std::u16string out;
  if (!decodeUtf8(bytes, out, [](std::u16string&, unsigned char) { return false; }))
    return std::nullopt;
  return out;
}

std::string PathToBytes(std::u16string_view path) {
  return encodeUtf8(path, [](std::string& out, char16_t c) {
    if (c >= 0xDC80 && c <= 0xDCFF)
      out += static_cast<char>(c - 0xDC00);  // an escaped byte goes back as it came
    else
      AppendUtf8(out, 0xFFFD);
  });
}

std::string TextToUtf8(std::u16string_view text) {
  return encodeUtf8(text, [](std::string& out, char16_t) { AppendUtf8(out, 0xFFFD); });
}

std::u16string AsciiToText(std::string_view ascii) {
  std::u16string out;
  out.reserve(ascii.size());
  for (const unsigned char c : ascii) out += static_cast<char16_t>(c);
  return out;
}

}  // namespace quillmark::common
