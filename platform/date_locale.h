// Reading date texts by the conventions of a locale: its short date form with an optional time
// of day, then the short date alone, then a plain decimal number of days. Only the text is read
// here; whether the fields name a real day, and which moment that is, the date-time type decides
// one layer up (maildate's LocaleDateFromText).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::platform {

// What a locale read in a date text, before any calendar check: the fields may still name no
// real day or time (31/02/2011, 24:00), or a count of days beyond any calendar.
struct LocaleDateReading {
  enum class Form {
    CalendarDate,  // the short date, with a time of day or alone (then 0:00:00)
    DayCount,      // a plain decimal number of days since 30 December 1899
  };
  Form Kind = Form::CalendarDate;
  // CalendarDate: the year after the two-digit window (11 is 2011, 30 is 1930), the month and
  // day as written, and the hour after the AM/PM marker (12 AM is 0, 1 PM is 13).
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  // DayCount: the number as read.
  double Days = 0;

  static LocaleDateReading calendarDate(int year, int month, int day, int hour = 0, int minute = 0,
                                        int second = 0) {
    return {Form::CalendarDate, year, month, day, hour, minute, second, 0};
  }
  static LocaleDateReading dayCount(double days) {
    LocaleDateReading reading;
    reading.Kind = Form::DayCount;
    reading.Days = days;
    return reading;
  }

  friend bool operator==(const LocaleDateReading&, const LocaleDateReading&) = default;
};

class DateLocale {
 public:
  virtual ~DateLocale() = default;
  // What the text says by the locale's forms, tried in order (short date with a time of day,
  // short date alone, number of days), or nothing when it has none of their shapes.
  virtual std::optional<LocaleDateReading> DateFromText(std::u16string_view text) const = 0;
};

// A locale made of its facts: the short date pattern (letters y, M and d for the fields, other
// letters for fields that are left out, quotes around literal texts), the decimal separator and
// the AM/PM markers. Empty facts, and a pattern without year, month and day, stand for the POSIX
// locale's (M/d/y, ".", "AM", "PM").
std::unique_ptr<DateLocale> MakePatternDateLocale(std::u16string_view shortDatePattern,
                                                  std::u16string decimalSeparator,
                                                  std::u16string am, std::u16string pm);

// The user's locale name: on Linux the first non-empty of LC_ALL, LC_TIME and LANG as an ICU
// locale id ("ja_JP.UTF-8" gives "ja_JP"; "C", "POSIX" and nothing give "en_US_POSIX"); on
// Windows the user's default locale ("ja-JP").
std::string UserLocaleId();

// The facts of a named locale ("ja_JP", "de_DE", ...): ICU's data on Linux, the system's locale
// data on Windows (where "ja_JP" and "ja-JP" name the same locale).
std::unique_ptr<DateLocale> MakeDateLocale(const std::string& localeId);

// The user's locale, created on first use and read-only afterwards.
const DateLocale& UserDateLocale();

}  // namespace quillmark::platform
