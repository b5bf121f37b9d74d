#include "maildate/internet_date.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "common/text.h"
#include "common/text_scan.h"
#include "maildate/table_name.h"

namespace quillmark::maildate {
namespace {

using View = std::u16string_view;
using common::TDateTime;

constexpr size_t kLongestWeekday = 3;
constexpr size_t kLongestMonthName = [] {
  size_t longest = 0;
  for (const auto& row : MonthNameTable)
    for (const View cell : row) longest = cell.size() > longest ? cell.size() : longest;
  return longest;
}();

constexpr auto kWeekdayKeys = AsciiKeys(WeekdayNames);
constexpr auto kMonthKeys = [] {
  std::array<std::array<uint64_t, std::size(MonthNameTable[0])>, std::size(MonthNameTable)> keys{};
  for (size_t row = 0; row < keys.size(); ++row) keys[row] = AsciiKeys(MonthNameTable[row]);
  return keys;
}();

constexpr TableFilter kWeekdayFilter = [] {
  TableFilter filter;
  for (const View name : WeekdayNames) filter.Add(name);
  return filter;
}();

constexpr TableFilter kMonthFilter = [] {
  TableFilter filter;
  for (const auto& row : MonthNameTable)
    for (const View cell : row) filter.Add(cell);
  return filter;
}();

// TakeUpTo(source, delimiter, remove set) over views, so that one parse copies no text.
View takeUpTo(View& source, char16_t delimiter) {
  const size_t at = common::FindChar(source, delimiter);
  if (at == View::npos) {
    const View all = source;
    source = {};
    return all;
  }
  const View before = source.substr(0, at);
  source.remove_prefix(at + 1);
  return before;
}

// TakeUpTo(source, delimiter, remove unset).
View upTo(View source, char16_t delimiter) {
  return source.substr(0, common::FindChar(source, delimiter));
}

bool contains(View text, char16_t ch) { return common::FindChar(text, ch) != View::npos; }

// Numbers read from the text are kept as unsigned 16-bit values: -1 becomes 65535 and 65537
// becomes 1, and later arithmetic on them wraps the same way.
uint16_t word16(int32_t value) { return static_cast<uint16_t>(value); }

bool parse(View text, TDateTime& dateTime, View& rest, std::u16string& buffer) {
  bool am = false;
  bool pm = false;

  // Weekday: only its first three letters are looked at ("Monday," and "Sunny" count), and it is
  // never checked against the date.
  if (WeekdayFromName(text.substr(0, 3)) != 0) {
    if (common::CharAtIs(text, 4, u',') && !common::CharAtIs(text, 5, u' '))
      text.remove_prefix(4);  // "Mon,12 Jan": as if a blank stood after the comma
    else
      takeUpTo(text, u' ');
    text = common::TrimLeftView(text);
  }

  // The date fields are separated by "-" when a dash comes before the first blank (not first).
  const size_t dash = common::PositionOf(u"-", text);
  const size_t blank = common::PositionOf(u" ", text);
  const char16_t delimiter = dash >= 2 && dash < blank ? u'-' : u' ';

  uint16_t day = 0;
  int month = 0;
  const auto takeDay = [&] {
    day = word16(common::TrimmedTextToIntOr(takeUpTo(text, delimiter), 1));
    text = common::TrimLeftView(text);
  };
  const auto takeMonth = [&] {
    month = MonthFromName(takeUpTo(text, delimiter));
    text = common::TrimLeftView(text);
  };
  if (MonthFromName(upTo(text, delimiter)) != 0) {
    takeMonth();
    takeDay();
  } else {
    takeDay();
    takeMonth();
  }

  // The year is followed by a blank also in the dash form.
  View yearField = takeUpTo(text, u' ');
  uint16_t year = word16(common::TrimmedTextToIntOr(yearField, 65535));

  // Time before year ("Jan 12 10:00:00 2011"): a field that is no number (or is 65535 modulo
  // 65536) is the time of day, and the next word must be the year.
  if (year == 65535) {
    const View timeText = yearField;
    yearField = takeUpTo(text, u' ');
    buffer.clear();
    buffer.reserve(timeText.size() + 1 + text.size());
    buffer.append(timeText).append(1, u' ').append(text);
    text = common::TrimRightView(buffer);
    int32_t value = 0;
    if (!common::TryTrimmedTextToInt(yearField, value)) return false;
    year = word16(value);
  }

  // Century window by the length of the year field as written.
  if (yearField.size() == 2) {
    if (year <= 49)
      year = word16(year + 2000);
    else if (year <= 99)
      year = word16(year + 1900);
  } else if (yearField.size() == 3) {
    year = word16(year + 1900);
  }

  if (!common::TryEncodeDate(year, month, day, dateTime)) return false;

  // "AM" or "PM" anywhere in the rest (also inside a zone comment) sets the flag and cuts the
  // text there; the zone after the marker is lost. Case-sensitive.
  if (const size_t at = common::PositionOf(u"AM", text); at > 0) {
    am = true;
    text = text.substr(0, at - 1);
  } else if (const size_t at = common::PositionOf(u"PM", text); at > 0) {
    pm = true;
    text = text.substr(0, at - 1);
  }

  // A dot anywhere in the rest selects "." as the time separator, so a zone comment with a dot
  // ("+0900 (Tokyo St. Time)") leaves "10:00:00" unreadable as hours and the time at midnight.
  // Kept as it is: the dates written so far have always been read this way.
  const char16_t separator = contains(text, u'.') ? u'.' : u':';
  if (contains(text, separator)) {
    View timeText = takeUpTo(text, u' ');
    uint16_t hour = word16(common::TrimmedTextToIntOr(takeUpTo(timeText, separator), 0));
    const uint16_t minute = word16(common::TrimmedTextToIntOr(takeUpTo(timeText, separator), 0));
    const uint16_t second = word16(common::TrimmedTextToIntOr(takeUpTo(timeText, u' '), 0));
    text = common::TrimLeftView(text);
    if (am && hour == 12)
      hour = 0;
    else if (pm && hour < 12)
      hour = word16(hour + 12);
    TDateTime time = 0;
    if (!common::TryEncodeTime(hour, minute, second, 0, time)) return false;
    dateTime += time;
  }

  rest = common::TrimLeftView(text);
  return true;
}

}  // namespace

int WeekdayFromName(std::u16string_view name) {
  const TableName wanted(name, kLongestWeekday);
  if (!wanted.MayBeIn(kWeekdayFilter)) return 0;
  for (size_t i = 0; i < std::size(WeekdayNames); ++i)
    if (wanted.Matches(WeekdayNames[i], kWeekdayKeys[i])) return static_cast<int>(i) + 1;
  return 0;
}

int MonthFromName(std::u16string_view name) {
  if (name.empty()) return 0;
  const TableName wanted(name, kLongestMonthName);
  if (!wanted.MayBeIn(kMonthFilter)) return 0;
  for (size_t row = 0; row < std::size(MonthNameTable); ++row)
    for (size_t m = 0; m < std::size(MonthNameTable[row]); ++m)
      if (const std::u16string_view cell = MonthNameTable[row][m];
          !cell.empty() && wanted.Matches(cell, kMonthKeys[row][m]))
        return static_cast<int>(m) + 1;
  return 0;
}

namespace detail {

bool parseInternetDate(std::u16string_view text, common::TDateTime& dateTime,
                       std::u16string_view& rest, std::u16string& buffer) {
  dateTime = 0;
  rest = {};
  text = common::TrimView(text);
  if (text.empty()) return false;
  // Any failure of the parse, whatever its kind, is a false result with a zero date-time.
  try {
    if (parse(text, dateTime, rest, buffer)) return true;
  } catch (...) {
  }
  dateTime = 0;
  rest = {};
  return false;
}

}  // namespace detail

bool ParseInternetDate(std::u16string& text, common::TDateTime& dateTime) {
  std::u16string buffer;
  std::u16string_view rest;
  if (!detail::parseInternetDate(text, dateTime, rest, buffer)) return false;
  if (rest.empty()) {
    text.clear();
  } else if (rest.data() >= text.data() && rest.data() < text.data() + text.size()) {
    const size_t start = static_cast<size_t>(rest.data() - text.data());
    text.resize(start + rest.size());
    text.erase(0, start);
  } else {
    text.assign(rest);
  }
  return true;
}

}  // namespace quillmark::maildate
