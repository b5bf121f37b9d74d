// Fuzzes the reading of Date texts: ParseInternetDate, the zone look-ups, InternetDateToLocal and
// ConvertMailDate, on any UTF-16 text (NUL, lone surrogates and all).
//
// Input: one byte of choices (bits 0-1: the local zone, three fixed ones and one that cannot be
// read; bit 2: the text is one character per byte, which reaches the date forms sooner; bits 3-4:
// the locale, ICU's ja_JP or en_US, de_DE, ko_KR, fixed so that runs repeat), then the text as
// UTF-16 code units.
//
// Checked: the parser agrees with a plain step-by-step reading of its rules (result, date-time
// and the text left for the zone), fails with 0 and gives dates within years 1..9999 only; the
// table look-ups agree with a linear search by SameTextIgnoringCase; InternetDateToLocal is the
// parsed date moved by the zone text and the local offset, asks no zone for an unparsable text
// and fails only with EQmFailedToRetreiveTimeZoneInfo; LocaleDateFromText gives moments within
// years 1..9999 and fails only with EConvertError; ConvertMailDate returns exactly what its two
// paths give, and the only exception leaving it is EConvertError with the text quoted (cut with a
// mark past 1,000 characters).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "common/date_time.h"
#include "common/exceptions.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "maildate/internet_date.h"
#include "maildate/mail_date.h"
#include "maildate/zone_offset.h"
#include "platform/date_locale.h"
#include "platform/time_zone.h"

namespace quillmark::fuzz {
namespace {

using common::TDateTime;
using platform::FixedTimeZone;
using platform::TimeZoneStatus;

// Fixed ICU locales, so that runs repeat: ja_JP (y/MM/dd) mostly, and three other date orders
// and literals for the locale path's own checks.
const platform::DateLocale& fixedLocale(int which = 0) {
  static const std::unique_ptr<platform::DateLocale> locales[] = {
      platform::MakeDateLocale("ja_JP"), platform::MakeDateLocale("en_US"),
      platform::MakeDateLocale("de_DE"), platform::MakeDateLocale("ko_KR")};
  return *locales[which];
}

// Counts the questions, so that "not asked" can be checked.
class CountingZone : public platform::TimeZone {
 public:
  explicit CountingZone(platform::TimeZoneInformation info) : FInfo(info) {}
  platform::TimeZoneInformation GetTimeZoneInformation() const override {
    ++FCalls;
    return FInfo;
  }
  int Calls() const { return FCalls; }
  bool Readable() const { return FInfo.Status != TimeZoneStatus::Invalid; }
  // Local time minus UTC in days, as the bias rules give it.
  double Offset() const {
    int bias = FInfo.Bias;
    if (FInfo.Status == TimeZoneStatus::Standard) bias += FInfo.StandardBias;
    if (FInfo.Status == TimeZoneStatus::Daylight) bias += FInfo.DaylightBias;
    return -bias / 1440.0;
  }

 private:
  platform::TimeZoneInformation FInfo;
  mutable int FCalls = 0;
};

const platform::TimeZoneInformation kZones[] = {
    {TimeZoneStatus::Unknown, -540, 0, 0},    // UTC+9
    {TimeZoneStatus::Standard, 0, 0, -60},    // UTC in winter
    {TimeZoneStatus::Daylight, 300, 0, -60},  // UTC-5 in summer
    {TimeZoneStatus::Invalid, 0, 0, 0},       // cannot be read
};

bool near(double a, double b) { return std::fabs(a - b) <= 1e-9; }

// ---- The rules, read plainly ---------------------------------------------------------------

int referenceWeekday(std::u16string_view name) {
  for (size_t i = 0; i < std::size(maildate::WeekdayNames); ++i)
    if (common::SameTextIgnoringCase(name, maildate::WeekdayNames[i]))
      return static_cast<int>(i) + 1;
  return 0;
}

int referenceMonth(std::u16string_view name) {
  if (name.empty()) return 0;
  for (const auto& row : maildate::MonthNameTable)
    for (size_t m = 0; m < 12; ++m)
      if (!row[m].empty() && common::SameTextIgnoringCase(name, row[m]))
        return static_cast<int>(m) + 1;
  return 0;
}

std::u16string_view referenceZoneOffsetText(std::u16string_view name) {
  for (const maildate::ZoneOffset& row : maildate::ZoneOffsetTable)
    if (common::SameTextIgnoringCase(name, row.Name)) return row.Offset;
  return u"-0000";
}

double referenceOffset(std::u16string text) {
  text = common::Trim(text);
  std::u16string word = common::TakeUpTo(text, u" ", true);
  if (word.empty()) return 0;
  if (word[0] != u'-' && word[0] != u'+') word = referenceZoneOffsetText(word);
  if (word.size() != 5 || (word[0] != u'-' && word[0] != u'+')) return 0;
  try {
    const int minutes = common::TrimmedTextToInt(word.substr(3, 2));
    const int hours = common::TrimmedTextToInt(word.substr(1, 2));
    const double offset = common::EncodeTime(hours, minutes, 0, 0);
    return word[0] == u'-' ? -offset : offset;
  } catch (const common::EConvertError&) {
    return 0;
  }
}

struct Parsed {
  TDateTime DateTime = 0;
  std::u16string Rest;
};

std::optional<Parsed> referenceParse(std::u16string text) {
  text = common::Trim(text);
  if (text.empty()) return std::nullopt;
  try {
    bool am = false;
    bool pm = false;
    if (referenceWeekday(text.substr(0, 3)) != 0) {
      if (common::CharAtIs(text, 4, u',') && !common::CharAtIs(text, 5, u' ')) text.insert(4, u" ");
      common::TakeUpTo(text, u" ", true);
      text = common::TrimLeft(text);
    }
    const size_t d = common::PositionOf(u"-", text);
    const size_t s = common::PositionOf(u" ", text);
    const std::u16string delimiter = d >= 2 && d < s ? u"-" : u" ";
    uint16_t day = 0;
    int month = 0;
    const auto dayField = [&] {
      day = static_cast<uint16_t>(
          common::TrimmedTextToIntOr(common::TakeUpTo(text, delimiter, true), 1));
      text = common::TrimLeft(text);
    };
    const auto monthField = [&] {
      month = referenceMonth(common::TakeUpTo(text, delimiter, true));
      text = common::TrimLeft(text);
    };
    if (referenceMonth(common::TakeUpTo(text, delimiter, false)) != 0) {
      monthField();
      dayField();
    } else {
      dayField();
      monthField();
    }
    std::u16string yearField = common::TakeUpTo(text, u" ", true);
    auto year = static_cast<uint16_t>(common::TrimmedTextToIntOr(yearField, 65535));
    if (year == 65535) {
      const std::u16string timeText = yearField;
      yearField = common::TakeUpTo(text, u" ", true);
      text = common::TrimRight(timeText + u" " + text);
      year = static_cast<uint16_t>(common::TrimmedTextToInt(yearField));
    }
    if (yearField.size() == 2) {
      if (year <= 49)
        year = static_cast<uint16_t>(year + 2000);
      else if (year <= 99)
        year = static_cast<uint16_t>(year + 1900);
    } else if (yearField.size() == 3) {
      year = static_cast<uint16_t>(year + 1900);
    }
    Parsed parsed;
    parsed.DateTime = common::EncodeDate(year, month, day);
    if (const size_t at = common::PositionOf(u"AM", text); at > 0) {
      am = true;
      text = text.substr(0, at - 1);
    } else if (const size_t at = common::PositionOf(u"PM", text); at > 0) {
      pm = true;
      text = text.substr(0, at - 1);
    }
    const std::u16string separator = common::PositionOf(u".", text) > 0 ? u"." : u":";
    if (common::PositionOf(separator, text) > 0) {
      std::u16string timeText = common::TakeUpTo(text, u" ", true);
      auto hour = static_cast<uint16_t>(
          common::TrimmedTextToIntOr(common::TakeUpTo(timeText, separator, true), 0));
      const auto minute = static_cast<uint16_t>(
          common::TrimmedTextToIntOr(common::TakeUpTo(timeText, separator, true), 0));
      const auto second = static_cast<uint16_t>(
          common::TrimmedTextToIntOr(common::TakeUpTo(timeText, u" ", true), 0));
      text = common::TrimLeft(text);
      if (am && hour == 12)
        hour = 0;
      else if (pm && hour < 12)
        hour = static_cast<uint16_t>(hour + 12);
      parsed.DateTime += common::EncodeTime(hour, minute, second, 0);
    }
    parsed.Rest = common::TrimLeft(text);
    return parsed;
  } catch (const common::EConvertError&) {
    return std::nullopt;
  }
}

// ---- The checks ------------------------------------------------------------------------------

void checkTables(const std::u16string& text) {
  check(maildate::WeekdayFromName(text) == referenceWeekday(text), "WeekdayFromName", text);
  check(maildate::MonthFromName(text) == referenceMonth(text), "MonthFromName", text);
  check(maildate::ZoneNameToOffsetText(text) == referenceZoneOffsetText(text),
        "ZoneNameToOffsetText", text);
  const double offset = maildate::OffsetTextToDayFraction(text);
  check(offset == referenceOffset(text), "OffsetTextToDayFraction", text);
  check(offset > -1 && offset < 1, "an offset is less than a day", text);
}

std::optional<Parsed> checkParse(const std::u16string& text) {
  std::u16string working = text;
  TDateTime dateTime = -1;
  const bool parsed = maildate::ParseInternetDate(working, dateTime);
  std::optional<Parsed> expected = referenceParse(text);
  check(parsed == expected.has_value(), "ParseInternetDate succeeds exactly by its rules", text);
  if (!parsed) {
    check(dateTime == 0, "a failed parse gives 0", text);
    return std::nullopt;
  }
  check(dateTime == expected->DateTime, "ParseInternetDate gives the date-time of its rules", text);
  check(working == expected->Rest, "ParseInternetDate leaves the text after the time", text);
  check(dateTime >= -693593 && dateTime < 2958466, "a parsed date lies in years 1..9999", text);
  check(working.empty() || working[0] > u' ', "the text left starts with no blank", text);
  return expected;
}

// The value InternetDateToLocal must give, or nothing when it must throw.
std::optional<TDateTime> checkInternetDateToLocal(const std::u16string& text,
                                                  const std::optional<Parsed>& parsed,
                                                  const platform::TimeZoneInformation& info) {
  const CountingZone zone(info);
  std::optional<TDateTime> result;
  try {
    result = maildate::InternetDateToLocal(text, zone);
  } catch (const common::EQmFailedToRetreiveTimeZoneInfo& e) {
    check(e.Message() == u"Failed attempting to retrieve time zone information.",
          "the zone failure's message", e.Message());
  } catch (...) {
    fail("InternetDateToLocal throws only EQmFailedToRetreiveTimeZoneInfo", text);
  }
  if (!parsed) {
    check(result == 0.0, "an unparsable text gives 0", text);
    check(zone.Calls() == 0, "an unparsable text asks no zone", text);
    return 0.0;
  }
  check(zone.Calls() == 1, "a parsed text asks the zone once", text);
  if (!zone.Readable()) {
    check(!result, "an unreadable zone fails a parsed text", text);
    return std::nullopt;
  }
  check(result.has_value(), "a readable zone does not fail", text);
  const double expected = parsed->DateTime - referenceOffset(parsed->Rest) + zone.Offset();
  check(near(*result, expected), "InternetDateToLocal moves the date by both offsets", text);
  return result;
}

void checkConvertMailDate(const std::u16string& text, std::optional<TDateTime> internet,
                          const platform::TimeZoneInformation& info,
                          const platform::DateLocale& locale) {
  const CountingZone zone(info);
  std::optional<TDateTime> local;
  try {
    local = maildate::LocaleDateFromText(text, locale);
    check(std::isfinite(*local) && *local > -693594 && *local < 2958466,
          "a locale's moment lies in years 1..9999", text);
  } catch (const common::EConvertError&) {
  } catch (...) {
    fail("LocaleDateFromText lets only EConvertError out", text);
  }
  std::optional<TDateTime> expected;
  if (text.empty() || text == u"0")
    expected = 0.0;
  else if (internet && *internet > 1.0)
    expected = internet;
  else
    expected = local;
  try {
    const TDateTime result = maildate::ConvertMailDate(text, zone, locale);
    check(expected.has_value(), "ConvertMailDate fails when neither path reads the text", text);
    check(near(result, *expected), "ConvertMailDate gives what its paths give", text);
  } catch (const common::EConvertError& e) {
    check(!expected, "ConvertMailDate fails only when neither path reads the text", text);
    // Quoted whole up to 1,000 characters; a longer text cut after them (after 999 when the
    // 1,000th begins a surrogate pair) and marked.
    std::u16string quoted = text;
    if (text.size() > 1000) {
      const bool pairAtCut = text[999] >= 0xD800 && text[999] <= 0xDBFF;
      quoted = text.substr(0, pairAtCut ? 999 : 1000) + u" (…)";
    }
    check(e.Message() == u"\"" + quoted + u"\"は日付または時刻ではありません。",
          "the EConvertError message quotes the text as received, cut past 1,000 characters",
          e.Message());
  } catch (...) {
    fail("ConvertMailDate lets only EConvertError out", text);
  }
}

}  // namespace
}  // namespace quillmark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark::fuzz;
  if (size == 0) return 0;
  const auto& zone = kZones[data[0] % std::size(kZones)];
  const std::u16string text =
      data[0] & 4 ? latin1FromBytes(data + 1, size - 1) : utf16FromBytes(data + 1, size - 1);
  checkTables(text);
  const std::optional<Parsed> parsed = checkParse(text);
  const std::optional<quillmark::common::TDateTime> internet =
      checkInternetDateToLocal(text, parsed, zone);
  // Mostly ja_JP: the other locales only when bits 3 and 4 ask for them.
  checkConvertMailDate(text, internet, zone, fixedLocale((data[0] >> 3) & 3));
  return 0;
}
