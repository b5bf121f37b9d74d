// The user's locale on Linux: its name from the environment, its facts from ICU's data (the C
// library's locales are often not generated on Linux machines; ICU's data always comes along).
#include "platform/date_locale.h"

#include <unicode/udat.h>
#include <unicode/unum.h>

#include <cstdlib>
#include <iterator>

namespace quillmark::platform {
namespace {

std::u16string toText(const UChar* chars, int32_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length));
}

}  // namespace

std::string UserLocaleId() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  name = name.substr(0, name.find_first_of(".@"));  // "de_DE.UTF-8@euro" is de_DE
  if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
  return name;
}

std::unique_ptr<DateLocale> MakeDateLocale(const std::string& localeId) {
  // What ICU cannot tell stays empty and becomes the POSIX locale's.
  std::u16string pattern;
  std::u16string decimalSeparator;
  std::u16string am;
  std::u16string pm;
  UChar buffer[256];

  UErrorCode status = U_ZERO_ERROR;
  UDateFormat* format =
      udat_open(UDAT_NONE, UDAT_SHORT, localeId.c_str(), nullptr, 0, nullptr, 0, &status);
  if (U_SUCCESS(status) && format) {
    int32_t length = udat_toPattern(format, false, buffer, std::size(buffer), &status);
    if (U_SUCCESS(status)) pattern = toText(buffer, length);
    status = U_ZERO_ERROR;
    length = udat_getSymbols(format, UDAT_AM_PMS, 0, buffer, std::size(buffer), &status);
    if (U_SUCCESS(status) && length > 0) am = toText(buffer, length);
    status = U_ZERO_ERROR;
    length = udat_getSymbols(format, UDAT_AM_PMS, 1, buffer, std::size(buffer), &status);
    if (U_SUCCESS(status) && length > 0) pm = toText(buffer, length);
  }
  if (format) udat_close(format);

  status = U_ZERO_ERROR;
  UNumberFormat* numbers = unum_open(UNUM_DECIMAL, nullptr, 0, localeId.c_str(), nullptr, &status);
  if (U_SUCCESS(status) && numbers) {
    const int32_t length =
        unum_getSymbol(numbers, UNUM_DECIMAL_SEPARATOR_SYMBOL, buffer, std::size(buffer), &status);
    if (U_SUCCESS(status) && length > 0) decimalSeparator = toText(buffer, length);
  }
  if (numbers) unum_close(numbers);

  return MakePatternDateLocale(pattern, std::move(decimalSeparator), std::move(am), std::move(pm));
}

namespace {

// Asks ICU for the user's locale only when a date text first needs it: opening ICU's date
// format takes milliseconds, more than a whole run over a folder of well-formed messages
// spends on their dates.
class UserDateLocaleOnFirstUse final : public DateLocale {
 public:
  std::optional<LocaleDateReading> DateFromText(std::u16string_view text) const override {
    static const std::unique_ptr<DateLocale> locale = MakeDateLocale(UserLocaleId());
    return locale->DateFromText(text);
  }
};

}  // namespace

const DateLocale& UserDateLocale() {
  static const UserDateLocaleOnFirstUse locale;
  return locale;
}

}  // namespace quillmark::platform
