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
#include "common/user_text.h"
#include "platform/time_zone.h"

namespace quillmark::maildate {

// Why a text is no RFC 5322 date-time: the words of the failure text, which the error log shows
// as written and the console in the user's language.
namespace strict_reason {
inline constexpr common::CatalogId kEmpty =
    common::N_(u"テキストが空です");
inline constexpr common::CatalogId kStart =
    common::N_(u"日または曜日 (Mon, Tue, ... Sun) で始まっていません");
inline constexpr common::CatalogId kComma =
    common::N_(u"曜日の後にカンマがありません");
inline constexpr common::CatalogId kDay =
    common::N_(u"日が 1 桁または 2 桁の数字ではありません");
inline constexpr common::CatalogId kMonth =
    common::N_(u"月が Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec のいずれでもありません");
inline constexpr common::CatalogId kYear =
    common::N_(u"年が 2 桁以上の数字ではありません");
inline constexpr common::CatalogId kTime =
    common::N_(u"時刻が hh:mm または hh:mm:ss の形式ではありません");
inline constexpr common::CatalogId kNoZone =
    common::N_(u"タイムゾーンがありません");
inline constexpr common::CatalogId kZone =
    common::N_(u"タイムゾーンが +hhmm, -hhmm, UT, GMT, EST, EDT, CST, CDT, MST, MDT, PST, PDT, 軍用の 1 文字のいずれでもありません");
inline constexpr common::CatalogId kZoneBlank =
    common::N_(u"数値のタイムゾーンの前に空白がありません");
inline constexpr common::CatalogId kTrailing =
    common::N_(u"タイムゾーンの後にコメント以外のものが続いています");
inline constexpr common::CatalogId kComment =
    common::N_(u"コメントが閉じていないか、US-ASCII 以外の文字を含んでいます");
inline constexpr common::CatalogId kEarlyYear =
    common::N_(u"年が 1900 年より前です");
inline constexpr common::CatalogId kLateYear =
    common::N_(u"年が 9999 年より後です");
inline constexpr common::CatalogId kNoSuchDay =
    common::N_(u"その月にその日はありません");
inline constexpr common::CatalogId kWeekday =
    common::N_(u"曜日がその日付の曜日と一致しません");
inline constexpr common::CatalogId kTimeRange =
    common::N_(u"時刻が 23:59:60 を過ぎています");
inline constexpr common::CatalogId kZoneMinutes =
    common::N_(u"タイムゾーンの分が 60 以上です");
}  // namespace strict_reason

// Reads text as an RFC 5322 date-time. True with the moment it names in UTC; false with the
// reason it is none (one of strict_reason).
bool ReadRfc5322DateTime(std::u16string_view text, common::TDateTime& utc,
                         const common::CatalogId*& reason);

// The local date-time of an RFC 5322 date-time, moved to the local zone with the offset in force
// now, as the lenient reading does. Throws EConvertError '"text"はRFC 5322形式の日時ではありません:
// reason' for anything else (the text quoted as QuotedDateText quotes it), and
// EQmFailedToRetreiveTimeZoneInfo when the local zone cannot be read.
common::TDateTime ConvertStrictMailDate(std::u16string_view text, const platform::TimeZone& zone);

}  // namespace quillmark::maildate
