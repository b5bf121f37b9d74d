/*
 * Checks the reading of zone texts, the local offset and the whole date conversion against zones
 * with set answers, so the machine's own time zone plays no part. Most tests walk a table of
 * cases, with SCOPED_TRACE naming the row that fails. The last one uses a zone that counts its
 * calls, to show when it is asked.
 */
#include "maildate/zone_offset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "tests/support/counting_zone.h"

namespace quillmark::maildate {
namespace {

using platform::FixedTimeZone;
using platform::TimeZoneInformation;
using platform::TimeZoneStatus;
using testing::CountingZone;

constexpr double kHour = 1.0 / 24;
constexpr double kMinute = 1.0 / 1440;
constexpr double kJan12 = 40555;  // 12 January 2011

std::string utf8(std::u16string_view text) { return common::TextToUtf8(text); }

TEST(OffsetTextToDayFractionTest, ReadsTheFirstWordAsOffsetOrZoneName) {
  struct Case {
    const char16_t* text;
    double expected;
  };
  // The zeros have different causes: "JST" and "(JST)" are not in the table, "+09:00" and "+9"
  // have the wrong length, "GMT+0900" is a single word, and "+2400", "+0960" and "+-100" have the
  // right shape but an hour or minute out of range.
  const Case cases[] = {
      {u"+0900", 9 * kHour},
      {u"-0330", -3.5 * kHour},
      {u"  -0230  ", -2.5 * kHour},
      {u"+0900 (JST)", 9 * kHour},
      {u"+\t900", 9 * kHour},  // each group is trimmed before it is read
      {u"GMT", 0},
      {u"est", 11 * kHour},  // the table's own values
      {u"CDT", 10.5 * kHour},
      {u"cst", 10.5 * kHour},
      {u"EDT", 11 * kHour},
      {u"WST", 9 * kHour},
      {u"NFT", 11.5 * kHour},
      {u"Y", -12 * kHour},
      {u"MEHSZ (summer)", 3 * kHour},
      {u"JST", 0},
      {u"(JST)", 0},
      {u"+09:00", 0},
      {u"+9", 0},
      {u"GMT+0900", 0},
      {u"+2400", 0},
      {u"+0960", 0},
      {u"+-100", 0},
      {u"+0900\t(JST)", 0},  // only a blank ends the word
      {u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.text));
    EXPECT_NEAR(OffsetTextToDayFraction(c.text), c.expected, 1e-12);
  }
  // Looked up directly, since the day fraction cannot tell an unknown name from "GMT": both give
  // 0.
  EXPECT_EQ(ZoneNameToOffsetText(u"mehsz"), u"+0300");
  EXPECT_EQ(ZoneNameToOffsetText(u"JST"), u"-0000");
}

TEST(LocalUtcOffsetTest, AddsTheBiasOfTheStatusInForce) {
  struct Case {
    TimeZoneInformation info;
    double expected;
  };
  // The sign turns between bias and result: 300 + 60 gives -360 minutes, and -570 - 60 gives +630.
  const Case cases[] = {
      {{TimeZoneStatus::Unknown, -540, 0, 0}, 9 * kHour},
      {{TimeZoneStatus::Unknown, -540, 60, -60}, 9 * kHour},  // no daylight rules: Bias alone
      {{TimeZoneStatus::Unknown, 0, 0, 0}, 0},
      {{TimeZoneStatus::Standard, 300, 0, -60}, -300 * kMinute},
      {{TimeZoneStatus::Standard, 300, 60, -60}, -360 * kMinute},
      {{TimeZoneStatus::Daylight, 300, 0, -60}, -240 * kMinute},
      {{TimeZoneStatus::Daylight, -570, 0, -60}, 630 * kMinute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_NEAR(LocalUtcOffset(FixedTimeZone(c.info)), c.expected, 1e-12);
  }
}

TEST(LocalUtcOffsetTest, ThrowsWhenTheZoneCannotBeRead) {
  // The cast makes a status outside the named ones, which must end in the same exception as
  // Invalid.
  for (const auto status : {TimeZoneStatus::Invalid, static_cast<TimeZoneStatus>(42)}) {
    SCOPED_TRACE(static_cast<int>(status));
    try {
      LocalUtcOffset(FixedTimeZone({status, -540, 0, 0}));
      // A call that returns normally must not pass unnoticed; FAIL also leaves the test, so no
      // later status is tried.
      FAIL() << "no exception";
    } catch (const common::EQmFailedToRetreiveTimeZoneInfo& e) {
      EXPECT_EQ(e.Message(), u"Failed attempting to retrieve time zone information.");
    }
  }
  // A bias of a whole day is no time of day.
  EXPECT_THROW(LocalUtcOffset(FixedTimeZone::AtOffset(-1440)), common::EConvertError);
}

TEST(InternetDateToLocalTest, MovesTheDateFromItsZoneToTheLocalZone) {
  const FixedTimeZone utcPlus9 = FixedTimeZone::AtOffset(540);
  const FixedTimeZone utc = FixedTimeZone::AtOffset(0);
  // 300 - 60 leaves a bias of 240 minutes: local time is four hours behind UTC.
  const FixedTimeZone utcMinus5Daylight({TimeZoneStatus::Daylight, 300, 0, -60});
  struct Case {
    const platform::TimeZone* zone;
    const char16_t* text;
    double expected;
  };
  // With a local zone of +9, 10:00 -0500 is 15:00 UTC and so midnight of the 13th. "EST" counts as
  // +1100, giving 23:00 UTC on the 11th and 08:00 local on the 12th. The "PM" row expects 22:00
  // taken as UTC plus nine hours: the +0900 behind "PM" has no effect.
  const Case cases[] = {
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 +0900", kJan12 + 10 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 GMT", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 UT", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 Z", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 -0000", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 -0500", kJan12 + 1},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 EST", kJan12 + 8 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 JST", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 +09:00", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 (JST)", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 +0900 (JST)", kJan12 + 10 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 +2400", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 +0960", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00", kJan12 + 19 * kHour},
      {&utcPlus9, u"Wed, 12 Jan 2011 10:00:00 PM +0900", kJan12 + 1 + 7 * kHour},
      {&utcPlus9, u"2011/01/12 10:00", 0},
      {&utc, u"Wed, 12 Jan 2011 10:00:00 +0900", kJan12 + 1 * kHour},
      // Daylight time in force now shifts every date by the summer offset, a winter one too.
      {&utcMinus5Daylight, u"Wed, 12 Jan 2011 10:00:00 +0900", 40554.875},
      {&utcMinus5Daylight, u"Tue, 12 Jul 2011 10:00:00 +0900", 40735.875},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.text));
    // Doubles near 40555 lie about 7e-12 apart, so the 1e-12 used for plain offsets would be too
    // strict; 1e-9 of a day is under a tenth of a millisecond.
    EXPECT_NEAR(InternetDateToLocal(c.text, *c.zone), c.expected, 1e-9);
  }
}

TEST(InternetDateToLocalTest, AsksTheZoneOnlyForAParsedDate) {
  // This status makes LocalUtcOffset throw, so an unparsed date has to return 0 before reaching
  // it.
  const CountingZone broken({TimeZoneStatus::Invalid, 0, 0, 0});
  EXPECT_EQ(InternetDateToLocal(u"2011/01/12 10:00", broken), 0);
  EXPECT_EQ(broken.Calls(), 0);
  EXPECT_THROW(InternetDateToLocal(u"Wed, 12 Jan 2011 10:00:00 +0900", broken),
               common::EQmFailedToRetreiveTimeZoneInfo);
  EXPECT_EQ(broken.Calls(), 1);
}

}  // namespace
}  // namespace quillmark::maildate
