#include "maildate/mail_date.h"

#include "common/exceptions.h"
#include "maildate/zone_offset.h"

namespace quillmark::maildate {

common::TDateTime LocaleDateFromText(const std::u16string& text,
                                     const platform::DateLocale& locale) {
  if (const std::optional<double> date = locale.DateFromText(text)) return *date;
  throw common::EConvertError(u"The text cannot be converted to a date by the locale's rules.");
}

common::TDateTime ConvertMailDate(const std::u16string& text, const platform::TimeZone& zone,
                                  const platform::DateLocale& locale) {
  if (text.empty() || text == u"0") return 0;

  // A moment on or before 31 December 1899 00:00 is not taken (0 is the unparsed text). Every
  // failure here, an unreadable local zone included, just moves on to the locale's reading.
  try {
    const common::TDateTime local = detail::internetDateToLocal(text, zone);
    if (local > 1.0) return local;
  } catch (...) {
  }

  // Whatever goes wrong in the locale's reading becomes the one message, with the text untrimmed.
  try {
    return LocaleDateFromText(text, locale);
  } catch (...) {
  }
  throw common::EConvertError(u"\"" + text + u"\"は日付または時刻ではありません。");
}

}  // namespace quillmark::maildate
