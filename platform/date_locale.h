// Reading date texts by the conventions of a locale: its short date form with an optional time
// of day, then the short date alone, then a plain decimal number of days.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::platform {

class DateLocale {
 public:
  virtual ~DateLocale() = default;
  // The local date-time (a TDateTime: days since 30 December 1899) the text stands for,
  // or nothing when the text is none of the accepted forms.
  virtual std::optional<double> DateFromText(std::u16string_view text) const = 0;
};

// The locale named by the first non-empty of LC_ALL, LC_TIME and LANG, as an ICU locale id
// ("ja_JP.UTF-8" gives "ja_JP"; "C", "POSIX" and nothing give "en_US_POSIX").
std::string UserLocaleId();

// Locale facts from ICU's data for the given locale id ("ja_JP", "de_DE", ...).
std::unique_ptr<DateLocale> MakeIcuDateLocale(const std::string& localeId);

// The user's locale, created on first use and read-only afterwards.
const DateLocale& UserDateLocale();

}  // namespace quillmark::platform
