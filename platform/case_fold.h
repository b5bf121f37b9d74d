// Comparing and upper-casing text the way the user's locale does: through ICU on Linux, through
// CompareStringW and LCMapStringW on Windows.
#pragma once

#include <string>
#include <string_view>

#include "common/ascii.h"

namespace quillmark::platform {

namespace detail {
bool sameTextIgnoringCaseBySystem(std::u16string_view a, std::u16string_view b);
}

// True when the two whole texts are equal with letter case ignored: É equals é but not E.
// Nothing is trimmed first. Pure ASCII texts are compared here; all others by the system.
inline bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size();
  if (n == b.size()) {
    size_t i = 0;
    for (; i < n; ++i) {
      const char16_t x = a[i];
      const char16_t y = b[i];
      if ((x | y) >= 0x80) break;  // leave the rest to the system
      if (x == y) continue;
      if (common::AsciiLower(x) != common::AsciiLower(y)) return false;
    }
    if (i == n) return true;
  } else {
    // Case folding keeps ASCII texts at their length, so two ASCII texts of different lengths
    // differ; any other pair goes to the system (a folded ß is two letters long).
    bool ascii = true;
    for (const char16_t c : a) ascii &= c < 0x80;
    for (const char16_t c : b) ascii &= c < 0x80;
    if (ascii) return false;
  }
  return detail::sameTextIgnoringCaseBySystem(a, b);
}

// The whole text upper-cased letter by letter (simple case mapping, so the length stays).
std::u16string UpperCase(std::u16string_view text);

}  // namespace quillmark::platform
