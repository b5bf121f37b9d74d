#include "maildate/mail_date.h"

#include <optional>

#include "common/exceptions.h"
#include "maildate/zone_offset.h"

namespace quillmark::maildate {
namespace {

// The moment a locale's reading names, or nothing when it names no day of years 1..9999 (a date
// that does not exist, a time of day past 23:59:59, a count of days beyond the calendar).
std::optional<common::TDateTime> momentOf(const platform::LocaleDateReading& reading) {
  if (reading.Kind == platform::LocaleDateReading::Form::DayCount) {
    common::DateTimeParts parts;
    if (!common::TryDecodeDateTime(reading.Days, parts)) return std::nullopt;
    return reading.Days + 0.0;  // no negative zero
  }
  common::TDateTime date = 0;
  common::TDateTime time = 0;
  if (!common::TryEncodeDate(reading.Year, reading.Month, reading.Day, date) ||
      !common::TryEncodeTime(reading.Hour, reading.Minute, reading.Second, 0, time))
    return std::nullopt;
  // Before 30 December 1899 the time of day counts away from zero, as the date type wants.
  return date < 0 ? date - time : date + time;
}

}  // namespace

std::u16string QuotedDateText(std::u16string_view text) {
  // The longest text a failure quotes whole. No real Date comes near it; a longer one is cut here
  // with a visible mark, so that a run over many hostile files keeps small failure texts.
  constexpr size_t kMaxQuotedLength = 1000;
  if (text.size() <= kMaxQuotedLength) return std::u16string(text);
  size_t cut = kMaxQuotedLength;
  if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;  // no half of a surrogate pair
  return std::u16string(text.substr(0, cut)) + u" (…)";
}

common::TDateTime LocaleDateFromText(const std::u16string& text,
                                     const platform::DateLocale& locale) {
  if (const std::optional<platform::LocaleDateReading> reading = locale.DateFromText(text))
    if (const std::optional<common::TDateTime> moment = momentOf(*reading)) return *moment;
  throw common::EConvertError(u"The text cannot be converted to a date by the locale's rules.");
}

common::TDateTime ConvertMailDate(const std::u16string& text, const platform::TimeZone& zone,
                                  const platform::DateLocale& locale) {
  if (text.empty() || text == u"0") return 0;

  // A moment on or before 31 December 1899 00:00 is not taken (0 is the unparsed text). Every
  // failure here, an unreadable local zone included, just moves on to the locale's reading.
  try {
    const common::TDateTime local = InternetDateToLocal(text, zone);
    if (local > 1.0) return local;
  } catch (...) {
  }

  // Whatever goes wrong in the locale's reading becomes the one message, with the text untrimmed.
  try {
    return LocaleDateFromText(text, locale);
  } catch (...) {
  }
  throw common::EConvertError(
      common::UserText(common::N_(u"\"%1\"は日付または時刻ではありません。"),
                       {common::UserText::Outside(QuotedDateText(text))}));
}

}  // namespace quillmark::maildate
