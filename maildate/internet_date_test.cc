/*
 * Pins down what the lenient mail date parser accepts, refuses and leaves behind, and how the
 * weekday and month tables behind it match. Tables of texts are run through ParseInternetDate,
 * which rewrites its text argument in place, so every row is copied into a fresh string first.
 * Expected moments are built with the same encoding functions the parser's date type uses, and no
 * zone is ever applied to them.
 */
#include "maildate/internet_date.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text_convert.h"

namespace quillmark::maildate {
namespace {

// A moment is a day count plus a fraction of a day, so 10:00 adds 10/24 to the date's value. An
// hour left out means midnight, which is also what the parser gives when it finds no time.
double at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return common::EncodeDate(year, month, day) + common::EncodeTime(hour, minute, second, 0);
}

std::string utf8(std::u16string_view text) { return common::TextToUtf8(text); }

TEST(ParseInternetDateTest, ReadsDateAndTimeAsWrittenAndLeavesTheZone) {
  struct Case {
    const char16_t* text;
    double expected;
    // What the text argument must hold after the call: the remainder without leading blanks, or
    // nothing.
    const char16_t* rest;
  };
  // Some rows need tracing. In "(CAMT)" the marker AM is found inside the comment, so the rest is
  // cut to "12:00:00 +0000 (C" and hour 12 becomes 0. Year 111 has three digits and gains 1900,
  // giving 2011, while 67547 has five and only wraps: 67547 - 65536 = 2011. In "10:00:00 11 +0900"
  // the remainder lies in the parser's rearranged buffer, not in the caller's text, so that row
  // covers the copying back.
  const Case cases[] = {
      {u"Wed, 12 Jan 2011 10:00:00 +0900", at(2011, 1, 12, 10), u"+0900"},
      {u"Wed,12 Jan 2011 10:00:00 +0900", at(2011, 1, 12, 10), u"+0900"},
      {u" \tWed, 12 Jan 2011 10:00:00   +0900 \r\n", at(2011, 1, 12, 10), u"+0900"},
      {u"12 Jan 2011 10:00:00 +0900 (JST)", at(2011, 1, 12, 10), u"+0900 (JST)"},
      {u"wed, 12 jan 2011 10:00:00 GMT", at(2011, 1, 12, 10), u"GMT"},
      {u"Monday, 12 Jan 2011 10:00", at(2011, 1, 12, 10), u""},
      {u"Sunny 12 Jan 2011", at(2011, 1, 12), u""},  // any word starting with a weekday
      {u"Sat, 1 Jan 2011 9:05:07 +0900", at(2011, 1, 1, 9, 5, 7), u"+0900"},
      {u"12 Jan 2011", at(2011, 1, 12), u""},
      {u"xx Jan 2011", at(2011, 1, 1), u""},  // a day that is no number is day 1
      // Month first; time before the year.
      {u"Jan 12 2011 10:00:00", at(2011, 1, 12, 10), u""},
      {u"Wed Jan 12 10:00:00 2011", at(2011, 1, 12, 10), u""},
      {u"Wed Jan 12 10:00:00 11 +0900", at(2011, 1, 12, 10), u"+0900"},
      // Dashes between the date fields, not after the year.
      {u"12-Jan-2011 10:00", at(2011, 1, 12, 10), u""},
      {u"Jan-12-2011 10:00 -0500", at(2011, 1, 12, 10), u"-0500"},
      // The year window goes by the length of the year field.
      {u"12 Jan 11", at(2011, 1, 12), u""},
      {u"12 Jan 49", at(2049, 1, 12), u""},
      {u"12 Jan 50", at(1950, 1, 12), u""},
      {u"12 Jan 99", at(1999, 1, 12), u""},
      {u"12 Jan 111", at(2011, 1, 12), u""},
      {u"12 Jan 5", at(5, 1, 12), u""},
      {u"12 Jan 02011", at(2011, 1, 12), u""},
      // Numbers are kept modulo 65536.
      {u"65548 Jan 2011", at(2011, 1, 12), u""},
      {u"12 Jan 67547", at(2011, 1, 12), u""},
      {u"12 Jan 2011 65546:00", at(2011, 1, 12, 10), u""},
      // AM and PM anywhere cut the text, zone included.
      {u"12 Jan 2011 10:00:00 PM +0900", at(2011, 1, 12, 22), u""},
      {u"12 Jan 2011 12:30 AM", at(2011, 1, 12, 0, 30), u""},
      {u"12 Jan 2011 12:30 PM", at(2011, 1, 12, 12, 30), u""},
      {u"12 Jan 2011 13:00 PM", at(2011, 1, 12, 13), u""},  // only hours below 12 move
      {u"12 Jan 2011 12:00:00 +0000 (CAMT)", at(2011, 1, 12, 0), u"+0000 (C"},
      {u"12 Jan 2011 10:00:00 am", at(2011, 1, 12, 10), u"am"},  // case-sensitive
      // A dot anywhere selects the dot as time separator.
      {u"12 Jan 2011 10.30.00", at(2011, 1, 12, 10, 30), u""},
      {u"12 Jan 2011 10:00:00 +0900 (Tokyo St. Time)", at(2011, 1, 12), u"+0900 (Tokyo St. Time)"},
      {u"12 f\u00e9v 2011", at(2011, 2, 12), u""},
      {u"12 MRZ 2011", at(2011, 3, 12), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.text));
    std::u16string text = c.text;
    common::TDateTime dateTime = -1;
    EXPECT_TRUE(ParseInternetDate(text, dateTime));
    // The tolerance is in days: 1e-9 is under 0.1 ms, far below the one second (about 1.2e-5) that
    // a misread field would shift.
    EXPECT_NEAR(dateTime, c.expected, 1e-9);
    EXPECT_EQ(utf8(text), utf8(c.rest));
  }
}

TEST(ParseInternetDateTest, FailsWithZeroDateTime) {
  const char16_t* const cases[] = {
      u"",
      u"   ",
      u"Mon,",
      u"2011-01-12 10:00:00",  // numeric month
      u"12 Jan",
      u"31 Feb 2011",
      u"29 Feb 1900",
      u"12 Jan 0",
      u"12 Jan 10000",
      u"12 Jan 2011 24:00:00",
      u"12 Jan 2011 10:60",
      u"12 Jan 2011 10:00:60",
      u"Wed Jan 12 10:00:00 JST 2011",
      u"12 Jan -1 10:00",  // -1 is 65535: a time, and "10:00" is no year
      u"12 January 2011",
      u"12 FEV 2011",
  };
  for (const char16_t* c : cases) {
    SCOPED_TRACE(utf8(c));
    std::u16string text = c;
    // Starts at a value other than 0, so the check below shows that the parser itself wrote the
    // zero.
    common::TDateTime dateTime = -1;
    EXPECT_FALSE(ParseInternetDate(text, dateTime));
    // "24:00:00" fails only after the date has been encoded, so the zero there depends on the
    // reset that follows a failed parse.
    EXPECT_EQ(dateTime, 0);
  }
}

TEST(NameTablesTest, MatchWholeNamesIgnoringCaseButNotAccents) {
  struct Case {
    const char16_t* name;
    int month;
  };
  const Case months[] = {
      {u"jan", 1},       {u"F\u00c9V", 2},  {u"f\u00e9vr", 2}, {u"FEV", 0},  {u"a\u00fbT", 0},
      {u"ao\u00fbt", 8}, {u"d\u00c9c", 12}, {u"JUNE", 6},      {u"july", 7}, {u"Sept", 9},
      {u"OKT", 10},      {u"mzo", 3},       {u"AB", 4},        {u"maj", 5},  {u"avg", 9},
      {u"January", 0},   {u" JAN", 0},      {u"", 0},
  };
  for (const Case& c : months) {
    SCOPED_TRACE(utf8(c.name));
    EXPECT_EQ(MonthFromName(c.name), c.month);
  }
  EXPECT_EQ(WeekdayFromName(u"sun"), 1);
  EXPECT_EQ(WeekdayFromName(u"SAT"), 7);
#ifdef _WIN32
  // Windows' letter case has no long s; ICU's case folding turns it into s.
  EXPECT_EQ(MonthFromName(u"\u017fep"), 0);
  EXPECT_EQ(WeekdayFromName(u"\u017fun"), 0);
#else
  EXPECT_EQ(MonthFromName(u"\u017fep"), 9);
  EXPECT_EQ(WeekdayFromName(u"\u017fun"), 1);
#endif
  // Whole names only: the parser accepts "Sunny" because it passes just the first three letters.
  EXPECT_EQ(WeekdayFromName(u"Sunday"), 0);
  EXPECT_EQ(WeekdayFromName(u""), 0);
}

}  // namespace
}  // namespace quillmark::maildate
