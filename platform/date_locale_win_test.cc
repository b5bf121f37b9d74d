// Windows' locale facts read by the pattern reader: the short date forms of a few locales as
// Windows (here Wine, whose locale data follows Windows') gives them, and the user's locale.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "platform/date_locale.h"
#include "tests/support/locale_reading_printer.h"

namespace quillmark::platform {
namespace {

using Reading = LocaleDateReading;

TEST(WindowsDateLocaleTest, ReadsEachLocalesShortDate) {
  struct Case {
    const char* locale;
    const char16_t* text;
    std::optional<LocaleDateReading> expected;
  };
  const Case cases[] = {
      {"ja_JP", u"2011/01/12 10:00:00", Reading::calendarDate(2011, 1, 12, 10)},
      {"ja-JP", u"2011/01/12 10:00 午後", Reading::calendarDate(2011, 1, 12, 22)},
      {"ja-JP", u"2011-01-12", std::nullopt},
      {"en-US", u"1/12/2011 10:00 PM", Reading::calendarDate(2011, 1, 12, 22)},
      {"en-US", u"40555.5", Reading::dayCount(40555.5)},
      {"de-DE", u"12.01.2011", Reading::calendarDate(2011, 1, 12)},
      {"de-DE", u"1,25", Reading::dayCount(1.25)},
      {"de-DE", u"1.25", std::nullopt},
      {"en-GB", u"12/01/2011", Reading::calendarDate(2011, 1, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(MakeDateLocale(c.locale)->DateFromText(c.text), c.expected);
  }
}

TEST(WindowsDateLocaleTest, UserLocaleIsTheSystemsDefault) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  ASSERT_GT(::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 1);
  const std::string id = UserLocaleId();
  EXPECT_EQ(std::wstring(id.begin(), id.end()), name);
  // The user's locale reads its own short date.
  wchar_t pattern[80];
  ASSERT_GT(::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, pattern, 80), 1);
  SYSTEMTIME day = {};
  day.wYear = 2011;
  day.wMonth = 1;
  day.wDay = 12;
  wchar_t text[80];
  ASSERT_GT(
      ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, text, 80, nullptr),
      1);
  const std::u16string shown(text, text + std::char_traits<wchar_t>::length(text));
  EXPECT_EQ(UserDateLocale().DateFromText(shown), Reading::calendarDate(2011, 1, 12))
      << std::string(shown.begin(), shown.end());
}

}  // namespace
}  // namespace quillmark::platform
