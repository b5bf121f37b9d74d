/*
 * Checks the strict Date reading, first as a parser that gives UTC or a reason, then as the
 * conversion to local time. Tables list accepted texts with their UTC moment and refused texts
 * with the exact reason expected. Moments are compared as whole seconds, since day fractions do
 * not compare reliably. The last tests cover deeply nested comments, the wording of the error, and
 * a local zone that cannot be read.
 */
#include "maildate/rfc5322_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "tests/support/failure_of.h"

namespace quillmark::maildate {
namespace {

using common::EncodeDate;
using common::EncodeTime;

std::string utf8(std::u16string_view text) { return common::TextToUtf8(text); }

// Whole seconds, so that moments compare exactly.
int64_t seconds(common::TDateTime t) { return std::llround(t * 86400.0); }

// Adding the time to the day is right only from 30 December 1899 on, because earlier days count
// time away from zero. The tables stay within that, as the reader accepts no year before 1900.
common::TDateTime utcOf(int year, int month, int day, int hour, int minute, int second) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

// The expected fields are in UTC, so the text's zone is already taken off: 09:05:07 -0330 is
// 12:35:07. The widest zone, +9959, moves 12 January 10:00 back four days less one minute, plus
// four hours, to 8 January 06:01. Second 60 passes the range check, and 23:59:60 adds up to 86,400
// seconds, a full day, which is midnight of the next day.
TEST(ReadRfc5322DateTimeTest, AcceptsTheCurrentAndObsoleteForms) {
  struct Case {
    const char16_t* text;
    int year, month, day, hour, minute, second;  // UTC
  };
  const Case cases[] = {
      {u"Wed, 12 Jan 2011 10:00:00 +0900", 2011, 1, 12, 1, 0, 0},
      {u"12 Jan 2011 10:00:00 +0900", 2011, 1, 12, 1, 0, 0},
      {u"Wed, 12 Jan 2011 10:00 +0900", 2011, 1, 12, 1, 0, 0},
      {u"Sat, 1 Jan 2011 09:05:07 -0330", 2011, 1, 1, 12, 35, 7},
      {u"Sat, 01 Jan 2011 09:05:07 +0000", 2011, 1, 1, 9, 5, 7},
      {u"wed, 12 jAN 2011 10:00:00 gmt", 2011, 1, 12, 10, 0, 0},
      // White space: two blanks before the time, tabs, no blank after the comma, a fold.
      {u"Wed, 12 Jan 2011  10:00:00 +0900", 2011, 1, 12, 1, 0, 0},
      {u"Wed,\t12\tJan\t2011\t10:00:00\t+0900", 2011, 1, 12, 1, 0, 0},
      {u"Wed,12 Jan 2011 10:00:00 +0900", 2011, 1, 12, 1, 0, 0},
      {u"Wed, 12 Jan 2011\r\n 10:00:00 +0900", 2011, 1, 12, 1, 0, 0},
      {u"  Wed , 12 Jan 2011 10:00:00 +0900  ", 2011, 1, 12, 1, 0, 0},
      // Comments and white space around every token, nested comments, quoted characters.
      {u"Wed, 12 Jan 2011 10:00:00 +0900 (JST)", 2011, 1, 12, 1, 0, 0},
      {u"(sent) Wed (x), 12 (y) Jan (z) 2011 10 : 00 : 00 +0900", 2011, 1, 12, 1, 0, 0},
      {u"12 Jan 2011 10:00:00 +0900 (Tokyo (St.) Time \\) \\( )", 2011, 1, 12, 1, 0, 0},
      {u"12 Jan 2011 10:00:00 +0900(JST)", 2011, 1, 12, 1, 0, 0},
      {u"12 Jan 2011 10:00:00 (c) +0900", 2011, 1, 12, 1, 0, 0},
      {u"12Jan2011 10:00:00 +0900", 2011, 1, 12, 1, 0, 0},
      // Years: two digits 00-49 and 50-99, three digits, four and more.
      {u"12 Jan 11 10:00:00 +0000", 2011, 1, 12, 10, 0, 0},
      {u"12 Jan 49 10:00:00 +0000", 2049, 1, 12, 10, 0, 0},
      {u"12 Jan 50 10:00:00 +0000", 1950, 1, 12, 10, 0, 0},
      {u"12 Jan 111 10:00:00 +0000", 2011, 1, 12, 10, 0, 0},
      {u"12 Jan 000 10:00:00 +0000", 1900, 1, 12, 10, 0, 0},
      {u"12 Jan 02011 10:00:00 +0000", 2011, 1, 12, 10, 0, 0},
      // Zones: the RFC's names with their own offsets, military letters and -0000 as UTC.
      {u"12 Jan 2011 10:00:00 EST", 2011, 1, 12, 15, 0, 0},
      {u"12 Jan 2011 10:00:00 EDT", 2011, 1, 12, 14, 0, 0},
      {u"12 Jan 2011 10:00:00 CST", 2011, 1, 12, 16, 0, 0},
      {u"12 Jan 2011 10:00:00 cdt", 2011, 1, 12, 15, 0, 0},
      {u"12 Jan 2011 10:00:00 MST", 2011, 1, 12, 17, 0, 0},
      {u"12 Jan 2011 10:00:00 MDT", 2011, 1, 12, 16, 0, 0},
      {u"12 Jan 2011 10:00:00 PST", 2011, 1, 12, 18, 0, 0},
      {u"12 Jan 2011 10:00:00 PDT", 2011, 1, 12, 17, 0, 0},
      {u"12 Jan 2011 10:00:00 UT", 2011, 1, 12, 10, 0, 0},
      {u"12 Jan 2011 10:00:00 Z", 2011, 1, 12, 10, 0, 0},
      {u"12 Jan 2011 10:00:00 a", 2011, 1, 12, 10, 0, 0},
      {u"12 Jan 2011 10:00:00 Y", 2011, 1, 12, 10, 0, 0},
      {u"12 Jan 2011 10:00:00GMT", 2011, 1, 12, 10, 0, 0},
      {u"12 Jan 2011 10:00:00 -0000", 2011, 1, 12, 10, 0, 0},
      {u"12 Jan 2011 10:00:00 +9959", 2011, 1, 8, 6, 1, 0},
      {u"12 Jan 2011 10:00:00 -2330", 2011, 1, 13, 9, 30, 0},
      // A leap second is the next second.
      {u"31 Dec 2016 23:59:60 +0000", 2017, 1, 1, 0, 0, 0},
      {u"Thu, 29 Feb 2024 12:00:00 +0100", 2024, 2, 29, 11, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.text));
    // Starts from a value that matches no case, so a reader that returned true without setting utc
    // would be noticed.
    common::TDateTime utc = -1;
    const common::CatalogId* why = nullptr;
    // The streamed part is evaluated only when the assertion fails. That matters because the
    // reason is null after success and could not be dereferenced.
    ASSERT_TRUE(ReadRfc5322DateTime(c.text, utc, why)) << utf8(why->Text());
    EXPECT_EQ(seconds(utc), seconds(utcOf(c.year, c.month, c.day, c.hour, c.minute, c.second)));
  }
}

// The reason depends on the order of checks: the whole syntax is read before any value is held
// against the calendar, and the first fault is the one reported. "GMT+0900" gives kTrailing, since
// GMT is already a complete zone, and "10:00:00 (JST)" gives kNoZone, since a comment counts as
// nothing. "(c)+0900" lacks the needed blank because a comment clears the mark left by the white
// space before it.
TEST(ReadRfc5322DateTimeTest, RefusesWhatTheRfcDoesNotAllowAndSaysWhy) {
  struct Case {
    const char16_t* text;
    const common::CatalogId* reason;
  };
  const Case cases[] = {
      {u"", &strict_reason::kEmpty},
      {u" (only a comment) ", &strict_reason::kEmpty},
      // The lenient reading's forms.
      {u"Wednesday, 12 Jan 2011 10:00:00 +0900", &strict_reason::kStart},
      {u"Wed 12 Jan 2011 10:00:00 +0900", &strict_reason::kComma},
      {u"Jan 12 2011 10:00:00 +0900", &strict_reason::kStart},
      {u"12-Jan-2011 10:00:00 +0900", &strict_reason::kMonth},
      {u"12 January 2011 10:00:00 +0900", &strict_reason::kMonth},
      {u"12 fév 2011 10:00:00 +0900", &strict_reason::kMonth},
      {u"2011-01-12 10:00:00 +0900", &strict_reason::kDay},
      {u"123 Jan 2011 10:00:00 +0900", &strict_reason::kDay},
      {u"12 Jan 2 10:00:00 +0900", &strict_reason::kYear},
      {u"12 Jan 2011 +0900", &strict_reason::kTime},
      {u"12 Jan 2011", &strict_reason::kTime},
      {u"12 Jan 2011 9:00:00 +0900", &strict_reason::kTime},
      {u"12 Jan 2011 10:0 +0900", &strict_reason::kTime},
      {u"12 Jan 2011 10.00.00 +0900", &strict_reason::kTime},
      {u"12 Jan 2011 10:00:00 PM +0900", &strict_reason::kZone},
      {u"Wed Jan 12 10:00:00 JST 2011", &strict_reason::kComma},
      // Zones outside the RFC, or none.
      {u"12 Jan 2011 10:00:00", &strict_reason::kNoZone},
      {u"12 Jan 2011 10:00:00 (JST)", &strict_reason::kNoZone},
      {u"12 Jan 2011 10:00:00 JST", &strict_reason::kZone},
      {u"12 Jan 2011 10:00:00 UTC", &strict_reason::kZone},
      {u"12 Jan 2011 10:00:00 J", &strict_reason::kZone},
      {u"12 Jan 2011 10:00:00 +09:00", &strict_reason::kZone},
      {u"12 Jan 2011 10:00:00 +090", &strict_reason::kZone},
      {u"12 Jan 2011 10:00:00 +09000", &strict_reason::kZone},
      {u"12 Jan 2011 10:00:00 GMT+0900", &strict_reason::kTrailing},
      {u"12 Jan 2011 10:00:00+0900", &strict_reason::kZoneBlank},
      {u"12 Jan 2011 10:00:00 (c)+0900", &strict_reason::kZoneBlank},
      {u"12 Jan 2011 10:00:00 +0900 garbage", &strict_reason::kTrailing},
      {u"12 Jan 2011 10:00:00 +0900 (JST", &strict_reason::kComment},
      {u"12 Jan 2011 10:00:00 +0900 (\u6771\u4eac)", &strict_reason::kComment},
      {u"12 Jan 2011 10:00:00 +0900 (a\nb)", &strict_reason::kComment},
      {u"12 Jan 2011\n 10:00:00 +0900", &strict_reason::kTime},
      // Values out of range.
      {u"Tue, 12 Jan 2011 10:00:00 +0900", &strict_reason::kWeekday},
      {u"29 Feb 2011 10:00:00 +0900", &strict_reason::kNoSuchDay},
      {u"00 Jan 2011 10:00:00 +0900", &strict_reason::kNoSuchDay},
      {u"12 Jan 1899 10:00:00 +0900", &strict_reason::kEarlyYear},
      {u"12 Jan 10000 10:00:00 +0900", &strict_reason::kLateYear},
      {u"12 Jan 99999999999999999999 10:00:00 +0900", &strict_reason::kLateYear},
      {u"12 Jan 2011 24:00:00 +0900", &strict_reason::kTimeRange},
      {u"12 Jan 2011 10:60:00 +0900", &strict_reason::kTimeRange},
      {u"12 Jan 2011 10:00:61 +0900", &strict_reason::kTimeRange},
      {u"12 Jan 2011 10:00:00 +0960", &strict_reason::kZoneMinutes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.text));
    common::TDateTime utc = -1;
    const common::CatalogId* why = nullptr;
    EXPECT_FALSE(ReadRfc5322DateTime(c.text, utc, why));
    // A refusal resets utc to 0 and does not leave the caller's old value, here -1, in place.
    EXPECT_EQ(utc, 0);
    // Compares addresses, not words. Each reason is an inline constexpr object with one address in
    // the whole program, so a reason must be passed on by pointer and never as a copy.
    EXPECT_EQ(why, c.reason) << (why ? utf8(why->Text()) : std::string("(none)"));
  }
}

// 200,000 open comments would overflow the stack if each took a recursive call; the reader keeps a
// depth counter instead.
TEST(ReadRfc5322DateTimeTest, DeepNestingAndLongTextsStayCheap) {
  std::u16string deep = u"12 Jan 2011 10:00:00 +0900 ";
  deep.append(200'000, u'(');
  deep.append(200'000, u')');
  common::TDateTime utc = 0;
  const common::CatalogId* why = nullptr;
  EXPECT_TRUE(ReadRfc5322DateTime(deep, utc, why)) << utf8(why->Text());
  // Taking off one closing parenthesis leaves the depth at 1 when the text ends, so the outermost
  // comment is unclosed.
  deep.pop_back();
  EXPECT_FALSE(ReadRfc5322DateTime(deep, utc, why));
  EXPECT_EQ(why, &strict_reason::kComment);
}

// 10:00 at -0500 is 15:00 UTC, and nine hours more give midnight, so the date moves on to 13
// January as well.
TEST(ConvertStrictMailDateTest, MovesToLocalTimeWithTheOffsetInForceNow) {
  const platform::FixedTimeZone tokyo = platform::FixedTimeZone::AtOffset(9 * 60);
  EXPECT_EQ(seconds(ConvertStrictMailDate(u"Wed, 12 Jan 2011 10:00:00 -0500", tokyo)),
            seconds(utcOf(2011, 1, 13, 0, 0, 0)));
  // EST is five hours behind UTC here, not eleven ahead as in the lenient reading's table.
  EXPECT_EQ(seconds(ConvertStrictMailDate(u"Wed, 12 Jan 2011 10:00:00 EST", tokyo)),
            seconds(utcOf(2011, 1, 13, 0, 0, 0)));
}

TEST(ConvertStrictMailDateTest, FailureQuotesTheTextAndGivesTheReason) {
  const platform::FixedTimeZone utc = platform::FixedTimeZone::AtOffset(0);
  // The leading blank stays inside the quotes although the reader skips it. JST is neither a
  // listed zone name nor a single letter, hence the zone reason.
  EXPECT_EQ(testing::FailureOf<common::EConvertError>(
                [&] { ConvertStrictMailDate(u" Wed, 12 Jan 2011 10:00:00 JST", utc); }),
            u"\" Wed, 12 Jan 2011 10:00:00 JST\"はRFC 5322形式の日時ではありません: タイムゾーンが "
            u"+hhmm, -hhmm, UT, GMT, EST, EDT, CST, CDT, MST, MDT, PST, PDT, 軍用の 1 文字のいずれでも"
            u"ありません");
  // 5,000 opening parentheses make a comment that never closes. The quoted part is cut after 1,000
  // of them, while the reason still follows in full.
  const std::u16string huge(5000, u'(');
  EXPECT_EQ(testing::FailureOf<common::EConvertError>([&] { ConvertStrictMailDate(huge, utc); }),
            u"\"" + huge.substr(0, 1000) +
                u" (…)\"はRFC 5322形式の日時ではありません: コメントが閉じていないか、US-ASCII "
                u"以外の文字を含んでいます");
  // The text itself is valid, so the zone alone causes the failure. Its exception reaches the
  // caller unchanged, whereas ConvertMailDate would turn to the locale for the same zone.
  const platform::FixedTimeZone broken({platform::TimeZoneStatus::Invalid, 0, 0, 0});
  EXPECT_EQ(testing::FailureOf<common::EQmFailedToRetreiveTimeZoneInfo>(
                [&] { ConvertStrictMailDate(u"12 Jan 2011 10:00:00 +0000", broken); }),
            u"Failed attempting to retrieve time zone information.");
}

}  // namespace
}  // namespace quillmark::maildate
