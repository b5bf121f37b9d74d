// TQmHeaderList: the header lines of one message, one list line per physical line of the file,
// in the order they were read, and look-ups of a header's value by its name.
//
// Lines are stored unchanged. A line whose first character is a tab or blank is a continuation
// line; a line with the ones after it is an entry. The name of a line is the text before the
// first separator mark (NameValueSeparator without its trailing blanks: ":" by default),
// exactly as written; names are compared by SameTextIgnoringCase. Folded headers are joined
// only when a value is read.
//
// Storage: the lines are kept in a PackedLines store, one record per line with the facts worked
// out when the line is stored: where its name ends, whether it is a continuation line, and a
// key of its name. The twenty or so look-ups made per message skip the lines whose key rules a
// match out (also among thousands of lines with names that are not ASCII); a key is only a hint,
// and equality is always decided by comparing the two whole names. Every change of a line or of
// the separator works its facts out afresh.
//
// A list may be watched: its watcher is told once, before the first change of a line or of a
// setting that look-ups depend on, so that whoever put work on the list's values off can do it
// on the values as they still are (see TQmMessage::ProcessHeaders).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "message/header_parameter.h"
#include "message/line_list.h"
#include "message/packed_lines.h"

namespace quillmark::message {

class TQmHeaderListWatcher {
 public:
  // The list is about to change; it is no longer watched.
  virtual void HeadersChanging() = 0;

 protected:
  ~TQmHeaderListWatcher() = default;
};

class TQmHeaderList final : public LineList {
 public:
  explicit TQmHeaderList(TQmHeaderQuotingType AQuoteType);

  // The one watcher of the list from now on, or none. It is told before the next change (an
  // assignment to the list included) and then forgotten. A copy of a list is not watched.
  void Watch(TQmHeaderListWatcher* watcher) { FWatch.Watcher = watcher; }

  int Count() const override { return static_cast<int>(FLines.Count()); }
  std::u16string Strings(int index) const override { return std::u16string(Line(index)); }
  // The line's text; valid until the list changes.
  std::u16string_view Line(int index) const;
  void Add(std::u16string_view line) override;
  void Insert(int index, std::u16string_view line) override;
  void Put(int index, std::u16string_view line) override;
  void Delete(int index) override;
  void Clear() override;

  // From another TQmHeaderList: its lines unchanged; from any other list: AddStdValues.
  void AddStrings(const LineList& Strings) override;
  // To a list that is not a TQmHeaderList: ConvertToStdValues; otherwise a plain copy.
  void AssignTo(LineList& Dest) const override;

  // The unfolded, trimmed value of the first line named AName; empty when there is none.
  std::u16string ValueOf(std::u16string_view AName) const;
  // ValueOf without copying the value where it can: a view into the list's text when the entry
  // is one line, into AScratch when its continuation lines had to be joined. Valid until the
  // list or AScratch changes.
  std::u16string_view ValueView(std::u16string_view AName, std::u16string& AScratch) const;
  // Index of the first line (continuation lines included) named AName, or -1.
  int IndexOfName(std::u16string_view AName) const;
  std::u16string NameAt(int index) const;
  // The value of the entry that begins at VIndex; VIndex moves to the line after the entry.
  // An index outside the list gives the empty text and stays.
  std::u16string ReadEntryValue(int& VIndex) const;
  void SkipEntry(int& VIndex) const;

  // Adds the value of every entry named AName to ADest (not cleared first).
  void Extract(std::u16string_view AName, LineList* ADest) const;
  // Appends "AName: AValue" (folded when FoldLines); nothing unless both are non-empty.
  void AddValue(std::u16string_view AName, std::u16string_view AValue);
  // Replaces (or appends) the first line named AName; an empty value deletes that line.
  void SetValueOf(std::u16string_view AName, std::u16string_view AValue);
  // Sets, replaces or (with a value empty after trimming) removes one parameter of a header.
  void SetParamOf(std::u16string_view AName, std::u16string_view AParam,
                  std::u16string_view AValue);
  void DropContinuationLines(int index);
  // Stores AText folded: its last piece replaces the line at index, the others go before it.
  void InsertFolded(std::u16string_view AText, int index);
  // AText wrapped to FoldLength; pieces joined by CR LF and one blank.
  std::u16string FoldText(std::u16string_view AText) const;
  // Appends every line of ASrc with its first "=" replaced by the separator.
  void AddStdValues(const LineList& ASrc);
  // Adds "name=value" per entry to ADest (not cleared first).
  void ConvertToStdValues(LineList& ADest) const;

  const std::u16string& NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(std::u16string_view value);
  bool UnfoldLines() const { return FUnfoldLines; }
  void SetUnfoldLines(bool value) {
    FWatch.Tell();
    FUnfoldLines = value;
  }
  bool FoldLines() const { return FFoldLines; }
  void SetFoldLines(bool value) {
    FWatch.Tell();
    FFoldLines = value;
  }
  int FoldLength() const { return FFoldLinesLength; }
  void SetFoldLength(int value) {
    FWatch.Tell();
    FFoldLinesLength = value;
  }
  TQmHeaderQuotingType QuoteType() const { return FQuoteType; }

  // The memory a stored line costs besides its characters (two bytes each): its record, twice
  // over for the store's spare room as it grows. Fixed, so that limits built on it do not move
  // with the record's layout.
  static constexpr size_t LineCostBytes = 48;

 private:
  struct LineFacts {
    uint32_t NameLength = 0;  // characters before the first separator mark; 0 when it has none
    bool HasMark = false;
    bool Continuation = false;  // begins with a tab or blank
    uint64_t NameKey = 0;
  };
  using Lines = PackedLines<LineFacts>;

  // Two names that case folding turns into the same plain ASCII text have one key, made of the
  // first four characters and the length of that text; different names mostly have different
  // keys. A name whose folding cannot be plain ASCII (it holds a Latin-1 letter other than "ß")
  // has the key kNoAsciiFolding; a name with characters beyond Latin-1, whose folding is not
  // worked out here, has kAnyName. No folding to ASCII gives either.
  static uint64_t nameKey(std::u16string_view name);
  // nameKey of a name known to be ASCII.
  static uint64_t asciiNameKey(std::u16string_view name);
  static constexpr uint64_t kAnyName = ~uint64_t{0};
  static constexpr uint64_t kNoAsciiFolding = ~uint64_t{1};

  // ReadEntryValue into a view (see ValueView).
  std::u16string_view readEntryValue(int& VIndex, std::u16string& AScratch) const;
  LineFacts factsOf(std::u16string_view line) const;
  bool isContinuationAt(int index) const {
    return FLines.At(static_cast<size_t>(index)).Info.Continuation;
  }
  std::u16string_view nameOf(const Lines::Record& record) const {
    return FLines.Text(record).substr(0, record.Info.NameLength);
  }
  std::vector<std::u16string> foldPieces(std::u16string_view AText) const;

  // The watcher and its telling. The first data member: the list's implicit assignment assigns
  // it first, which tells the watcher before any other member changes. Copying gives none.
  struct WatchSlot {
    TQmHeaderListWatcher* Watcher = nullptr;
    WatchSlot() = default;
    WatchSlot(const WatchSlot&) {}
    WatchSlot& operator=(const WatchSlot&) {
      Tell();
      return *this;
    }
    void Tell() {
      if (Watcher) std::exchange(Watcher, nullptr)->HeadersChanging();
    }
  };
  WatchSlot FWatch;

  std::u16string FNameValueSeparator = u": ";
  bool FUnfoldLines = true;
  bool FFoldLines = true;
  int FFoldLinesLength = 78;
  TQmHeaderQuotingType FQuoteType;

  std::u16string FMark = u":";  // FNameValueSeparator without its trailing blanks
  Lines FLines;
};

}  // namespace quillmark::message
