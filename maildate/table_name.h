// A name looked up in one of the constant name tables (weekdays, months, zones), compared with
// SameTextIgnoringCase but without paying for it on every entry: the usual name is a few ASCII
// letters, and most entries can be ruled out by their length alone. Most of the texts looked up
// are no name at all (a day, a year, a number): a TableFilter worked out with the table rules
// them out before any entry is compared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/ascii.h"
#include "platform/case_fold.h"

namespace quillmark::maildate {

// The lengths and first letters of a table's entries. An ASCII name equals an entry only when
// both have one length and one first letter (letter case ignored): SameTextIgnoringCase gives
// false at the first pair of ASCII units that differ, and Matches below at differing lengths. An
// entry that begins with a unit beyond ASCII lets every first letter through.
class TableFilter {
 public:
  constexpr void Add(std::u16string_view entry) {
    if (entry.empty()) return;  // an empty cell holds no name
    if (entry.size() < 64)
      FLengths |= uint64_t{1} << entry.size();
    else
      FLongEntry = true;
    if (const char16_t first = common::AsciiLower(entry[0]); first < 0x80)
      FFirstLetters[first / 64] |= uint64_t{1} << (first % 64);
    else
      FAnyFirstLetter = true;
  }

  // False when no entry can equal the name, a non-empty ASCII text.
  constexpr bool MayHoldAscii(std::u16string_view name) const {
    const bool length = name.size() < 64 ? (FLengths >> name.size() & 1) != 0 : FLongEntry;
    const char16_t first = common::AsciiLower(name[0]);
    return length && (FAnyFirstLetter || (FFirstLetters[first / 64] >> (first % 64) & 1) != 0);
  }

 private:
  uint64_t FLengths = 0;               // bit n: some entry is n units long
  bool FLongEntry = false;             // some entry is 64 units long or longer
  uint64_t FFirstLetters[2] = {0, 0};  // bit c: some entry begins with ASCII c, lower-cased
  bool FAnyFirstLetter = false;
};

// A text of at most seven ASCII units as one number: each unit lower-cased in a byte of its own,
// the length in the top byte; kNoKey for any other text. Two texts that have keys are equal with
// letter case ignored (SameTextIgnoringCase) exactly when their keys are.
inline constexpr uint64_t kNoKey = ~uint64_t{0};

constexpr uint64_t AsciiKey(std::u16string_view text) {
  if (text.size() > 7) return kNoKey;
  uint64_t key = uint64_t{text.size()} << 56;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) return kNoKey;
    key |= uint64_t{common::AsciiLower(text[i])} << (8 * i);
  }
  return key;
}

template <size_t N>
constexpr std::array<uint64_t, N> AsciiKeys(const std::u16string_view (&names)[N]) {
  std::array<uint64_t, N> keys{};
  for (size_t i = 0; i < N; ++i) keys[i] = AsciiKey(names[i]);
  return keys;
}

class TableName {
 public:
  // longestEntry: the length of the table's longest entry. Every entry folds letter by letter
  // into as many code points as it has letters, while a name folds into at least one code point
  // per code point it has, which is at least half its length in UTF-16 units; a name longer than
  // twice the longest entry therefore equals no entry, and is not looked at any further (a date
  // text of a megabyte stays cheap).
  TableName(std::u16string_view name, size_t longestEntry)
      : FName(name),
        FTooLong(name.size() > 2 * longestEntry),
        FKey(FTooLong ? kNoKey : AsciiKey(name)) {
    if (!FTooLong)
      for (const char16_t c : name) FAscii &= c < 0x80;
  }

  // False when no entry of the table the filter was worked out for can match.
  bool MayBeIn(const TableFilter& filter) const {
    return !FTooLong && (!FAscii || FName.empty() || filter.MayHoldAscii(FName));
  }

  bool Matches(std::u16string_view entry) const {
    if (FTooLong) return false;
    // An ASCII name equals no entry of another length: ASCII folds to ASCII, letter for letter,
    // and the non-ASCII letters of the tables (É, Û) fold to non-ASCII ones.
    if (FAscii && entry.size() != FName.size()) return false;
    return platform::SameTextIgnoringCase(FName, entry);
  }
  // The same, given the entry's AsciiKey: two keys are compared at once.
  bool Matches(std::u16string_view entry, uint64_t entryKey) const {
    if (FKey != kNoKey && entryKey != kNoKey) return FKey == entryKey;
    return Matches(entry);
  }

 private:
  std::u16string_view FName;
  bool FTooLong;
  uint64_t FKey;
  bool FAscii = true;
};

}  // namespace quillmark::maildate
