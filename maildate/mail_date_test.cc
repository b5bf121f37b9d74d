#include "maildate/mail_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "tests/support/counting_zone.h"

namespace quillmark::maildate {
namespace {

using platform::FixedTimeZone;
using testing::CountingZone;
using Reading = platform::LocaleDateReading;
using platform::TimeZoneInformation;
using platform::TimeZoneStatus;

// Day 0 is 30 December 1899, so 40555 whole days reach 12 January 2011 and 10/24 adds the ten
// hours.
constexpr double kTenOClock = 40555 + 10.0 / 24;  // 12 January 2011 10:00

std::string utf8(std::u16string_view text) { return common::TextToUtf8(text); }

// Answers a fixed reading (or none) and remembers what it was asked.
class FakeLocale : public platform::DateLocale {
 public:
  explicit FakeLocale(std::optional<Reading> answer) : FAnswer(answer) {}
  std::optional<Reading> DateFromText(std::u16string_view text) const override {
    ++FCalls;
    FLastText = text;
    return FAnswer;
  }
  int Calls() const { return FCalls; }
  const std::u16string& LastText() const { return FLastText; }

 private:
  std::optional<Reading> FAnswer;
  // The interface's method is const, so what it records has to be mutable.
  mutable int FCalls = 0;
  // An owned copy, because the view handed in may end before the test looks at it.
  mutable std::u16string FLastText;
};

// Throws something other than EConvertError, to show that a foreign exception is turned into the
// usual conversion failure.
class ThrowingLocale : public platform::DateLocale {
 public:
  std::optional<Reading> DateFromText(std::u16string_view) const override {
    throw std::runtime_error("locale service broke");
  }
};

// A zone that fails by exception, where FixedTimeZone with an Invalid status fails by its return
// value.
class ThrowingZone : public platform::TimeZone {
 public:
  TimeZoneInformation GetTimeZoneInformation() const override {
    throw std::runtime_error("zone service broke");
  }
};

// The failure message for a text that is no date: the text quoted whole up to 1,000 characters,
// cut after them with a mark (after 999 when the 1,000th begins a surrogate pair).
std::u16string notADateMessage(const std::u16string& text) {
  std::u16string quoted = text;
  if (text.size() > 1000) {
    // Sizes count UTF-16 units, and index 999 is the 1,000th. Only the first half of a pair is
    // looked for, so a lone high surrogate there is dropped as well; the run of \xD800 in the last
    // test relies on that.
    const bool pairAtCut = text[999] >= 0xD800 && text[999] <= 0xDBFF;
    quoted = text.substr(0, pairAtCut ? 999 : 1000) + u" (…)";
  }
  return u"\"" + quoted + u"\"は日付または時刻ではありません。";
}

// The EConvertError message ConvertMailDate throws, or nothing when it returns.
std::optional<std::u16string> failureOf(const std::u16string& text, const platform::TimeZone& zone,
                                        const platform::DateLocale& locale) {
  // Only EConvertError is caught. An exception of another type passes through and fails the
  // calling test, which holds ConvertMailDate to its promise that nothing else leaves it.
  try {
    ConvertMailDate(text, zone, locale);
  } catch (const common::EConvertError& e) {
    return e.Message();
  }
  return std::nullopt;
}

// The locale answers 5.0, so a result of 0 can only come from the shortcut.
TEST(ConvertMailDateTest, ZeroAndEmptyTextTakeTheShortcut) {
  const CountingZone zone({TimeZoneStatus::Unknown, -540, 0, 0});
  const FakeLocale locale(Reading::dayCount(5.0));
  EXPECT_EQ(ConvertMailDate(u"0", zone, locale), 0);
  EXPECT_EQ(ConvertMailDate(u"", zone, locale), 0);
  // Neither the zone nor the locale may be asked for these two texts.
  EXPECT_EQ(zone.Calls() + locale.Calls(), 0);
  // Only the exact texts.
  EXPECT_EQ(ConvertMailDate(u" 0", zone, locale), 5.0);
  // A blank or a second zero is enough to miss the shortcut, and the locale's 5.0 comes back.
  EXPECT_EQ(ConvertMailDate(u"00", zone, locale), 5.0);
  EXPECT_EQ(locale.Calls(), 2);
}

// The text's +0900 and the local +9 hours cancel out, so the expected values are simply the
// written clock times. The limit is 1.0, which is 31 December 1899 00:00: one second later is 1 +
// 1/86400 and is kept, while 1.0 itself goes to the locale.
TEST(ConvertMailDateTest, TakesTheInternetReadingOnlyAfterTheLastDayOf1899) {
  const FixedTimeZone utcPlus9 = FixedTimeZone::AtOffset(540);
  struct Case {
    const char16_t* text;
    double expected;
    bool byLocale;
  };
  const Case cases[] = {
      {u"Wed, 12 Jan 2011 10:00:00 +0900", kTenOClock, false},
      {u"31 Dec 1899 00:00:01 +0900", 1 + 1.0 / 86400, false},
      {u"31 Dec 1899 00:00:00 +0900", -7.0, true},  // exactly 1.0
      {u"30 Dec 1899 10:00:00 +0900", -7.0, true},  // 0.416666...
      {u"2011/01/12 10:00:00", -7.0, true},         // no Internet date at all
  };
  for (const Case& c : cases) {
    // A new fake for each case, so that its call count is 0 or 1. Its answer of -7 lies below the
    // limit and matches no Internet reading in the table.
    SCOPED_TRACE(utf8(c.text));
    // A locale reading below the threshold is returned too.
    const FakeLocale locale(Reading::dayCount(-7.0));
    // The tolerance of 1e-9 day is about 0.09 milliseconds: wide enough for floating-point
    // division, far too narrow to hide a wrong second.
    EXPECT_NEAR(ConvertMailDate(c.text, utcPlus9, locale), c.expected, 1e-9);
    EXPECT_EQ(locale.Calls(), c.byLocale ? 1 : 0);
    if (c.byLocale) {
      // The locale must receive the text as it came, not a part left over from the Internet
      // reading.
      EXPECT_EQ(locale.LastText(), c.text);
    }
  }
}

// The text is a good Internet date, so only the zone can stop that reading. The zone fails in
// three ways: an Invalid status, a status number cast from 9, and an exception. Each must lead to
// the locale's 123.0 and not to an error about the zone.
TEST(ConvertMailDateTest, UnreadableLocalZoneFallsThroughToTheLocale) {
  const FixedTimeZone invalid({TimeZoneStatus::Invalid, 0, 0, 0});
  const FixedTimeZone unknownStatus({static_cast<TimeZoneStatus>(9), 0, 0, 0});
  const ThrowingZone throwing;
  for (const platform::TimeZone* zone :
       std::initializer_list<const platform::TimeZone*>{&invalid, &unknownStatus, &throwing}) {
    const FakeLocale locale(Reading::dayCount(123.0));
    EXPECT_EQ(ConvertMailDate(u"Wed, 12 Jan 2011 10:00:00 +0900", *zone, locale), 123.0);
    EXPECT_EQ(locale.Calls(), 1);
  }
  // A real Japanese locale cannot read the English form either, so both readings fail. The message
  // then speaks of the text and says nothing of the zone.
  const auto japanese = platform::MakeDateLocale("ja_JP");
  EXPECT_EQ(failureOf(u"Wed, 12 Jan 2011 10:00:00 +0900", invalid, *japanese),
            notADateMessage(u"Wed, 12 Jan 2011 10:00:00 +0900"));
}

// Blanks around the text must survive into the message. A locale that returns nothing and one that
// throws have to be indistinguishable to the caller.
TEST(ConvertMailDateTest, LocaleFailureBecomesOneMessageWithTheTextUntrimmed) {
  const FixedTimeZone utcPlus9 = FixedTimeZone::AtOffset(540);
  const FakeLocale none(std::nullopt);
  const ThrowingLocale throwing;
  EXPECT_EQ(failureOf(u"abc", utcPlus9, none), u"\"abc\"は日付または時刻ではありません。");
  EXPECT_EQ(failureOf(u" abc ", utcPlus9, none), u"\" abc \"は日付または時刻ではありません。");
  EXPECT_EQ(failureOf(u"abc", utcPlus9, throwing), notADateMessage(u"abc"));
  // The locale reading raises the error by itself too, without ConvertMailDate around it.
  EXPECT_THROW(LocaleDateFromText(u"abc", none), common::EConvertError);
}

// A text too long to be a Date is quoted up to 1,000 characters, with a mark that it was cut;
// up to that length it is quoted whole. A surrogate pair at the cut is not split.
TEST(ConvertMailDateTest, FailureQuotesAHugeTextCutWithAMark) {
  const FixedTimeZone utcPlus9 = FixedTimeZone::AtOffset(540);
  const FakeLocale none(std::nullopt);
  const std::u16string quote = u"\"";
  const std::u16string notADate = u"\"は日付または時刻ではありません。";
  // Exactly at the limit, so it is quoted whole; the added y in the next case makes 1,001 units
  // and brings the cut and its mark.
  const std::u16string whole(1000, u'x');
  EXPECT_EQ(failureOf(whole, utcPlus9, none), quote + whole + notADate);
  EXPECT_EQ(failureOf(whole + u"y", utcPlus9, none), quote + whole + u" (…)" + notADate);
  // The first 1,000 units are the nine of "Someday, " and 991 times z.
  const std::u16string huge = u"Someday, " + std::u16string(1 << 20, u'z');
  EXPECT_EQ(failureOf(huge, utcPlus9, none), quote + huge.substr(0, 1000) + u" (…)" + notADate);
  // The emoji takes two UTF-16 units, at indexes 999 and 1000. A cut after 1,000 would leave half
  // of it, so the quote stops after 999.
  const std::u16string pairAtCut = std::u16string(999, u'x') + u"\U0001F600" + u"y";
  EXPECT_EQ(failureOf(pairAtCut, utcPlus9, none),
            quote + std::u16string(999, u'x') + u" (…)" + notADate);
}

// The moment LocaleDateFromText gives, or nothing when it throws EConvertError.
std::optional<double> localeMoment(const std::u16string& text, const platform::DateLocale& locale) {
  try {
    return LocaleDateFromText(text, locale);
  } catch (const common::EConvertError&) {
    return std::nullopt;
  }
}

// Before day 0 the whole part counts down but the time of day still grows away from zero: 29
// December 1899 06:00 is -1.25, not -0.75, and 30 December 06:00 is 0.25. The years 1 to 9999
// therefore span the values between -693594 and 2958466, both ends excluded, and a day count
// outside them is refused like an impossible calendar date.
TEST(LocaleDateFromTextTest, TakesOnlyReadingsThatNameAMomentOfYears1To9999) {
  struct Case {
    Reading reading;
    std::optional<double> expected;
  };
  const double lastSecond = 86399.0 / 86400;  // 23:59:59
  const Case cases[] = {
      {Reading::calendarDate(1, 1, 1), -693593},
      {Reading::calendarDate(1, 1, 1, 23, 59, 59), -693593 - lastSecond},  // away from zero
      {Reading::calendarDate(1899, 12, 29, 6), -1.25},
      {Reading::calendarDate(1899, 12, 30, 6), 0.25},
      {Reading::calendarDate(2000, 2, 29), 36585},
      {Reading::calendarDate(9999, 12, 31, 23, 59, 59), 2958465 + lastSecond},
      {Reading::calendarDate(0, 1, 1), std::nullopt},
      {Reading::calendarDate(10000, 1, 1), std::nullopt},
      {Reading::calendarDate(1900, 2, 29), std::nullopt},
      {Reading::calendarDate(2011, 4, 31), std::nullopt},
      {Reading::calendarDate(2011, 0, 12), std::nullopt},
      {Reading::calendarDate(2011, 13, 12), std::nullopt},
      {Reading::calendarDate(2011, 1, 0), std::nullopt},
      {Reading::calendarDate(2011, 1, 12, 24), std::nullopt},
      {Reading::calendarDate(2011, 1, 12, 0, 60), std::nullopt},
      {Reading::calendarDate(2011, 1, 12, 0, 0, 60), std::nullopt},
      {Reading::dayCount(-693593.5), -693593.5},
      {Reading::dayCount(2958465.5), 2958465.5},
      {Reading::dayCount(-693594), std::nullopt},
      {Reading::dayCount(2958466), std::nullopt},
      {Reading::dayCount(2958465.999999999), std::nullopt},  // rounds into 1 January 10000
      {Reading::dayCount(std::nan("")), std::nullopt},
      {Reading::dayCount(HUGE_VAL), std::nullopt},
      {Reading::dayCount(-HUGE_VAL), std::nullopt},
  };
  for (const Case& c : cases) {
    // The readings have no text to show, so the trace gives the row's index in the table.
    SCOPED_TRACE(&c - cases);
    const FakeLocale locale(c.reading);
    const std::optional<double> got = localeMoment(u"text", locale);
    // This must be an ASSERT: with a mere EXPECT, a value where none was expected would go on to
    // dereference an empty c.expected.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-9);
    }
  }
  const FakeLocale minusZero(Reading::dayCount(-0.0));
  // -0.0 compares equal to 0, so only the sign bit can show that the result is a plain zero.
  EXPECT_FALSE(std::signbit(LocaleDateFromText(u"-0", minusZero)));
}

// Runs the real locales, whose field order, separators and decimal sign decide the result:
// 1/12/2011 is 12 January in en_US, while en_GB writes that day 12/01/2011. In en_US a two-digit
// 29 means 2029 and 30 means 1930, but 0030 is the year 30. An afternoon mark adds half a day to
// 10:00, and 12:30 in the morning is 0.5/24.
TEST(LocaleDateFromTextTest, GivesTheMomentsIcuLocalesRead) {
  constexpr double kTen = 10.0 / 24;
  struct Case {
    const char* localeId;
    const char16_t* text;
    std::optional<double> expected;
  };
  // A text that is no date may still be a number of days with the locale's decimal sign: 1,25 is
  // 1.25 in de_DE, whereas en_US refuses 1,5.
  const Case cases[] = {
      {"ja_JP", u"2011/01/12 10:00:00", 40555 + kTen},
      {"ja_JP", u"  2011/1/12   10:00  ", 40555 + kTen},
      {"ja_JP", u"2011/01/12", 40555},
      {"ja_JP", u"11/01/12", 40555},
      {"ja_JP", u"2011/01/12 10:00:00 午後", 40555 + kTen + 0.5},
      {"ja_JP", u"2011/01/12 12:30 午前", 40555 + 0.5 / 24},
      {"ja_JP", u"2011/01/12 10:00 pm", 40555 + kTen + 0.5},
      {"ja_JP", u"2011/01/1210:00", std::nullopt},
      {"ja_JP", u"2011/13/12", std::nullopt},
      {"ja_JP", u"2011/02/29", std::nullopt},
      {"ja_JP", u"2011/01/12 24:00", std::nullopt},
      {"ja_JP", u"2011/01/12 10:60", std::nullopt},
      {"ja_JP", u"2011/01/12 13:00 PM", std::nullopt},
      {"ja_JP", u"2011/01/12 10", std::nullopt},
      {"ja_JP", u"2011-01-12", std::nullopt},
      {"ja_JP", u"40555.5", 40555.5},
      {"ja_JP", u"abc", std::nullopt},
      {"ja_JP", u"", std::nullopt},
      {"en_US", u"1/12/2011", 40555},
      {"en_US", u"01/12/2011 10:00 AM", 40555 + kTen},
      {"en_US", u"1/12/2011 12:00 AM", 40555},
      {"en_US", u"1/12/2011 12:00 PM", 40555.5},
      {"en_US", u"1/12/29", 47130},  // 2029
      {"en_US", u"1/12/30", 10970},  // 1930
      {"en_US", u"1/12/0030", -682990},
      {"en_US", u"1/12/0030 06:00", -682990.25},  // time counts away from zero
      {"en_US", u"12/1/2011", 40878},
      {"en_US", u"13/1/2011", std::nullopt},
      {"en_US", u"1/12/20111", std::nullopt},
      {"en_US", u"1/12/2011 10:00 XM", std::nullopt},
      {"en_US", u"-1.5", -1.5},
      {"en_US", u"+.5", 0.5},
      {"en_US", u"1,5", std::nullopt},
      {"en_US", u"1.2.3", std::nullopt},
      {"en_US", u"-", std::nullopt},
      {"en_US", u"3000000", std::nullopt},  // beyond the year 9999
      {"de_DE", u"12.01.2011", 40555},
      {"de_DE", u"12.1.11 10:00", 40555 + kTen},
      {"de_DE", u"1,25", 1.25},
      {"de_DE", u"1.25", std::nullopt},
      {"de_DE", u"01/12/2011", std::nullopt},
      {"en_GB", u"12/01/2011", 40555},
      {"en_GB", u"12/01/2011 10:00:00 pm", 40555 + kTen + 0.5},
      {"en_GB", u"01/13/2011", std::nullopt},
      {"ko_KR", u"11. 1. 12.", 40555},
      {"ko_KR", u"2011.1.12. 10:00", 40555 + kTen},
      {"ko_KR", u"2011. 1. 12", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.localeId) + " " + utf8(c.text));
    const auto locale = platform::MakeDateLocale(c.localeId);
    const std::optional<double> got = localeMoment(c.text, *locale);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-9);
    }
  }
}

TEST(ConvertMailDateTest, ReadsLocaleDatesWithoutAnyZoneShift) {
  // Daylight time here makes 300 - 60 = 240 minutes behind UTC. If the locale reading were shifted
  // by it, results would be off by a sixth of a day, far beyond the tolerance.
  const FixedTimeZone utcMinus5Daylight({TimeZoneStatus::Daylight, 300, 0, -60});
  struct Case {
    const char* localeId;
    const char16_t* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"ja_JP", u"2011/01/12 10:00:00", kTenOClock},
      {"ja_JP", u" 2011/01/12 ", 40555},
      {"ja_JP", u"12.01.2011", std::nullopt},
      {"en_US", u"1/12/2011", 40555},
      {"en_US", u"1/12/2011 10:00 AM", kTenOClock},
      {"en_US", u"-1.5", -1.5},
      {"en_US", u"abc", std::nullopt},
      {"de_DE", u"12.01.2011", 40555},
      {"de_DE", u"12.01.2011 10:00", kTenOClock},
      {"de_DE", u"0,5", 0.5},
      {"de_DE", u"1/12/2011", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.localeId) + " " + utf8(c.text));
    const auto locale = platform::MakeDateLocale(c.localeId);
    if (c.expected) {
      EXPECT_NEAR(ConvertMailDate(c.text, utcMinus5Daylight, *locale), *c.expected, 1e-9);
    } else {
      // A text written for another locale's conventions must fail and not be guessed at.
      EXPECT_EQ(failureOf(c.text, utcMinus5Daylight, *locale), notADateMessage(c.text));
    }
  }
}

// Sets TZ for the life of the object and puts the old value back.
class ScopedTz {
 public:
  // TZ belongs to the whole process, so no other thread may use the environment or local time
  // while this object lives. The old value is copied into a string because setenv can invalidate
  // the pointer getenv returned.
  explicit ScopedTz(const char* value) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    ::setenv("TZ", value, 1);
    ::tzset();
  }
  // A copy would put the old value back a second time, possibly over a newer setting.
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;
  ~ScopedTz() {
    // An unset TZ differs from an empty one, so a variable that was absent is removed again. The
    // tzset that follows makes the C library take up the restored value.
    if (FOld)
      ::setenv("TZ", FOld->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> FOld;
};

TEST(ConvertMailDateTest, UsesTheProcessZoneByDefault) {
  const auto american = platform::MakeDateLocale("en_US");
  {
    // POSIX counts hours west of UTC as positive, so -9 is nine hours east and 01:00 GMT becomes
    // 10:00.
    ScopedTz tz("JST-9");
    EXPECT_NEAR(
        ConvertMailDate(u"Wed, 12 Jan 2011 01:00:00 GMT", platform::SystemTimeZone(), *american),
        kTenOClock, 1e-9);
  }
  {
    // With no readable zone the Internet reading is given up and en_US cannot read the GMT text.
    // The slash date below still converts, since the locale reading uses no zone.
    ScopedTz tz("Nowhere/Atlantis");
    EXPECT_EQ(failureOf(u"Wed, 12 Jan 2011 01:00:00 GMT", platform::SystemTimeZone(), *american),
              notADateMessage(u"Wed, 12 Jan 2011 01:00:00 GMT"));
    EXPECT_NEAR(ConvertMailDate(u"1/12/2011 10:00", platform::SystemTimeZone(), *american),
                kTenOClock, 1e-9);
  }
}

TEST(ConvertMailDateTest, AnyTextGivesAValueOrTheConvertError) {
  const FixedTimeZone utcPlus9 = FixedTimeZone::AtOffset(540);
  const auto american = platform::MakeDateLocale("en_US");
  // About a million characters, enough for recursion per character or quadratic scanning to show
  // up as a crash or a stall.
  const size_t mega = 1 << 20;
  // The explicit lengths keep the embedded NULs: 32 is 25 characters, the NUL and the six of "
  // +0900". Without a length, the string would end at the NUL.
  const std::u16string texts[] = {
      std::u16string(u"Wed, 12 Jan 2011 10:00:00\0 +0900", 32),
      std::u16string(u"\0", 1),
      u"\xD800\xDC00\xDFFF 12 Jan 2011",
      u"12 \xD800 2011",
      u"Wed, 12 Jan 2011 10:00:00 \xDBFF",
      std::u16string(mega, u'a'),
      std::u16string(mega, u' '),
      std::u16string(mega, u'9'),
      std::u16string(mega, u'-'),
      std::u16string(mega, u'\u00C9'),
      std::u16string(mega, u'\xD800'),
      u"12 " + std::u16string(mega, u'x') + u" 2011",
      u"Jan 12 " + std::u16string(mega, u':') + u" 2011",
      u"Wed, 12 Jan 2011 10:00:00 +0900 (" + std::u16string(mega, u'x') + u")",
      u"Wed, 12 Jan 2011 " + std::u16string(mega, u'.') + u" +0900",
      u"12 Jan 2011 " + std::u16string(mega, u'A') + u"M",
      u"1/12/2011 " + std::u16string(mega, u'1'),
      u"1/12/2011 1:" + std::u16string(mega, u'0'),
      std::u16string(mega, u'1') + u".5",
  };
  for (const std::u16string& text : texts) {
    // Cut to 40 characters so that a failure does not print a megabyte.
    SCOPED_TRACE(utf8(text.substr(0, 40)));
    try {
      const double value = ConvertMailDate(text, utcPlus9, *american);
      // NaN or infinity would be no usable moment, so a returned value has to be finite.
      EXPECT_TRUE(std::isfinite(value));
    } catch (const common::EConvertError& e) {
      EXPECT_EQ(e.Message(), notADateMessage(text));
    }
  }
}

}  // namespace
}  // namespace quillmark::maildate
