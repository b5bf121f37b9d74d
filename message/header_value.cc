#include "message/header_value.h"

#include <algorithm>

#include "common/text.h"

namespace quillmark::message {

TQmMessagePriority PriorityFromText(std::u16string_view value) {
  std::u16string lower(value);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c += 32;
  if (lower.find(u"non-urgent") != std::u16string::npos) return mpLow;
  if (lower.find(u"urgent") != std::u16string::npos) return mpHigh;
  const std::u16string_view trimmed = common::TrimView(value);
  const std::u16string_view word = trimmed.substr(0, trimmed.find(u' '));
  const int32_t number = common::TrimmedTextToIntOr(word, 3);
  return static_cast<TQmMessagePriority>(
      std::clamp<int64_t>(int64_t{number} - 1, mpHighest, mpLowest));
}

std::u16string EnsureMessageIdBrackets(std::u16string_view id) {
  std::u16string result(id);
  if (result.empty()) return result;
  if (result.front() != u'<') result.insert(0, 1, u'<');
  if (result.back() != u'>') result += u'>';
  return result;
}

namespace {

// Gives every piece of value cut at commas, trimmed, to AOnPiece, empty pieces included. A comma
// does not cut while exactly one double quote has been seen in the current piece.
template <class OnPiece>
void forEachCommaPiece(std::u16string_view value, OnPiece&& AOnPiece) {
  size_t start = 0;
  int quotes = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'"') {
      ++quotes;
    } else if (value[i] == u',' && quotes != 1) {
      AOnPiece(common::TrimView(value.substr(start, i - start)));
      start = i + 1;
      quotes = 0;
    }
  }
  AOnPiece(common::TrimView(value.substr(start)));
}

}  // namespace

void SplitCommaList(LineList& list, std::u16string_view value) {
  list.Clear();
  // Counted first, so that the list takes exactly the room its pieces need.
  size_t pieces = 0;
  size_t characters = 0;
  forEachCommaPiece(value, [&](std::u16string_view piece) {
    pieces += !piece.empty();
    characters += piece.size();
  });
  list.Reserve(pieces, characters);
  forEachCommaPiece(value, [&list](std::u16string_view piece) {
    if (!piece.empty()) list.Add(piece);
  });
}

}  // namespace quillmark::message
