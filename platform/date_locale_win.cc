// The user's locale on Windows: its short date pattern, decimal separator and AM/PM markers from
// the locale settings (GetLocaleInfoEx, the user's own overrides included), read by the pattern
// reader. The OLE Automation reading (VarDateFromStr) is not used: it accepts many more
// spellings, differs between Windows versions, and Wine's is a rewrite of its own; this way a
// date text reads the same on Windows, under Wine and on Linux.
#include <windows.h>

#include "platform/date_locale.h"
#include "platform/win_text.h"

namespace quillmark::platform {
namespace {

std::u16string localeFact(const wchar_t* localeName, LCTYPE type) {
  wchar_t buffer[128];
  const int length = ::GetLocaleInfoEx(localeName, type, buffer, 128);
  if (length <= 1) return {};
  return TextFromWide(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
}

std::unique_ptr<DateLocale> makeLocale(const wchar_t* localeName) {
  return MakePatternDateLocale(
      localeFact(localeName, LOCALE_SSHORTDATE), localeFact(localeName, LOCALE_SDECIMAL),
      localeFact(localeName, LOCALE_S1159), localeFact(localeName, LOCALE_S2359));
}

}  // namespace

std::string UserLocaleId() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  const int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  if (length <= 1) return {};
  return PathBytesFromWide(std::wstring_view(name, static_cast<size_t>(length - 1)));
}

std::unique_ptr<DateLocale> MakeDateLocale(const std::string& localeId) {
  std::wstring name = WideFromPathBytes(localeId);
  for (wchar_t& c : name)
    if (c == L'_') c = L'-';
  return makeLocale(name.c_str());
}

const DateLocale& UserDateLocale() {
  static const std::unique_ptr<DateLocale> locale = makeLocale(LOCALE_NAME_USER_DEFAULT);
  return *locale;
}

}  // namespace quillmark::platform
