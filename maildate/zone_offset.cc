/*
 * Turns zone texts into day fractions and shifts dates by them. Constants worked out from
 * ZoneOffsetTable at compile time let the name lookup reject most texts cheaply. A zone name is
 * first replaced by its offset text, so names and numeric offsets share one digit parser.
 * InternetDateToLocal ties the parts together: it parses the date, takes off the text's own offset
 * to reach UTC, then adds what LocalUtcOffset reads from the given zone.
 */
#include "maildate/zone_offset.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "common/exceptions.h"
#include "common/text.h"
#include "maildate/internet_date.h"
#include "maildate/table_name.h"

namespace quillmark::maildate {
namespace {

using common::TDateTime;

// Pins the row count, so a row added or lost by accident stops the build.
static_assert(std::size(ZoneOffsetTable) == 84);

constexpr size_t kLongestZoneName = [] {
  size_t longest = 0;
  for (const ZoneOffset& row : ZoneOffsetTable)
    longest = row.Name.size() > longest ? row.Name.size() : longest;
  return longest;
}();

// Key i belongs to table row i, as the lookup passes both by one index. The longest name has five
// letters, so each row gets a real key.
constexpr auto kZoneKeys = [] {
  std::array<uint64_t, std::size(ZoneOffsetTable)> keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = AsciiKey(ZoneOffsetTable[i].Name);
  return keys;
}();

constexpr TableFilter kZoneFilter = [] {
  TableFilter filter;
  for (const ZoneOffset& row : ZoneOffsetTable) filter.Add(row.Name);
  return filter;
}();

constexpr std::u16string_view kUnknownZoneOffset = u"-0000";

}  // namespace

std::u16string_view ZoneNameToOffsetText(std::u16string_view name) {
  const TableName wanted(name, kLongestZoneName);
  if (!wanted.MayBeIn(kZoneFilter)) return kUnknownZoneOffset;
  for (size_t i = 0; i < std::size(ZoneOffsetTable); ++i)
    if (wanted.Matches(ZoneOffsetTable[i].Name, kZoneKeys[i])) return ZoneOffsetTable[i].Offset;
  return kUnknownZoneOffset;
}

double OffsetTextToDayFraction(std::u16string_view text) {
  text = common::TrimView(text);
  std::u16string_view word = text.substr(0, text.find(u' '));
  if (word.empty()) return 0;
  if (word[0] != u'-' && word[0] != u'+') word = ZoneNameToOffsetText(word);
  // Five units make both substr calls below valid; "+09:00" has six and "+9" two, so they end here
  // as 0.
  if (word.size() != 5 || (word[0] != u'-' && word[0] != u'+')) return 0;
  int32_t minutes = 0;
  int32_t hours = 0;
  TDateTime offset = 0;
  if (!common::TryTrimmedTextToInt(word.substr(3, 2), minutes) ||
      !common::TryTrimmedTextToInt(word.substr(1, 2), hours) ||
      !common::TryEncodeTime(hours, minutes, 0, 0, offset))
    return 0;  // "+2400", "+0960", "+09:0", ...
  return word[0] == u'-' ? -offset : offset;
}

common::TDateTime LocalUtcOffset(const platform::TimeZone& zone) {
  const platform::TimeZoneInformation info = zone.GetTimeZoneInformation();
  int64_t bias = 0;  // minutes, UTC = local time + bias
  switch (info.Status) {
    case platform::TimeZoneStatus::Unknown:
      bias = info.Bias;
      break;
    case platform::TimeZoneStatus::Standard:
      bias = int64_t{info.Bias} + info.StandardBias;
      break;
    case platform::TimeZoneStatus::Daylight:
      bias = int64_t{info.Bias} + info.DaylightBias;
      break;
    default:  // Invalid, or a status nobody knows
      throw common::EQmFailedToRetreiveTimeZoneInfo(
          u"Failed attempting to retrieve time zone information.");
  }
  // A bias of a day or more cannot be encoded as a time of day: EConvertError, as the encoder has
  // it. No real zone comes near.
  const int64_t magnitude = bias < 0 ? -bias : bias;
  // The size is encoded without its sign, which the return puts back: a bias of 300 becomes five
  // hours and is returned as -300/1440.
  const TDateTime value =
      common::EncodeTime(static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60), 0, 0);
  return bias > 0 ? 0 - value : value;
}

common::TDateTime InternetDateToLocal(std::u16string_view text, const platform::TimeZone& zone) {
  TDateTime result = 0;
  std::u16string_view rest;
  std::u16string buffer;
  if (!detail::parseInternetDate(text, result, rest, buffer)) return result;  // 0, zone not asked
  const double offset = OffsetTextToDayFraction(rest);
  if (offset >= 0)
    result -= offset;
  else
    result += std::fabs(offset);
  // For 10:00 +0900 the result is 01:00 UTC by now; a local bias of 240 minutes makes it 21:00 the
  // day before.
  return result + LocalUtcOffset(zone);
}

}  // namespace quillmark::maildate
