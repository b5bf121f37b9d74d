/*
 * Runs the system zone through chosen values of TZ and, once, TZDIR, and compares its status and
 * biases with figures worked out by hand. Where the answer depends on the day of the run or on the
 * machine, the C library's localtime_r gives the expected value instead. Biases have the opposite
 * sign to offsets, so nine hours ahead of UTC is -540. The variable is set before each query,
 * because the zone is read at the call and not once for the process.
 */
#include "platform/time_zone.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"

namespace quillmark::platform {
namespace {

using testing::ScopedEnv;

// Minutes to add to local time to get UTC, with the status choosing the second term. In daylight
// time XST5XDT gives 300 + -60 = 240, four hours behind UTC; Unknown and Invalid use Bias alone.
int32_t totalBias(const TimeZoneInformation& info) {
  switch (info.Status) {
    case TimeZoneStatus::Standard:
      return info.Bias + info.StandardBias;
    case TimeZoneStatus::Daylight:
      return info.Bias + info.DaylightBias;
    default:
      return info.Bias;
  }
}

TEST(SystemTimeZoneTest, ReadsZonesWithAndWithoutDaylightTime) {
  struct Case {
    const char* tz;
    TimeZoneStatus status;
    int32_t bias;
    int32_t daylightBias;
  };
  // A POSIX TZ string counts hours west of UTC as positive, the same sign as Bias: "JST-9" is -9 *
  // 60 = -540. The first row comes again at the end, where an answer kept from an earlier row
  // would show.
  const Case cases[] = {
      {"JST-9", TimeZoneStatus::Unknown, -540, 0},
      {"UTC0", TimeZoneStatus::Unknown, 0, 0},
      {"<+0530>-5:30", TimeZoneStatus::Unknown, -330, 0},
      {"", TimeZoneStatus::Unknown, 0, 0},  // the library's UTC
      {"Asia/Tokyo", TimeZoneStatus::Unknown, -540, 0},
      {":Asia/Tokyo", TimeZoneStatus::Unknown, -540, 0},
      {"/usr/share/zoneinfo/Asia/Kolkata", TimeZoneStatus::Unknown, -330, 0},
      // Daylight time from 1 January 00:00 to 31 December 25:00: in force all year.
      {"XST5XDT,J1/0,J365/25", TimeZoneStatus::Daylight, 300, -60},
      {"Nowhere/Atlantis", TimeZoneStatus::Invalid, 0, 0},
      {"garbage", TimeZoneStatus::Invalid, 0, 0},
      {"JST-9!", TimeZoneStatus::Invalid, 0, 0},
      {"XST5XDT,", TimeZoneStatus::Invalid, 0, 0},
      {"XST5XDT,M13.1.0,M11.1.0", TimeZoneStatus::Invalid, 0, 0},
      {"XST", TimeZoneStatus::Invalid, 0, 0},
      {"JST-9", TimeZoneStatus::Unknown, -540, 0},  // back again within the same second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedEnv tz("TZ", c.tz);
    const TimeZoneInformation info = SystemTimeZone().GetTimeZoneInformation();
    EXPECT_EQ(info.Status, c.status);
    EXPECT_EQ(info.Bias, c.bias);
    EXPECT_EQ(info.StandardBias, 0);
    EXPECT_EQ(info.DaylightBias, c.daylightBias);
  }
}

TEST(SystemTimeZoneTest, SeasonalZoneGivesTheOffsetInForceNow) {
  // Daylight time runs from the second Sunday of March to the first Sunday of November, so the
  // expected status depends on the date of the run.
  ScopedEnv tz("TZ", "XST5XDT,M3.2.0,M11.1.0");
  const TimeZoneInformation info = SystemTimeZone().GetTimeZoneInformation();
  const time_t now = std::time(nullptr);
  struct tm local = {};
  ASSERT_TRUE(::localtime_r(&now, &local));
  EXPECT_EQ(info.Status, local.tm_isdst > 0 ? TimeZoneStatus::Daylight : TimeZoneStatus::Standard);
  EXPECT_EQ(info.Bias, 300);
  EXPECT_EQ(info.DaylightBias, -60);
  // tm_gmtoff is in seconds east of UTC: in daylight time -(-14400) / 60 = 240, which is 300 - 60.
  EXPECT_EQ(totalBias(info), -local.tm_gmtoff / 60);
}

TEST(SystemTimeZoneTest, OffsetAtAMomentFollowsTheRulesOfThatMoment) {
  ScopedEnv tz("TZ", "America/New_York");
  struct Case {
    int64_t unixSeconds;
    int32_t offset;
  };
  const Case cases[] = {
      {1563192000, -4 * 3600},  // 2019-07-15 12:00:00 UTC: daylight time
      {1547553600, -5 * 3600},  // 2019-01-15 12:00:00 UTC: standard time
      {1552201199, -5 * 3600},  // 2019-03-10 06:59:59 UTC: the last second of standard time
      {1552201200, -4 * 3600},  // 2019-03-10 07:00:00 UTC: 03:00 daylight time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unixSeconds);
    // An empty optional never equals a number, so a zone without an answer fails here too.
    EXPECT_EQ(SystemTimeZone().UtcOffsetSecondsAt(c.unixSeconds), c.offset);
  }
  // A fixed zone has no rules of its own: its offset then is the one now.
  EXPECT_EQ(FixedTimeZone::AtOffset(540).UtcOffsetSecondsAt(1563192000), std::nullopt);
}

TEST(SystemTimeZoneTest, ZoneInfoFilesAreCheckedForTheirMagic) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quillmark-tz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Test");
  std::filesystem::copy_file("/usr/share/zoneinfo/Asia/Tokyo", dir / "Test" / "Real",
                             std::filesystem::copy_options::overwrite_existing);
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the zone is read.
  std::ofstream(dir / "Test" / "Fake") << "not a zone file\n";
  {
    // TZDIR makes the relative name "Test/Real" resolve inside the temporary folder.
    ScopedEnv tzdir("TZDIR", dir.c_str());
    ScopedEnv tz("TZ", "Test/Real");
    const TimeZoneInformation info = SystemTimeZone().GetTimeZoneInformation();
    EXPECT_EQ(info.Status, TimeZoneStatus::Unknown);
    EXPECT_EQ(info.Bias, -540);
  }
  {
    // The path is absolute and the file exists, so only its content can make the zone invalid.
    ScopedEnv tz("TZ", (dir / "Test" / "Fake").c_str());
    EXPECT_EQ(SystemTimeZone().GetTimeZoneInformation().Status, TimeZoneStatus::Invalid);
  }
  std::filesystem::remove_all(dir);
}

TEST(SystemTimeZoneTest, UnsetTzUsesTheSystemZoneAndNeverFails) {
  ScopedEnv tz("TZ", nullptr);
  const TimeZoneInformation info = SystemTimeZone().GetTimeZoneInformation();
  // The machine's zone may or may not have daylight rules, so only Invalid is ruled out and the
  // total is left to localtime_r.
  EXPECT_NE(info.Status, TimeZoneStatus::Invalid);
  const time_t now = std::time(nullptr);
  struct tm local = {};
  ASSERT_TRUE(::localtime_r(&now, &local));
  EXPECT_EQ(totalBias(info), -local.tm_gmtoff / 60);
}

}  // namespace
}  // namespace quillmark::platform
