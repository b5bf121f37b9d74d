// The Internet-message date parser: reads the date and time of day of a mail Date text
// ("Wed, 12 Jan 2011 10:00:00 +0900") exactly as written, and hands back what follows the time
// (normally the zone) for the caller to apply. Lenient: day and month in either order, dashes
// between the date fields, two- and three-digit years, the time before the year, AM/PM markers
// and a dot as time separator.
#pragma once

#include <string>
#include <string_view>

#include "common/date_time.h"

namespace quillmark::maildate {

inline constexpr std::u16string_view WeekdayNames[7] = {u"SUN", u"MON", u"TUE", u"WED",
                                                        u"THU", u"FRI", u"SAT"};

// Spellings of month m (1 = January) in column m - 1, searched row by row; an empty cell holds
// none. No spelling stands under two months.
inline constexpr std::u16string_view MonthNameTable[8][12] = {
    {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN", u"JUL", u"AUG", u"SEP", u"OCT", u"NOV",
     u"DEC"},
    {u"", u"", u"", u"", u"", u"JUNE", u"JULY", u"", u"SEPT", u"", u"", u""},
    {u"", u"", u"MRZ", u"", u"MAI", u"", u"", u"", u"", u"OKT", u"", u"DEZ"},
    {u"ENO", u"FBRO", u"MZO", u"AB", u"", u"", u"", u"AGTO", u"SBRE", u"OBRE", u"NBRE", u"DBRE"},
    {u"", u"", u"MRT", u"", u"MEI", u"", u"", u"", u"", u"OKT", u"", u""},
    {u"JANV", u"F\u00C9V", u"MARS", u"AVR", u"MAI", u"JUIN", u"JUIL", u"AO\u00DB", u"SEPT", u"",
     u"", u"D\u00C9C"},
    {u"", u"F\u00C9VR", u"", u"", u"", u"", u"JUI", u"AO\u00DBT", u"", u"", u"", u""},
    {u"", u"", u"", u"", u"MAJ", u"", u"", u"", u"AVG", u"", u"", u""},
};

// 1-based index in WeekdayNames of the name (letter case ignored), 0 when it is none.
int WeekdayFromName(std::u16string_view name);

// The month number of the first cell of MonthNameTable equal to the name (letter case ignored,
// nothing trimmed); 0 for an empty or unknown name.
int MonthFromName(std::u16string_view name);

// Reads text as an Internet-message date. On success dateTime holds the date and time exactly
// as written (no zone applied) and text holds what followed the time, without leading blanks.
// On failure: false, dateTime 0, and text of no use.
bool ParseInternetDate(std::u16string& text, common::TDateTime& dateTime);

namespace detail {
// ParseInternetDate over a view: rest receives what followed the time; it points into text, or
// into buffer when the time stood before the year and the text had to be rearranged.
bool parseInternetDate(std::u16string_view text, common::TDateTime& dateTime,
                       std::u16string_view& rest, std::u16string& buffer);
}  // namespace detail

}  // namespace quillmark::maildate
