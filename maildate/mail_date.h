// Mail date conversion: the one way a Date header's text becomes the local date-time that a
// message file is stamped with. The text is read as an Internet-message date first and by the
// user's locale conventions second; a text neither reads is an EConvertError. The zone and the
// locale are always handed in: the programs pass the system's (platform::SystemServices), tests
// fixed ones, and a call that forgets them does not compile.
#pragma once

#include <string>
#include <string_view>

#include "common/date_time.h"
#include "platform/date_locale.h"
#include "platform/time_zone.h"

namespace quillmark::maildate {

// The local date-time a text stands for by the locale's conventions (short date with an optional
// time of day, short date alone, plain number of days); no zone is applied. Throws EConvertError
// when the locale cannot read the text or what it reads is no moment of years 1..9999.
common::TDateTime LocaleDateFromText(const std::u16string& text,
                                     const platform::DateLocale& locale);

// A Date text as failure texts quote it: whole up to 1,000 characters, which no real Date comes
// near; a longer one cut after them and followed by " (…)".
std::u16string QuotedDateText(std::u16string_view text);

// "0" and "" give 0. Otherwise the Internet-message reading when it gives a moment after
// 31 December 1899 00:00, else the locale's reading. Only EConvertError leaves it, with the text
// quoted as received; a text over 1,000 characters is quoted cut after them, with " (…)".
common::TDateTime ConvertMailDate(const std::u16string& text, const platform::TimeZone& zone,
                                  const platform::DateLocale& locale);

}  // namespace quillmark::maildate
