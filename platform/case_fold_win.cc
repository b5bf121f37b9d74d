// Case-insensitive comparison and upper-casing by the user's default locale, as Windows does it.
#include <windows.h>

#include "platform/case_fold.h"
#include "platform/win_text.h"

namespace quillmark::platform {
namespace detail {

bool sameTextIgnoringCaseBySystem(std::u16string_view a, std::u16string_view b) {
  const std::wstring wa = WideFromText(a);
  const std::wstring wb = WideFromText(b);
  // CompareStringW returns 0 on failure, which differs from CSTR_EQUAL, so an error counts as "not
  // equal".
  return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(),
                          static_cast<int>(wa.size()), wb.data(),
                          static_cast<int>(wb.size())) == CSTR_EQUAL;
}

}  // namespace detail

std::u16string UpperCase(std::u16string_view text) {
  // LCMapStringW rejects a source length of 0, so the empty text is answered before the call.
  if (text.empty()) return {};
  const std::wstring wide = WideFromText(text);
  // Upper-casing here maps unit for unit, so the result needs exactly the source's length.
  std::wstring upper(wide.size(), L'\0');
  const int written =
      ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, wide.data(),
                     static_cast<int>(wide.size()), upper.data(), static_cast<int>(upper.size()));
  // A failed call returns 0, and the caller then gets the text back unchanged.
  if (written != static_cast<int>(upper.size())) return std::u16string(text);
  return TextFromWide(upper);
}

}  // namespace quillmark::platform
