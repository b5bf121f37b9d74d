/*
 * Handles letter case through ICU: full folding for comparison, where ß equals ss, and one-to-one
 * mapping for upper-casing, where ß stays.
 */
#include "platform/case_fold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace quillmark::platform {
namespace detail {

bool sameTextIgnoringCaseBySystem(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  // Full case folding with the default (not the Turkic) mappings.
  const int32_t order =
      u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                       static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
  // An ICU error counts as "not equal".
  return U_SUCCESS(status) && order == 0;
}

}  // namespace detail

std::u16string UpperCase(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) {
    if (c < 0x80) {
      if (c >= u'a' && c <= u'z') c -= 32;
    } else if (c < 0xD800 || c > 0xDFFF) {
      // Surrogates never get here, so letters beyond U+FFFF keep their case.
      const UChar32 upper = u_toupper(c);
      if (upper <= 0xFFFF) c = static_cast<char16_t>(upper);
    }
  }
  return result;
}

}  // namespace quillmark::platform
