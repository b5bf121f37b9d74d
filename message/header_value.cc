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

void SplitCommaList(LineList& list, std::u16string_view value) {
  list.Clear();
  size_t start = 0;
  int quotes = 0;
  auto add = [&list](std::u16string_view piece) {
    const std::u16string_view trimmed = common::TrimView(piece);
    if (!trimmed.empty()) list.Add(trimmed);
  };
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'"') {
      ++quotes;
    } else if (value[i] == u',' && quotes != 1) {
      add(value.substr(start, i - start));
      start = i + 1;
      quotes = 0;
    }
  }
  add(value.substr(start));
}

}  // namespace quillmark::message
