// What the fuzz targets share: turning the fuzzer's bytes into texts, failing loudly when an
// invariant does not hold, and a plain reading of the header-list look-up rules that two targets
// compare the real list against.
//
// A target checks what the code promises, not only that it survives: a broken promise prints
// what was expected and aborts, which libFuzzer reports as a crash with the input saved, and
// which fails the replay of the seed corpus under CTest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "common/text_convert.h"

namespace quillmark::fuzz {

[[noreturn]] inline void fail(const char* what, std::u16string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", common::TextToUtf8(detail).c_str());
  std::abort();
}

inline void check(bool holds, const char* what, std::u16string_view detail = {}) {
  if (!holds) fail(what, detail);
}

// The bytes as UTF-16 code units, two bytes each, low byte first; a trailing odd byte is dropped.
// Any code unit can come out: NUL, lone surrogates, noncharacters.
inline std::u16string utf16FromBytes(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

// The bytes as one character per byte, as the line reader decodes a message file.
inline std::u16string latin1FromBytes(const uint8_t* data, size_t size) {
  return std::u16string(data, data + size);
}

// The look-up rules of the header list, read plainly: no keys or other shortcuts, each line's
// name the text before the mark, compared whole with SameTextIgnoringCase. The names are worked
// out once, when the lines are given: a block of a megabyte of lines is asked for some fifty
// names, and finding the mark in every line again for each of them took the reading, not the
// list under test, past the fuzzer's time limit. Positions are 1-based as in the rules.
class ReferenceHeaders {
 public:
  ReferenceHeaders(std::vector<std::u16string> lines, std::u16string_view separator, bool unfold)
      : FLines(std::move(lines)), FMark(common::TrimRight(separator)), FUnfold(unfold) {
    FNames.reserve(FLines.size());
    for (const std::u16string& line : FLines) {
      const size_t p = common::PositionOf(FMark, line);
      FNames.push_back(p == 0 ? std::u16string() : line.substr(0, p - 1));
    }
  }

  const std::vector<std::u16string>& Lines() const { return FLines; }
  int Count() const { return static_cast<int>(FLines.size()); }

  const std::u16string& NameAt(int index) const { return FNames.at(static_cast<size_t>(index)); }

  int IndexOfName(std::u16string_view name) const {
    for (int i = 0; i < Count(); ++i)
      if (common::SameTextIgnoringCase(FNames[static_cast<size_t>(i)], name)) return i;
    return -1;
  }

  std::u16string ReadEntryValue(int& index) const {
    if (index < 0 || index >= Count()) return {};
    const std::u16string& line = FLines[static_cast<size_t>(index)];
    ++index;
    const size_t p = common::PositionOf(FMark, line);
    const size_t from = std::max<size_t>(p + FMark.size(), 1);  // 1-based
    std::u16string value = common::TrimLeft(from <= line.size() ? line.substr(from - 1) : u"");
    if (FUnfold) {
      // The value trimmed, one blank, the line trimmed: trimmed in place, so that a value folded
      // over many lines costs its length, not its length times the lines.
      while (index < Count() && isContinuation(FLines[static_cast<size_t>(index)])) {
        common::TrimInPlace(value);
        value += u' ';
        value += common::TrimView(FLines[static_cast<size_t>(index)]);
        ++index;
      }
    }
    common::TrimInPlace(value);
    return value;
  }

  std::u16string ValueOf(std::u16string_view name) const {
    int index = IndexOfName(name);
    return ReadEntryValue(index);
  }

  static bool isContinuation(std::u16string_view line) {
    return !line.empty() && (line[0] == u'\t' || line[0] == u' ');
  }

 private:
  std::vector<std::u16string> FLines;
  std::u16string FMark;
  std::vector<std::u16string> FNames;  // each line's name, empty without the mark
  bool FUnfold;
};

}  // namespace quillmark::fuzz
