// UTF-16 code points and writing UTF-16 text as UTF-8, with the choice of what becomes of an
// unpaired surrogate left to the caller (U+FFFD for display, the escaped byte back for a Linux
// path, the three-byte form for a Windows path). Header-only and free of other includes of this
// project, so that platform/ can use it too.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::common {

// True for the codes U+D800..U+DFFF, which stand for a character only as a high-low pair.
constexpr bool IsSurrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }

// The code point at text[i] (i below text.size()) and the number of units it takes: 2 for a
// well-formed surrogate pair, otherwise 1 (a lone surrogate stands for itself).
constexpr char32_t CodePointAt(std::u16string_view text, size_t i, size_t& units) {
  const char16_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    units = 2;
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
  }
  units = 1;
  return c;
}

inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Appends UTF-16 text as UTF-8: an unpaired surrogate goes to onLone(out, c), everything else
// becomes its UTF-8.
template <typename OnLone>
void AppendEncodedUtf8(std::string& out, std::u16string_view text, OnLone onLone) {
  size_t units = 1;
  for (size_t i = 0; i < text.size(); i += units) {
    const char16_t c = text[i];
    units = 1;
    if (c < 0x80)
      out += static_cast<char>(c);
    else if (const char32_t codePoint = CodePointAt(text, i, units); IsSurrogate(codePoint))
      onLone(out, c);
    else
      AppendUtf8(out, codePoint);
  }
}

// UTF-16 text as UTF-8 (see AppendEncodedUtf8). Runs of ASCII, the common case for paths, are
// copied in one go.
template <typename OnLone>
std::string EncodeUtf8(std::u16string_view text, OnLone onLone) {
  std::string out;
  size_t i = 0;
  while (i < text.size() && text[i] < 0x80) ++i;
  out.resize(i);
  for (size_t k = 0; k < i; ++k) out[k] = static_cast<char>(text[k]);
  if (i == text.size()) return out;
  out.reserve(text.size() + 16);
  AppendEncodedUtf8(out, text.substr(i), onLone);
  return out;
}

}  // namespace quillmark::common
