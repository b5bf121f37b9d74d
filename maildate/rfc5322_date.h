// The strict reading of a Date text: an RFC 5322 date-time (section 3.3) with the obsolete forms
// the RFC still asks readers to accept (section 4.3), and nothing else. Where the lenient
// Internet-message parser guesses (its own zone table, a zone it does not know taken as UTC, a
// time of day lost to a second blank or to "PM"), this reading refuses and says why, so that a
// run under it never stamps a guess.
//
// Accepted: an optional weekday that agrees with the date and is followed by a comma; a one- or
// two-digit day; the English month abbreviations; years of two digits (00-49 are 2000-2049,
// 50-99 are 1950-1999), three digits (1900 added) or four and more (1900 at the earliest); hh:mm
// with optional :ss (a leap second :60 is the next second); a zone that is +hhmm or -hhmm (minutes
// below 60) or one of UT, GMT, EST, EDT, CST, CDT, MST, MDT, PST, PDT with the RFC's offsets;
// military letters and -0000 are UTC. Blanks, tabs, line breaks followed by a blank, and
// comments in parentheses (nested, with backslash quoting) may stand around every token, as the
// obsolete syntax allows; names are read in any letter case. Everything is US-ASCII.
#pragma once

#include <string>
#include <string_view>

#include "common/date_time.h"
#include "platform/time_zone.h"

namespace quillmark::maildate {

// Reads text as an RFC 5322 date-time. True with the moment it names in UTC; false with the
// reason it is none (a text that lives as long as the program).
bool ReadRfc5322DateTime(std::u16string_view text, common::TDateTime& utc,
                         std::u16string_view& reason);

// The local date-time of an RFC 5322 date-time, moved to the local zone with the offset in force
// now, as the lenient reading does. Throws EConvertError '"text" is not an RFC 5322 date-time:
// reason' for anything else (the text quoted as QuotedDateText quotes it), and
// EQmFailedToRetreiveTimeZoneInfo when the local zone cannot be read.
common::TDateTime ConvertStrictMailDate(std::u16string_view text, const platform::TimeZone& zone);

}  // namespace quillmark::maildate
