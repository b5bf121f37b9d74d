// A name looked up in one of the constant name tables (weekdays, months, zones), compared with
// SameTextIgnoringCase but without paying for it on every entry: the usual name is a few ASCII
// letters, and most entries can be ruled out by their length alone.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/case_fold.h"

namespace quillmark::maildate {

class TableName {
 public:
  // longestEntry: the length of the table's longest entry. Every entry folds letter by letter
  // into as many code points as it has letters, while a name folds into at least one code point
  // per code point it has, which is at least half its length in UTF-16 units; a name longer than
  // twice the longest entry therefore equals no entry, and is not looked at any further (a date
  // text of a megabyte stays cheap).
  TableName(std::u16string_view name, size_t longestEntry)
      : FName(name), FTooLong(name.size() > 2 * longestEntry) {
    if (!FTooLong)
      for (const char16_t c : name) FAscii &= c < 0x80;
  }

  bool Matches(std::u16string_view entry) const {
    if (FTooLong) return false;
    // An ASCII name equals no entry of another length: ASCII folds to ASCII, letter for letter,
    // and the non-ASCII letters of the tables (É, Û) fold to non-ASCII ones.
    if (FAscii && entry.size() != FName.size()) return false;
    return platform::SameTextIgnoringCase(FName, entry);
  }

 private:
  std::u16string_view FName;
  bool FTooLong;
  bool FAscii = true;
};

}  // namespace quillmark::maildate
