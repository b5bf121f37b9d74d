/*
 * Converts calendar dates and times of day to a day count held in a double, and back. The Try
 * functions check the ranges and report failure by their result; EncodeDate and EncodeTime wrap
 * them and throw instead. Dates pass through a count of days from 1970, which a constant shifts to
 * the day 0 used here. Decoding rounds to milliseconds before it works out the date, because
 * rounding can move the day.
 */
#include "common/date_time.h"

#include <cmath>
#include <cstdint>

#include "common/exceptions.h"

namespace quillmark::common {
namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table unchecked, so it must be 1..12; TryEncodeDate tests it before it
// calls this.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given civil date (H. Hinnant's days_from_civil).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from 1 March, which puts the leap day last; January and February belong to
  // the year before.
  y -= m <= 2;
  // The -399 makes the division round down for negative years: -1 falls in era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year from 1 March. For 12 January 2011, m + 9 = 10 gives 306 + 11 = 317; with era 5
  // and yoe 10 the result is 14986, and 14986 + 25569 = 40555.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, with the same March years: 14986 gives era 5, yoe 10, doy 317 and
// mp 10, thus 12 January, and month <= 2 adds the year back to reach 2011.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// 30 December 1899 is day 0.
constexpr int64_t kEpochFrom1970 = -25569;
constexpr int64_t kFirstSerial = -693593;  // 1 January 1
constexpr int64_t kLastSerial = 2958465;   // 31 December 9999

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month))
    return false;
  // Written only on success; after a failure the caller's date is unchanged.
  date = static_cast<double>(
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
      kEpochFrom1970);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError(u"Invalid argument to date encode");
  return date;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time) {
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
      millisecond < 0 || millisecond >= 1000)
    return false;
  time = (hour * 3'600'000.0 + minute * 60'000.0 + second * 1000.0 + millisecond) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime time = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, time))
    throw EConvertError(u"Invalid argument to time encode");
  return time;
}

bool TryDecodeDateTime(TDateTime value, DateTimeParts& parts) {
  // Checked before the cast, since converting a NaN or a huge double to an integer is undefined.
  // The day of slack admits the fractions of the first and last day, such as 2958465.5; the exact
  // limits are tested after rounding.
  if (!std::isfinite(value) || value < kFirstSerial - 1 || value > kLastSerial + 1) return false;
  auto days = static_cast<int64_t>(std::trunc(value));
  auto ms = static_cast<int64_t>(
      std::llround(std::fabs(value - static_cast<double>(days)) * MSecsPerDay));
  if (ms >= static_cast<int64_t>(MSecsPerDay)) {  // rounded up into the next day
    ms -= static_cast<int64_t>(MSecsPerDay);
    days += value < 0 ? -1 : 1;
  }
  if (days < kFirstSerial || days > kLastSerial) return false;
  civilFromDays(days + kEpochFrom1970, parts.Year, parts.Month, parts.Day);
  parts.Hour = static_cast<int>(ms / 3'600'000);
  parts.Minute = static_cast<int>(ms / 60'000 % 60);
  parts.Second = static_cast<int>(ms / 1000 % 60);
  parts.Millisecond = static_cast<int>(ms % 1000);
  return true;
}

}  // namespace quillmark::common
