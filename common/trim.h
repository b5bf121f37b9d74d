// Trimming: removing every character whose code is U+0020 or below (the blank and all control
// characters) from both ends of a text, from its start only or from its end only. The views
// copy nothing; common/text.h has the forms that return a new text.
//
// Header-only and free of other includes of this project, so that platform/ can use it too.
#pragma once

#include <string_view>

namespace quillmark::common {

constexpr bool IsTrimmed(char16_t c) noexcept { return c <= u' '; }

// Trimming with another choice of what counts as a blank; the plain forms below use IsTrimmed.
template <typename IsBlank>
constexpr std::u16string_view TrimLeftViewIf(std::u16string_view text, IsBlank isBlank) {
  size_t first = 0;
  while (first < text.size() && isBlank(text[first])) ++first;
  return text.substr(first);
}

template <typename IsBlank>
constexpr std::u16string_view TrimRightViewIf(std::u16string_view text, IsBlank isBlank) {
  size_t last = text.size();
  while (last > 0 && isBlank(text[last - 1])) --last;
  return text.substr(0, last);
}

template <typename IsBlank>
constexpr std::u16string_view TrimViewIf(std::u16string_view text, IsBlank isBlank) {
  return TrimLeftViewIf(TrimRightViewIf(text, isBlank), isBlank);
}

constexpr std::u16string_view TrimLeftView(std::u16string_view text) noexcept {
  return TrimLeftViewIf(text, IsTrimmed);
}

constexpr std::u16string_view TrimRightView(std::u16string_view text) noexcept {
  return TrimRightViewIf(text, IsTrimmed);
}

constexpr std::u16string_view TrimView(std::u16string_view text) noexcept {
  return TrimViewIf(text, IsTrimmed);
}

}  // namespace quillmark::common
