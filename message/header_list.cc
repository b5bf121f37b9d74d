#include "message/header_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "common/text.h"
#include "common/text_scan.h"

namespace quillmark::message {
namespace {

bool isContinuation(std::u16string_view line) {
  return !line.empty() && (line[0] == u'\t' || line[0] == u' ');
}

void checkIndex(int index, int count) {
  if (index < 0 || index >= count) throw std::out_of_range("header line index out of range");
}

}  // namespace

TQmHeaderList::TQmHeaderList(TQmHeaderQuotingType AQuoteType) : FQuoteType(AQuoteType) {
  static_assert(2 * sizeof(Lines::Record) <= LineCostBytes, "a line's record within its cost");
}

TQmHeaderList::LineFacts TQmHeaderList::factsOf(std::u16string_view line) const {
  LineFacts facts;
  facts.Continuation = isContinuation(line);
  size_t at = std::u16string_view::npos;
  bool asciiName = false;
  if (FMark.size() == 1) {
    // The usual line: its name ends at the mark, and no unit before it is beyond ASCII.
    at = common::FindCharOrNonAscii(line, FMark[0]);
    asciiName = at == std::u16string_view::npos || line[at] == FMark[0];
    if (!asciiName) {
      const size_t rest = common::FindChar(line.substr(at), FMark[0]);
      at = rest == std::u16string_view::npos ? rest : at + rest;
    }
  } else if (!FMark.empty()) {
    at = line.find(FMark);
  }
  if (at != std::u16string_view::npos) {
    facts.HasMark = true;
    facts.NameLength = static_cast<uint32_t>(at);  // the store keeps no longer line
  }
  const std::u16string_view name = line.substr(0, facts.NameLength);
  facts.NameKey = asciiName ? asciiNameKey(name) : nameKey(name);
  return facts;
}

std::u16string_view TQmHeaderList::Line(int index) const {
  checkIndex(index, Count());
  return FLines.Text(static_cast<size_t>(index));
}

void TQmHeaderList::Add(std::u16string_view line) {
  FWatch.Tell();
  if (FLines.Count() == 0) FLines.Reserve(64, 4096);  // a whole usual header block at once
  FLines.Add(line, factsOf(line));
}

void TQmHeaderList::Insert(int index, std::u16string_view line) {
  FWatch.Tell();
  if (index < 0 || index > Count()) throw std::out_of_range("header line index out of range");
  FLines.Insert(static_cast<size_t>(index), line, factsOf(line));
}

void TQmHeaderList::Put(int index, std::u16string_view line) {
  FWatch.Tell();
  checkIndex(index, Count());
  FLines.Put(static_cast<size_t>(index), line, factsOf(line));
}

void TQmHeaderList::Delete(int index) {
  FWatch.Tell();
  checkIndex(index, Count());
  FLines.Delete(static_cast<size_t>(index));
}

void TQmHeaderList::Clear() {
  FWatch.Tell();
  FLines.Clear();
}

void TQmHeaderList::SetNameValueSeparator(std::u16string_view value) {
  FWatch.Tell();
  FNameValueSeparator = value;
  FMark = common::TrimRight(value);
  for (size_t i = 0; i < FLines.Count(); ++i) FLines.At(i).Info = factsOf(FLines.Text(i));
}

uint64_t TQmHeaderList::nameKey(std::u16string_view name) {
  // The first four characters and the length of the name as case folding spells it, where that
  // spelling is plain ASCII: each ASCII character with its letter-case bit (0x20) set, so that
  // "D" and "d" give one key (and "@" and "`" too), and "ß" as "ss". The length goes into the top
  // byte, which ASCII characters leave free.
  if (common::FindNonAscii(name) == std::u16string_view::npos) return asciiNameKey(name);
  uint64_t first = 0;
  size_t length = 0;
  const auto add = [&](char16_t c) {
    if (length < 4) first |= uint64_t{static_cast<char16_t>(c | 0x20)} << (16 * length);
    ++length;
  };
  for (const char16_t c : name) {
    if (c < 0x80) {
      add(c);
    } else if (c == u'\u00DF') {
      add(u's');
      add(u's');
    } else if (c <= 0xFF) {
      // Every other Latin-1 letter folds to a letter that is not ASCII, and the rest stay as
      // they are: such a name equals no name whose folding is ASCII.
      return kNoAsciiFolding;
    } else {
      return kAnyName;  // beyond Latin-1 anything may happen: the Kelvin sign folds to "k"
    }
  }
  return first ^ (static_cast<uint64_t>(length & 0xFF) << 56);
}

uint64_t TQmHeaderList::asciiNameKey(std::u16string_view name) {
  uint64_t first = 0;
  if (std::endian::native == std::endian::little && name.size() >= 4) {
    std::memcpy(&first, name.data(), sizeof first);  // character i in bits 16 i and up
    first |= 0x0020'0020'0020'0020;
  } else {
    for (size_t i = 0; i < name.size() && i < 4; ++i)
      first |= uint64_t{static_cast<char16_t>(name[i] | 0x20)} << (16 * i);
  }
  return first ^ (static_cast<uint64_t>(name.size() & 0xFF) << 56);
}

int TQmHeaderList::IndexOfName(std::u16string_view AName) const {
  // When the name looked up folds to plain ASCII, a line can hold it only when its key is the
  // same or tells nothing; every line that may hold it is compared in full. Any other name is
  // compared with every line.
  const uint64_t key = nameKey(AName);
  const bool filter = key != kAnyName && key != kNoAsciiFolding;
  for (size_t i = 0; i < FLines.Count(); ++i) {
    const Lines::Record& record = FLines.At(i);
    if (filter && record.Info.NameKey != key && record.Info.NameKey != kAnyName) continue;
    if (common::SameTextIgnoringCase(nameOf(record), AName)) return static_cast<int>(i);
  }
  return -1;
}

std::u16string TQmHeaderList::NameAt(int index) const {
  checkIndex(index, Count());
  return std::u16string(nameOf(FLines.At(static_cast<size_t>(index))));
}

std::u16string_view TQmHeaderList::readEntryValue(int& VIndex, std::u16string& AScratch) const {
  if (VIndex < 0 || VIndex >= Count()) return {};
  const Lines::Record& record = FLines.At(static_cast<size_t>(VIndex));
  ++VIndex;
  // The value starts at the 1-based position p + L (p: the mark's position, 0 when absent;
  // L: the mark's length); a position below 1 counts as 1.
  const std::u16string_view line = FLines.Text(record);
  const size_t p = record.Info.HasMark ? size_t{record.Info.NameLength} + 1 : 0;
  const size_t start = std::max<size_t>(p + FMark.size(), 1) - 1;
  const std::u16string_view rest = start < line.size() ? line.substr(start) : std::u16string_view();
  if (!FUnfoldLines || VIndex >= Count() || !isContinuationAt(VIndex))
    return common::TrimView(rest);
  // The joined value is never longer than the lines and one blank each: room for that at once,
  // so that a value folded over megabytes is not copied again and again as it grows.
  size_t room = rest.size();
  for (int i = VIndex; i < Count() && isContinuationAt(i); ++i)
    room += 1 + FLines.At(static_cast<size_t>(i)).Length;
  std::u16string& value = AScratch;
  value.clear();
  value.reserve(room);
  value = common::TrimView(rest);  // trimmed at the right too: the next step would do it
  while (VIndex < Count() && isContinuationAt(VIndex)) {
    common::TrimInPlace(value);
    value += u' ';
    value += common::TrimView(FLines.Text(static_cast<size_t>(VIndex)));
    ++VIndex;
  }
  common::TrimInPlace(value);
  return value;
}

std::u16string TQmHeaderList::ReadEntryValue(int& VIndex) const {
  std::u16string scratch;
  const std::u16string_view value = readEntryValue(VIndex, scratch);
  if (!value.empty() && value.data() == scratch.data()) return scratch;
  return std::u16string(value);
}

std::u16string TQmHeaderList::ValueOf(std::u16string_view AName) const {
  int index = IndexOfName(AName);
  return ReadEntryValue(index);
}

std::u16string_view TQmHeaderList::ValueView(std::u16string_view AName,
                                             std::u16string& AScratch) const {
  int index = IndexOfName(AName);
  return readEntryValue(index, AScratch);
}

void TQmHeaderList::SkipEntry(int& VIndex) const {
  if (VIndex < 0 || VIndex >= Count()) return;
  ++VIndex;
  if (!FUnfoldLines) return;
  while (VIndex < Count() && isContinuationAt(VIndex)) ++VIndex;
}

void TQmHeaderList::Extract(std::u16string_view AName, LineList* ADest) const {
  if (!ADest) return;
  int index = 0;
  while (index < Count()) {
    if (common::SameTextIgnoringCase(nameOf(FLines.At(static_cast<size_t>(index))), AName))
      ADest->Add(ReadEntryValue(index));
    else
      SkipEntry(index);
  }
}

void TQmHeaderList::AddValue(std::u16string_view AName, std::u16string_view AValue) {
  if (AName.empty() || AValue.empty()) return;
  std::u16string line(AName);
  line += FNameValueSeparator;
  line += AValue;
  if (FFoldLines) {
    Add(u"");
    InsertFolded(line, Count() - 1);
  } else {
    Add(line);
  }
}

void TQmHeaderList::SetValueOf(std::u16string_view AName, std::u16string_view AValue) {
  int index = IndexOfName(AName);
  if (AValue.empty()) {
    if (index < 0) return;
    if (FFoldLines) DropContinuationLines(index);
    Delete(index);
    return;
  }
  if (index < 0) {
    Add(u"");
    index = Count() - 1;
  }
  std::u16string line(AName);
  line += FNameValueSeparator;
  line += AValue;
  if (FFoldLines) {
    DropContinuationLines(index);
    InsertFolded(line, index);
  } else {
    Put(index, line);
  }
}

void TQmHeaderList::SetParamOf(std::u16string_view AName, std::u16string_view AParam,
                               std::u16string_view AValue) {
  TQmHeaderQuotingType style = FQuoteType;
  const bool mimeHeader = common::SameTextIgnoringCase(AName, u"Content-Type") ||
                          common::SameTextIgnoringCase(AName, u"Content-Disposition");
  if (style == QuoteRFC822 && mimeHeader)
    style = QuoteMIME;
  else if (style == QuoteMIME && !mimeHeader)
    style = QuoteRFC822;

  ParameterizedValue value = parseParameterizedValue(ValueOf(AName));
  const bool remove = common::TrimView(AValue).empty();
  bool found = false;
  for (auto it = value.Parameters.begin(); it != value.Parameters.end(); ++it) {
    if (!common::SameTextIgnoringCase(it->Name, AParam)) continue;
    found = true;
    if (remove)
      value.Parameters.erase(it);
    else
      it->Value = AValue;
    break;
  }
  if (!found && !remove)
    value.Parameters.push_back({std::u16string(AParam), std::u16string(AValue)});
  SetValueOf(AName, writeParameterizedValue(value, style));
}

void TQmHeaderList::DropContinuationLines(int index) {
  while (index + 1 < Count() && isContinuationAt(index + 1)) Delete(index + 1);
}

std::vector<std::u16string> TQmHeaderList::foldPieces(std::u16string_view AText) const {
  std::vector<std::u16string> pieces;
  const size_t width = FFoldLinesLength > 0 ? static_cast<size_t>(FFoldLinesLength) : 1;
  const size_t n = AText.size();
  size_t lineStart = 0;
  size_t lastBreak = std::u16string_view::npos;  // just after the last break character
  bool quoted = false;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = AText[i];
    // A line break already followed by a blank is a fold of its own.
    if (c == u'\r' && i + 2 < n && AText[i + 1] == u'\n' &&
        (AText[i + 2] == u' ' || AText[i + 2] == u'\t')) {
      pieces.emplace_back(AText.substr(lineStart, i - lineStart));
      i += 2;
      lineStart = i + 1;
      lastBreak = std::u16string_view::npos;
      quoted = false;
      continue;
    }
    if (c == u'"')
      quoted = !quoted;
    else if (!quoted && (c == u' ' || c == u'\t' || c == u','))
      lastBreak = i + 1;
    if (i + 1 - lineStart > width && lastBreak != std::u16string_view::npos && lastBreak < n) {
      pieces.emplace_back(AText.substr(lineStart, lastBreak - lineStart));
      lineStart = lastBreak;
      lastBreak = std::u16string_view::npos;
    }
  }
  pieces.emplace_back(AText.substr(lineStart));
  return pieces;
}

std::u16string TQmHeaderList::FoldText(std::u16string_view AText) const {
  std::u16string folded;
  for (const std::u16string& piece : foldPieces(AText)) {
    if (!folded.empty()) folded += u"\r\n ";
    folded += piece;
  }
  return folded;
}

void TQmHeaderList::InsertFolded(std::u16string_view AText, int index) {
  std::vector<std::u16string> pieces = foldPieces(AText);
  for (size_t k = 0; k < pieces.size(); ++k) {
    pieces[k] = common::TrimRight(pieces[k]);
    if (k > 0) pieces[k].insert(0, 1, u' ');
  }
  Put(index, pieces.back());
  for (size_t k = 0; k + 1 < pieces.size(); ++k) Insert(index + static_cast<int>(k), pieces[k]);
}

void TQmHeaderList::AddStdValues(const LineList& ASrc) {
  const int count = ASrc.Count();
  for (int i = 0; i < count; ++i) {
    std::u16string line = ASrc.Strings(i);
    const size_t equals = line.find(u'=');
    if (equals != std::u16string::npos) line.replace(equals, 1, FNameValueSeparator);
    Add(line);
  }
}

void TQmHeaderList::ConvertToStdValues(LineList& ADest) const {
  int index = 0;
  while (index < Count()) {
    std::u16string line = NameAt(index);
    line += u'=';
    line += ReadEntryValue(index);
    ADest.Add(line);
  }
}

void TQmHeaderList::AddStrings(const LineList& Strings) {
  const auto* headers = dynamic_cast<const TQmHeaderList*>(&Strings);
  if (!headers) {
    AddStdValues(Strings);
    return;
  }
  const int count = headers->Count();
  for (int i = 0; i < count; ++i) Add(std::u16string(headers->Line(i)));
}

void TQmHeaderList::AssignTo(LineList& Dest) const {
  if (dynamic_cast<TQmHeaderList*>(&Dest))
    LineList::AssignTo(Dest);
  else
    ConvertToStdValues(Dest);
}

}  // namespace quillmark::message
