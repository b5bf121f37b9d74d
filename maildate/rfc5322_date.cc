#include "maildate/rfc5322_date.h"

#include <array>
#include <cstdint>

#include "common/ascii.h"
#include "common/exceptions.h"
#include "maildate/mail_date.h"
#include "maildate/zone_offset.h"

namespace quillmark::maildate {
namespace {

using View = std::u16string_view;


constexpr std::array<View, 7> kDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
constexpr std::array<View, 12> kMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

struct NamedZone {
  View Name;
  int Minutes;  // east of UTC
};
constexpr NamedZone kNamedZones[] = {
    {u"UT", 0},        {u"GMT", 0},       {u"EST", -5 * 60}, {u"EDT", -4 * 60}, {u"CST", -6 * 60},
    {u"CDT", -5 * 60}, {u"MST", -7 * 60}, {u"MDT", -6 * 60}, {u"PST", -8 * 60}, {u"PDT", -7 * 60},
};

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// 1-based index of name in the list, 0 when it is none of them. Grammar names are matched
// without regard to the case of their (ASCII) letters.
template <size_t N>
int indexOf(const std::array<View, N>& names, View name) {
  for (size_t i = 0; i < N; ++i)
    if (common::SameAsciiTextIgnoringCase(names[i], name)) return static_cast<int>(i) + 1;
  return 0;
}

// A run of digits with its value; values beyond a billion only count as "too big".
struct Digits {
  size_t Count = 0;
  int64_t Value = 0;
};

class Reader {
 public:
  explicit Reader(View text) : FText(text) {}

  bool AtEnd() const { return FAt == FText.size(); }
  bool At(char16_t c) const { return !AtEnd() && FText[FAt] == c; }
  char16_t Peek() const { return AtEnd() ? u'\0' : FText[FAt]; }
  void Skip() { ++FAt; }
  // Whether the white space and comments skipped last ended with white space.
  bool BlankBefore() const { return FBlankBefore; }

  Digits TakeDigits() {
    Digits digits;
    while (!AtEnd() && isDigit(FText[FAt])) {
      if (digits.Value < 1'000'000'000) digits.Value = digits.Value * 10 + (FText[FAt] - u'0');
      ++digits.Count;
      ++FAt;
    }
    return digits;
  }

  View TakeLetters() {
    const size_t start = FAt;
    while (!AtEnd() && isLetter(FText[FAt])) ++FAt;
    return FText.substr(start, FAt - start);
  }

  // Skips folding white space (blanks and tabs, a CR LF only when a blank or tab follows) and
  // comments. False for a comment that is not closed or holds what a comment may not.
  bool SkipSpaceAndComments() {
    FBlankBefore = false;
    for (;;) {
      if (skipFoldingSpace()) {
        FBlankBefore = true;
      } else if (At(u'(')) {
        if (!skipComment()) return false;
        FBlankBefore = false;
      } else {
        return true;
      }
    }
  }

 private:
  bool skipFoldingSpace() {
    const size_t start = FAt;
    for (;;) {
      if (!AtEnd() && isBlank(FText[FAt])) {
        ++FAt;
      } else if (FAt + 2 < FText.size() && FText[FAt] == u'\r' && FText[FAt + 1] == u'\n' &&
                 isBlank(FText[FAt + 2])) {
        FAt += 3;
      } else {
        return FAt != start;
      }
    }
  }

  // Nested comments are counted, not recursed into, so that no depth of nesting can exhaust the
  // stack.
  bool skipComment() {
    size_t depth = 0;
    while (!AtEnd()) {
      const char16_t c = FText[FAt];
      if (c == u'(') {
        ++depth;
        ++FAt;
      } else if (c == u')') {
        ++FAt;
        if (--depth == 0) return true;
      } else if (c == u'\\') {
        // Any US-ASCII character may be quoted, NUL, CR and LF included.
        if (FAt + 1 == FText.size() || FText[FAt + 1] > 0x7F) return false;
        FAt += 2;
      } else if (skipFoldingSpace()) {
      } else if (c == 0 || c == u'\r' || c == u'\n' || c > 0x7F) {
        return false;
      } else {
        ++FAt;
      }
    }
    return false;
  }

  View FText;
  size_t FAt = 0;
  bool FBlankBefore = false;
};

struct Fields {
  int Weekday = 0;  // 1 = Sunday; 0 when none was written
  int Day = 0;
  int Month = 0;
  Digits Year;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int ZoneSign = 1;
  int ZoneHours = 0;
  int ZoneMinutes = 0;
};

// The syntax; on success every field is filled in but none is checked against the calendar.
bool readFields(Reader& in, Fields& f, const common::CatalogId*& why) {
  const auto fail = [&why](const common::CatalogId& reason) {
    why = &reason;
    return false;
  };
  const auto skip = [&] { return in.SkipSpaceAndComments() || fail(strict_reason::kComment); };
  const auto twoDigits = [&](int& value) {
    const Digits digits = in.TakeDigits();
    value = static_cast<int>(digits.Value);
    return digits.Count == 2;
  };

  if (!skip()) return false;
  if (in.AtEnd()) return fail(strict_reason::kEmpty);
  if (isLetter(in.Peek())) {
    f.Weekday = indexOf(kDayNames, in.TakeLetters());
    if (f.Weekday == 0) return fail(strict_reason::kStart);
    if (!skip()) return false;
    if (!in.At(u',')) return fail(strict_reason::kComma);
    in.Skip();
    if (!skip()) return false;
  }

  const Digits day = in.TakeDigits();
  if (day.Count == 0 || day.Count > 2)
    return fail(f.Weekday == 0 && day.Count == 0 ? strict_reason::kStart : strict_reason::kDay);
  f.Day = static_cast<int>(day.Value);
  if (!skip()) return false;

  f.Month = indexOf(kMonthNames, in.TakeLetters());
  if (f.Month == 0) return fail(strict_reason::kMonth);
  if (!skip()) return false;

  // The year's digits run to the last one: "2011" followed by "10:00" needs white space between.
  f.Year = in.TakeDigits();
  if (f.Year.Count < 2) return fail(strict_reason::kYear);
  if (!skip()) return false;

  if (!twoDigits(f.Hour)) return fail(strict_reason::kTime);
  if (!skip()) return false;
  if (!in.At(u':')) return fail(strict_reason::kTime);
  in.Skip();
  if (!skip()) return false;
  if (!twoDigits(f.Minute)) return fail(strict_reason::kTime);
  if (!skip()) return false;
  if (in.At(u':')) {
    in.Skip();
    if (!skip()) return false;
    if (!twoDigits(f.Second)) return fail(strict_reason::kTime);
    if (!skip()) return false;
  }

  if (in.AtEnd()) return fail(strict_reason::kNoZone);
  if (in.At(u'+') || in.At(u'-')) {
    // A numeric zone needs white space right before its sign; a name may follow the time at once.
    if (!in.BlankBefore()) return fail(strict_reason::kZoneBlank);
    f.ZoneSign = in.At(u'-') ? -1 : 1;
    in.Skip();
    const Digits zone = in.TakeDigits();
    if (zone.Count != 4) return fail(strict_reason::kZone);
    f.ZoneHours = static_cast<int>(zone.Value / 100);
    f.ZoneMinutes = static_cast<int>(zone.Value % 100);
  } else {
    const View name = in.TakeLetters();
    bool known = false;
    for (const NamedZone& zone : kNamedZones) {
      if (common::SameAsciiTextIgnoringCase(zone.Name, name)) {
        f.ZoneSign = zone.Minutes < 0 ? -1 : 1;
        f.ZoneHours = (zone.Minutes < 0 ? -zone.Minutes : zone.Minutes) / 60;
        known = true;
        break;
      }
    }
    // Military letters, A to Z without J: their meaning was garbled in the older standard, so
    // they say no more than "-0000" does, and count as UTC.
    if (!known && name.size() == 1 && common::AsciiLower(name[0]) != u'j') known = true;
    if (!known) return fail(strict_reason::kZone);
  }
  if (!skip()) return false;
  if (!in.AtEnd()) return fail(strict_reason::kTrailing);
  return true;
}

// 30 December 1899, day 0 of the date type, was a Saturday.
int weekdayOf(common::TDateTime date) {
  const auto serial = static_cast<int64_t>(date);
  return static_cast<int>(((serial % 7) + 7 + 6) % 7) + 1;
}

// Why the fields name no moment, or nothing when they do; date receives the day.
const common::CatalogId* calendarFault(const Fields& f, common::TDateTime& date) {
  int year = static_cast<int>(f.Year.Value);
  if (f.Year.Count == 2)
    year += year < 50 ? 2000 : 1900;
  else if (f.Year.Count == 3)
    year += 1900;
  if (year < 1900) return &strict_reason::kEarlyYear;
  if (year > 9999) return &strict_reason::kLateYear;
  if (!common::TryEncodeDate(year, f.Month, f.Day, date)) return &strict_reason::kNoSuchDay;
  if (f.Weekday != 0 && f.Weekday != weekdayOf(date)) return &strict_reason::kWeekday;
  if (f.Hour > 23 || f.Minute > 59 || f.Second > 60) return &strict_reason::kTimeRange;
  if (f.ZoneMinutes > 59) return &strict_reason::kZoneMinutes;
  return nullptr;
}

}  // namespace

bool ReadRfc5322DateTime(std::u16string_view text, common::TDateTime& utc,
                         const common::CatalogId*& why) {
  utc = 0;
  why = nullptr;
  Reader in(text);
  Fields f;
  if (!readFields(in, f, why)) return false;
  common::TDateTime date = 0;
  why = calendarFault(f, date);
  if (why) return false;
  // Whole seconds from the start of the day, leap second and zone included; the zone may move
  // the moment by up to 99:59 either way.
  const int64_t seconds = f.Hour * 3600 + f.Minute * 60 + f.Second -
                          f.ZoneSign * (f.ZoneHours * 3600 + f.ZoneMinutes * 60);
  utc = date + static_cast<double>(seconds) / 86400.0;
  return true;
}

common::TDateTime ConvertStrictMailDate(std::u16string_view text, const platform::TimeZone& zone) {
  common::TDateTime utc = 0;
  const common::CatalogId* why = nullptr;
  if (!ReadRfc5322DateTime(text, utc, why))
    throw common::EConvertError(
        common::UserText(common::N_(u"\"%1\"はRFC 5322形式の日時ではありません: %2"),
                         {common::UserText::Outside(QuotedDateText(text)), common::UserText(*why)}));
  return utc + LocalUtcOffset(zone);
}

}  // namespace quillmark::maildate
