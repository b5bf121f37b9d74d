// What a test checks in text meant for a terminal, independently of the program's own escaping:
// that nothing in it can drive the terminal, and how many columns a line takes.
#pragma once

#include <string>
#include <string_view>

#include "common/text_convert.h"

namespace quillmark::testing {

// Valid UTF-8 without any control character but the line break (and the carriage return when
// allowed), without DEL and without C1 controls.
inline bool SafeForTerminal(std::string_view shown, bool allowCarriageReturn = false) {
  for (const char16_t c : common::TextFromUtf8(shown)) {
    if (c == u'\n' || (c == u'\r' && allowCarriageReturn)) continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xDC80 && c <= 0xDCFF)) return false;
  }
  return true;
}

// Columns of a line of ASCII and East Asian wide characters: 1 for each ASCII character, 2 for
// each other one. Enough for the console program's own texts.
inline int WideTextColumns(std::string_view utf8) {
  int columns = 0;
  for (const char16_t c : common::TextFromUtf8(utf8)) columns += c < 0x80 ? 1 : 2;
  return columns;
}

}  // namespace quillmark::testing
