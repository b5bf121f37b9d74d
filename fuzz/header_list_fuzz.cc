// Fuzzes the header list's look-ups over any list of lines: NameAt, IndexOfName, ReadEntryValue,
// SkipEntry and ValueOf, with UnfoldLines on and off and with several separators, and again after
// the list has been changed in place (Put, Insert, Delete, a new separator).
//
// Input: one byte of choices (bit 0: UnfoldLines; bits 1-3: the separator; bit 4: the text is
// one character per byte instead of UTF-16), one byte whose low four bits count the changes to
// make, then the text, cut into lines at every LF.
//
// Checked: every answer equals that of a plain reading of the look-up rules (names worked out
// afresh from each line and compared by SameTextIgnoringCase, values cut at the 1-based position
// after the separator mark, continuation lines joined by one blank); the lines read back are the
// lines stored.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "message/header_list.h"

namespace quillmark::fuzz {
namespace {

constexpr std::u16string_view kSeparators[] = {u": ", u":", u"=", u" = ", u"", u" ", u"::", u":\t"};
constexpr std::u16string_view kNames[] = {u"Date", u"date", u"DATE",         u"Subject",  u"",
                                          u" ",    u"D",    u"\u017fubject", u"Dat\u0130"};
constexpr int kNamedLines = 16;  // the names of this many lines are looked up too

std::vector<std::u16string> splitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find(u'\n', start);
    lines.emplace_back(text.substr(start, lf == std::u16string_view::npos ? lf : lf - start));
    if (lf == std::u16string_view::npos) return lines;
    start = lf + 1;
  }
}

void checkAgrees(const message::TQmHeaderList& list, const ReferenceHeaders& reference) {
  check(list.Count() == reference.Count(), "Count");
  for (int i = 0; i < list.Count(); ++i) {
    check(list.Line(i) == reference.Lines()[static_cast<size_t>(i)], "a line reads as stored",
          list.Line(i));
    check(list.NameAt(i) == reference.NameAt(i), "NameAt", list.Line(i));
    int index = i;
    int expectedIndex = i;
    check(list.ReadEntryValue(index) == reference.ReadEntryValue(expectedIndex), "ReadEntryValue",
          list.Line(i));
    check(index == expectedIndex, "ReadEntryValue stops after the entry", list.Line(i));
    int skipped = i;
    list.SkipEntry(skipped);
    check(skipped == index, "SkipEntry skips what ReadEntryValue reads", list.Line(i));
  }
  for (const int outside : {-1, list.Count(), list.Count() + 5}) {
    int index = outside;
    check(list.ReadEntryValue(index).empty() && index == outside, "an index outside reads nothing");
  }
  const auto lookUp = [&](std::u16string_view name) {
    check(list.IndexOfName(name) == reference.IndexOfName(name), "IndexOfName", name);
    check(list.ValueOf(name) == reference.ValueOf(name), "ValueOf", name);
  };
  for (const std::u16string_view name : kNames) lookUp(name);
  for (int i = 0; i < list.Count() && i < kNamedLines; ++i) lookUp(reference.NameAt(i));
}

}  // namespace
}  // namespace quillmark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark;
  using namespace quillmark::fuzz;
  if (size < 2) return 0;
  const bool unfold = data[0] & 1;
  std::u16string_view separator = kSeparators[(data[0] >> 1) & 7];
  const bool bytes = data[0] & 16;
  const int changes = data[1] & 15;
  const std::u16string text =
      bytes ? latin1FromBytes(data + 2, size - 2) : utf16FromBytes(data + 2, size - 2);
  std::vector<std::u16string> lines = splitLines(text);

  message::TQmHeaderList list(message::QuoteRFC822);
  list.SetUnfoldLines(unfold);
  list.SetNameValueSeparator(separator);
  for (const std::u16string& line : lines) list.Add(line);
  check(list.NameValueSeparator() == separator, "the separator reads as set");
  checkAgrees(list, ReferenceHeaders(lines, separator, unfold));

  // Changes in place, each made from one of the lines, then everything again.
  for (int k = 0; k < changes; ++k) {
    const std::u16string piece = lines[static_cast<size_t>(k) % lines.size()];
    const size_t count = lines.size();
    switch ((piece.empty() ? k : piece[0] + k) % 4) {
      case 0:
        if (count > 0) {
          const size_t at = piece.size() % count;
          list.Put(static_cast<int>(at), piece + u"!");
          lines[at] = piece + u"!";
        }
        break;
      case 1: {
        const size_t at = piece.size() % (count + 1);
        list.Insert(static_cast<int>(at), piece);
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), piece);
        break;
      }
      case 2:
        if (count > 1) {
          const size_t at = piece.size() % count;
          list.Delete(static_cast<int>(at));
          lines.erase(lines.begin() + static_cast<ptrdiff_t>(at));
        }
        break;
      default:
        separator = kSeparators[(piece.size() + static_cast<size_t>(k)) % std::size(kSeparators)];
        list.SetNameValueSeparator(separator);
        break;
    }
  }
  if (changes > 0) checkAgrees(list, ReferenceHeaders(lines, separator, unfold));
  return 0;
}
