// Character helpers for the ASCII range that byte texts (file names, header bytes) and UTF-16
// texts share: letter case and hexadecimal digits. Everything outside ASCII passes unchanged or
// is no digit, so none of them depends on a locale.
//
// Header-only and free of other includes of this project, so that every folder, platform/
// among them, can use them without a link dependency.
#pragma once

#include <string_view>

namespace quillmark::common {

// "A".."Z" become "a".."z"; every other character stays as it is.
template <typename Char>
constexpr Char AsciiLower(Char c) noexcept {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + ('a' - 'A')) : c;
}

namespace detail {
template <typename Char>
constexpr bool sameAsciiTextIgnoringCase(std::basic_string_view<Char> a,
                                         std::basic_string_view<Char> b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
}  // namespace detail

// Two whole texts equal with the ASCII letters' case ignored; texts of different lengths differ.
constexpr bool SameAsciiTextIgnoringCase(std::string_view a, std::string_view b) noexcept {
  return detail::sameAsciiTextIgnoringCase(a, b);
}
constexpr bool SameAsciiTextIgnoringCase(std::u16string_view a, std::u16string_view b) noexcept {
  return detail::sameAsciiTextIgnoringCase(a, b);
}

// The value of a hexadecimal digit ("0".."9", "a".."f", "A".."F"), or -1 for any other character.
template <typename Char>
constexpr int HexDigitValue(Char c) noexcept {
  if (c >= Char('0') && c <= Char('9')) return static_cast<int>(c - Char('0'));
  if (c >= Char('a') && c <= Char('f')) return static_cast<int>(c - Char('a')) + 10;
  if (c >= Char('A') && c <= Char('F')) return static_cast<int>(c - Char('A')) + 10;
  return -1;
}

}  // namespace quillmark::common
