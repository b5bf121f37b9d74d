/*
 * Checks the day count against fixed dates, the limits of the encoders, and the rounding and range
 * of the decoder. Whole days are compared exactly, as a double holds integers of this size without
 * error.
 */
#include "common/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/exceptions.h"

namespace quillmark::common {
namespace {

TEST(EncodeDateTest, CountsDaysFromDecember30th1899) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1899, 12, 31), 1.0);
  EXPECT_EQ(EncodeDate(2011, 1, 12), 40555.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
  EXPECT_EQ(EncodeDate(1980, 1, 1), 29221.0);
}

TEST(EncodeDateTest, RejectsDaysThatDoNotExist) {
  struct Case {
    int year, month, day;
    bool ok;
  };
  // 1900 is divisible by 100 but not by 400 and has no 29 February, while 2000 has one. Years 0
  // and 10000 lie just outside the range.
  const Case cases[] = {
      {2000, 2, 29, true},  {1900, 2, 29, false}, {2004, 2, 29, true}, {2011, 2, 29, false},
      {2011, 4, 31, false}, {2011, 12, 31, true}, {0, 1, 1, false},    {10000, 1, 1, false},
      {2011, 0, 1, false},  {2011, 13, 1, false}, {2011, 1, 0, false}, {65535, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    TDateTime date = 7;
    EXPECT_EQ(TryEncodeDate(c.year, c.month, c.day, date), c.ok);
    if (!c.ok) {
      EXPECT_THROW(EncodeDate(c.year, c.month, c.day), EConvertError);
    }
  }
}

TEST(EncodeTimeTest, IsAFractionOfADayWithStrictLimits) {
  // Fractions of a day are seldom exact in binary, so these comparisons allow a few units in the
  // last place.
  EXPECT_DOUBLE_EQ(EncodeTime(10, 0, 0, 0), 10.0 / 24);
  EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000);
  TDateTime t = 0;
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, t));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, t));
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DecodeDateTimeTest, RoundsToTheMillisecondFirst) {
  DateTimeParts p;
  // The sum of date and fraction can fall slightly below the second; cutting instead of rounding
  // could then give 30 s and 999 ms.
  ASSERT_TRUE(TryDecodeDateTime(EncodeDate(2011, 3, 15) + EncodeTime(10, 20, 31, 0), p));
  EXPECT_EQ(p.Year, 2011);
  EXPECT_EQ(p.Month, 3);
  EXPECT_EQ(p.Day, 15);
  EXPECT_EQ(p.Hour, 10);
  EXPECT_EQ(p.Minute, 20);
  EXPECT_EQ(p.Second, 31);
  EXPECT_EQ(p.Millisecond, 0);

  // Just below midnight rounds up into the next day.
  ASSERT_TRUE(TryDecodeDateTime(EncodeDate(2011, 12, 31) + 0.9999999999, p));
  // The value lies 1e-10 of a day, about 0.00864 ms, before midnight, so the carry runs through
  // day, month and year.
  EXPECT_EQ(p.Year, 2012);
  EXPECT_EQ(p.Month, 1);
  EXPECT_EQ(p.Day, 1);
  EXPECT_EQ(p.Hour, 0);

  ASSERT_TRUE(TryDecodeDateTime(EncodeDate(2011, 1, 1) + EncodeTime(0, 0, 1, 0) - 1e-10, p));
  EXPECT_EQ(p.Second, 1);
  EXPECT_EQ(p.Millisecond, 0);
}

TEST(DecodeDateTimeTest, NegativeValuesCountBackWithAPositiveTimeOfDay) {
  DateTimeParts p;
  // The whole part -1 is 29 December; the 0.25 counts forward from its midnight, giving 6:00.
  ASSERT_TRUE(TryDecodeDateTime(-1.25, p));
  EXPECT_EQ(p.Year, 1899);
  EXPECT_EQ(p.Month, 12);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Hour, 6);
}

TEST(DecodeDateTimeTest, RoundTripsEveryDayOfTheRange) {
  DateTimeParts p;
  // Takes every 997th day, starting at the first one allowed.
  for (int serial = -693593; serial <= 2958465; serial += 997) {
    ASSERT_TRUE(TryDecodeDateTime(serial, p)) << serial;
    ASSERT_EQ(EncodeDate(p.Year, p.Month, p.Day), serial);
  }
  // One day outside either limit passes the decoder's first, looser test and is stopped by the one
  // after rounding.
  EXPECT_FALSE(TryDecodeDateTime(-693594, p));
  EXPECT_FALSE(TryDecodeDateTime(2958466, p));
  EXPECT_FALSE(TryDecodeDateTime(NAN, p));
  EXPECT_FALSE(TryDecodeDateTime(INFINITY, p));
  EXPECT_FALSE(TryDecodeDateTime(1e300, p));
}

}  // namespace
}  // namespace quillmark::common
