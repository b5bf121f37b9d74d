// TDateTime: a moment as a double. The whole part counts days since 30 December 1899 (day 0),
// the fraction is the time of day (milliseconds of the day / 86 400 000). Offsets between zones
// are added and subtracted as fractions of a day. Dates are proleptic Gregorian, years 1..9999.
#pragma once

namespace quillmark::common {

using TDateTime = double;

inline constexpr double MSecsPerDay = 86'400'000.0;

// Valid for year 1..9999, month 1..12 and a day that exists in that month.
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
// Throws EConvertError when TryEncodeDate would fail.
TDateTime EncodeDate(int year, int month, int day);

// Valid for hour < 24, minute < 60, second < 60, millisecond < 1000 (and none negative).
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time);
// Throws EConvertError when TryEncodeTime would fail.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

struct DateTimeParts {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

// Rounds to the nearest millisecond and splits. A negative value is a day before 30 December 1899
// with the fraction's absolute value as its time of day. Fails for NaN, infinities and moments
// outside 1 January 1 .. 31 December 9999.
bool TryDecodeDateTime(TDateTime value, DateTimeParts& parts);

}  // namespace quillmark::common
