// GetTimeZoneInformation as the program reads it. Under Wine the zone follows the process's TZ
// variable, so CTest runs this test once per zone with TZ set (platform/CMakeLists.txt); on
// Windows itself TZ is not consulted and the zone is the machine's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/time_zone.h"

namespace quillmark::platform {
namespace {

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

TEST(SystemTimeZoneTest, ReadsTheZoneOfTz) {
  struct Case {
    const char* tz;
    bool daylightRules;
    int32_t standardBias;  // Bias + StandardBias while standard time is in force
    int32_t daylightBias;  // Bias + DaylightBias while daylight time is in force
  };
  const Case cases[] = {
      {"UTC", false, 0, 0},
      {"Asia/Tokyo", false, -540, -540},
      {"America/New_York", true, 300, 240},
      {"Australia/Adelaide", true, -570, -630},
  };
  const char* tz = std::getenv("TZ");
  if (!tz) GTEST_SKIP() << "TZ is not set: run by CTest with a zone";
  const Case* known = nullptr;
  for (const Case& c : cases)
    if (std::string(tz) == c.tz) known = &c;
  ASSERT_TRUE(known) << "no expectation for TZ=" << tz;

  const TimeZoneInformation info = SystemTimeZone().GetTimeZoneInformation();
  if (!known->daylightRules) {
    EXPECT_EQ(info.Status, TimeZoneStatus::Unknown);
    EXPECT_EQ(info.Bias, known->standardBias);
    return;
  }
  ASSERT_TRUE(info.Status == TimeZoneStatus::Standard || info.Status == TimeZoneStatus::Daylight);
  EXPECT_EQ(info.Bias + info.StandardBias, known->standardBias);
  EXPECT_EQ(info.Bias + info.DaylightBias, known->daylightBias);
  EXPECT_EQ(totalBias(info),
            info.Status == TimeZoneStatus::Standard ? known->standardBias : known->daylightBias);
}

TEST(SystemTimeZoneTest, OffsetAtAMomentFollowsTheRulesOfThatMoment) {
  const char* tz = std::getenv("TZ");
  if (!tz || std::string(tz) != "America/New_York") GTEST_SKIP() << "run by CTest with New York";
  const TimeZone& zone = SystemTimeZone();
  EXPECT_EQ(zone.UtcOffsetSecondsAt(1563192000), -4 * 3600);  // 2019-07-15 12:00 UTC
  EXPECT_EQ(zone.UtcOffsetSecondsAt(1547553600), -5 * 3600);  // 2019-01-15 12:00 UTC
  EXPECT_EQ(zone.UtcOffsetSecondsAt(1552201199), -5 * 3600);  // 2019-03-10 06:59:59 UTC
  EXPECT_EQ(zone.UtcOffsetSecondsAt(1552201200), -4 * 3600);  // 07:00 UTC: 3:00 EDT
}

}  // namespace
}  // namespace quillmark::platform
