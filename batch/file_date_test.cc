/*
 * Checks packing at its limits and rounding steps, and unpacking by a round trip and by values
 * that no real moment has. Both tests build their packed values with one helper, whose layout is
 * itself compared with a fixed number.
 */
#include "batch/file_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmark::batch {
namespace {

using common::EncodeDate;
using common::EncodeTime;

// Checks no ranges, so that impossible values can be built: month 13, hour 24 and minute 60 still
// fit their four, five and six bits.
FileDate pack(int y, int mo, int d, int h, int mi, int s) {
  return (static_cast<FileDate>(y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) |
         (s / 2);
}

TEST(ToFileDateTest, PacksFieldsAndDropsToTwoSeconds) {
  struct Case {
    const char* what;
    common::TDateTime value;
    FileDate expected;
  };
  // The third case adds 0.6 ms to 23:59:59.999: 999.6 ms rounds to 1000 and carries into midnight
  // of the next day, so rounding must come before the split into fields.
  const Case cases[] = {
      {"odd second rounds down", EncodeDate(2011, 3, 15) + EncodeTime(10, 20, 31, 0),
       pack(2011, 3, 15, 10, 20, 30)},
      {"milliseconds dropped", EncodeDate(2011, 3, 15) + EncodeTime(10, 20, 30, 999),
       pack(2011, 3, 15, 10, 20, 30)},
      {"rounded to the millisecond first",
       EncodeDate(2011, 3, 15) + EncodeTime(23, 59, 59, 999) + 0.6 / common::MSecsPerDay,
       pack(2011, 3, 16, 0, 0, 0)},
      {"first moment", EncodeDate(1980, 1, 1), pack(1980, 1, 1, 0, 0, 0)},
      {"last moment", EncodeDate(2107, 12, 31) + EncodeTime(23, 59, 59, 0),
       pack(2107, 12, 31, 23, 59, 58)},
      {"1979", EncodeDate(1979, 12, 31) + EncodeTime(23, 59, 59, 0), 0},
      {"2108", EncodeDate(2108, 1, 1), 0},
      {"date-time 0", 0.0, 0},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
      {"far beyond", 1e12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToFileDate(c.value), c.expected);
  }
  EXPECT_EQ(pack(2011, 3, 15, 10, 20, 30), 0x3E6F528Fu);  // the layout itself, bit by bit
}

TEST(TryFileDateToDateTimeTest, RoundTripsAndRefusesImpossibleFields) {
  common::TDateTime value = 0;
  ASSERT_TRUE(TryFileDateToDateTime(pack(2011, 3, 15, 10, 20, 30), value));
  // The 30 seconds are even, so halving and doubling them loses nothing.
  EXPECT_DOUBLE_EQ(value, EncodeDate(2011, 3, 15) + EncodeTime(10, 20, 30, 0));
  const FileDate refused[] = {
      0,                               // month 0, day 0
      pack(2011, 2, 29, 0, 0, 0),      // no such day
      pack(2011, 13, 1, 0, 0, 0),      // month 13
      pack(2011, 1, 1, 24, 0, 0),      // hour 24
      pack(2011, 1, 1, 0, 60, 0),      // minute 60
      pack(2011, 1, 1, 0, 0, 0) | 30,  // second 60
  };
  for (const FileDate packed : refused) {
    SCOPED_TRACE(packed);
    EXPECT_FALSE(TryFileDateToDateTime(packed, value));
  }
}

}  // namespace
}  // namespace quillmark::batch
