/*
 * Checks how date texts are read under five locale ids, and how the environment picks the user's
 * locale id. The reading tests are tables handed to one helper, which builds the locale once and
 * compares its reading of each text with a calendar date, a day count or no reading at all. The
 * last test changes the process's environment variables through a guard object, which puts them
 * back before the next case runs.
 */
#include "platform/date_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/locale_reading_printer.h"

namespace quillmark::platform {
namespace {

using Reading = LocaleDateReading;

// An expected nullopt means that the text fits neither the date's shape nor a plain number in that
// locale.
struct Case {
  const char16_t* text;
  std::optional<LocaleDateReading> expected;
};

void expectReadings(const char* localeId, std::initializer_list<Case> cases) {
  const std::unique_ptr<DateLocale> locale = MakeDateLocale(localeId);
  for (const Case& c : cases) {
    // The trace names the locale and the case's position in its table, counted from 0, since a
    // failed EXPECT does not stop the loop.
    SCOPED_TRACE(std::string(localeId) + " " + std::to_string(&c - cases.begin()));
    EXPECT_EQ(locale->DateFromText(c.text), c.expected);
  }
}

// Only the shapes are the locale's business: a date that does not exist (2011/02/29, month 13,
// 24:00) is still read as written, and a number as large as it is.
TEST(DateLocaleTest, JapaneseYearMonthDay) {
  // In "2011/01/1210:00" the day takes at most two digits and must not be followed by another, so
  // the missing blank rejects the text. A marker adds 12 to hours below 12 for 午後 (10 gives 22)
  // and turns 12 into 0 for 午前, but hour 13 with a marker is refused.
  expectReadings("ja_JP", {
                              {u"2011/01/12 10:00:00", Reading::calendarDate(2011, 1, 12, 10)},
                              {u"  2011/1/12   10:00  ", Reading::calendarDate(2011, 1, 12, 10)},
                              {u"2011/01/12", Reading::calendarDate(2011, 1, 12)},
                              {u"11/01/12", Reading::calendarDate(2011, 1, 12)},  // two-digit year
                              {u"2011/01/12 10:00:00 午後", Reading::calendarDate(2011, 1, 12, 22)},
                              {u"2011/01/12 12:30 午前", Reading::calendarDate(2011, 1, 12, 0, 30)},
                              {u"2011/01/12 10:00 pm", Reading::calendarDate(2011, 1, 12, 22)},
                              {u"2011/01/1210:00", std::nullopt},
                              {u"2011/13/12", Reading::calendarDate(2011, 13, 12)},
                              {u"2011/02/29", Reading::calendarDate(2011, 2, 29)},
                              {u"2011/01/12 24:00", Reading::calendarDate(2011, 1, 12, 24)},
                              {u"2011/01/12 10:60", Reading::calendarDate(2011, 1, 12, 10, 60)},
                              {u"2011/01/12 13:00 PM", std::nullopt},
                              {u"2011/01/12 10", std::nullopt},
                              {u"2011-01-12", std::nullopt},
                              {u"40555.5", Reading::dayCount(40555.5)},
                              {u"abc", std::nullopt},
                              {u"", std::nullopt},
                          });
}

// A year of one or two digits is moved into 1930..2029, so 29 gives 2029 and 30 gives 1930, while
// the four digits of 0030 stay the year 30. A fifth digit rejects the text.
TEST(DateLocaleTest, AmericanMonthDayYear) {
  expectReadings("en_US", {
                              {u"1/12/2011", Reading::calendarDate(2011, 1, 12)},
                              {u"01/12/2011 10:00 AM", Reading::calendarDate(2011, 1, 12, 10)},
                              {u"1/12/2011 12:00 AM", Reading::calendarDate(2011, 1, 12, 0)},
                              {u"1/12/2011 12:00 PM", Reading::calendarDate(2011, 1, 12, 12)},
                              {u"1/12/29", Reading::calendarDate(2029, 1, 12)},
                              {u"1/12/30", Reading::calendarDate(1930, 1, 12)},
                              {u"1/12/0030", Reading::calendarDate(30, 1, 12)},
                              {u"1/12/0030 06:00", Reading::calendarDate(30, 1, 12, 6)},
                              {u"12/1/2011", Reading::calendarDate(2011, 12, 1)},
                              {u"13/1/2011", Reading::calendarDate(2011, 13, 1)},
                              {u"1/12/20111", std::nullopt},
                              {u"1/12/2011 10:00 XM", std::nullopt},
                              {u"-1.5", Reading::dayCount(-1.5)},
                              {u"+.5", Reading::dayCount(0.5)},
                              {u"1,5", std::nullopt},
                              {u"1.2.3", std::nullopt},
                              {u"-", std::nullopt},
                              {u"3000000", Reading::dayCount(3000000)},  // beyond the year 9999
                          });
}

// "1.25" starts like a date, day 1 and month 25, but has no second separator; as a number it fails
// too, because the decimal separator here is the comma.
TEST(DateLocaleTest, GermanDayMonthYearWithCommaDecimals) {
  expectReadings("de_DE", {
                              {u"12.01.2011", Reading::calendarDate(2011, 1, 12)},
                              {u"12.1.11 10:00", Reading::calendarDate(2011, 1, 12, 10)},
                              {u"1,25", Reading::dayCount(1.25)},
                              {u"1.25", std::nullopt},
                              {u"01/12/2011", std::nullopt},
                          });
}

// The order of the fields is fixed by the locale: 01/13/2011 is day 1 of month 13, not a second
// try as 13 January.
TEST(DateLocaleTest, BritishDayMonthYear) {
  expectReadings("en_GB", {
                              {u"12/01/2011", Reading::calendarDate(2011, 1, 12)},
                              {u"12/01/2011 10:00:00 pm", Reading::calendarDate(2011, 1, 12, 22)},
                              {u"01/13/2011", Reading::calendarDate(2011, 13, 1)},
                          });
}

// The closing "." is part of the date, so a text without it is refused, whereas the blanks after
// the dots may be left out.
TEST(DateLocaleTest, KoreanKeepsTheLiteralAfterTheDay) {
  expectReadings("ko_KR", {
                              {u"11. 1. 12.", Reading::calendarDate(2011, 1, 12)},
                              {u"2011.1.12. 10:00", Reading::calendarDate(2011, 1, 12, 10)},
                              {u"2011. 1. 12", std::nullopt},
                          });
}

// Sets the locale variables for the life of the object and puts the old ones back.
class ScopedLocaleEnv {
 public:
  // A null argument removes the variable, while "" leaves it set but empty; the test needs both
  // states.
  ScopedLocaleEnv(const char* all, const char* time, const char* lang) {
    const char* values[] = {all, time, lang};
    for (int i = 0; i < 3; ++i) {
      // The old value is copied into a string first, because setenv and unsetenv may invalidate
      // the pointer from getenv.
      if (const char* old = std::getenv(kNames[i])) FOld[i] = old;
      if (values[i])
        ::setenv(kNames[i], values[i], 1);
      else
        ::unsetenv(kNames[i]);
    }
  }
  // A copy would restore the variables a second time, when it is destroyed.
  ScopedLocaleEnv(const ScopedLocaleEnv&) = delete;
  ScopedLocaleEnv& operator=(const ScopedLocaleEnv&) = delete;
  // A variable that was unset before is removed again rather than left empty.
  ~ScopedLocaleEnv() {
    for (int i = 0; i < 3; ++i) {
      if (FOld[i])
        ::setenv(kNames[i], FOld[i]->c_str(), 1);
      else
        ::unsetenv(kNames[i]);
    }
  }

 private:
  // The order matches the constructor's parameters and the slots of FOld, which are paired by
  // index.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_TIME", "LANG"};
  std::optional<std::string> FOld[3];
};

// An empty LC_ALL is passed over like a missing one, but "POSIX" there wins over a usable LC_TIME.
// "C", "POSIX" and no setting at all give en_US_POSIX.
TEST(UserLocaleIdTest, FirstNonEmptyOfLcAllLcTimeLangWithoutCodesetOrModifier) {
  struct EnvCase {
    const char* all;
    const char* time;
    const char* lang;
    const char* expected;
  };
  const EnvCase cases[] = {
      {"ja_JP.UTF-8", "de_DE", "en_GB", "ja_JP"},
      {"", "de_DE.ISO-8859-15@euro", "en_GB", "de_DE"},
      {nullptr, "", "en_GB.UTF-8", "en_GB"},
      {nullptr, nullptr, "sr_RS@latin", "sr_RS"},
      {nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
      {"POSIX", "de_DE", nullptr, "en_US_POSIX"},
      {nullptr, nullptr, nullptr, "en_US_POSIX"},
  };
  for (const EnvCase& c : cases) {
    SCOPED_TRACE(c.expected);
    // Must outlive the call below, which has to look at the environment afresh for each case.
    ScopedLocaleEnv env(c.all, c.time, c.lang);
    EXPECT_EQ(UserLocaleId(), c.expected);
  }
}

}  // namespace
}  // namespace quillmark::platform
