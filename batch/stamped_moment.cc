/*
 * Converts between date-times counted in days and whole Unix seconds, with the start of 1970 as
 * their common zero.
 */
#include "batch/stamped_moment.h"

#include <cmath>

#include "maildate/zone_offset.h"

namespace quillmark::batch {
namespace {

constexpr double kSecondsPerDay = 86400.0;

common::TDateTime unixEpoch() {
  static const common::TDateTime epoch = common::EncodeDate(1970, 1, 1);
  return epoch;
}

}  // namespace

int64_t StampedMoment(common::TDateTime local, const platform::TimeZone& zone) {
  const common::TDateTime utc = local - maildate::LocalUtcOffset(zone);
  // A time of day is seldom an exact fraction in binary, so the product is rounded; truncation
  // could land a second off.
  return std::llround((utc - unixEpoch()) * kSecondsPerDay);
}

ShownTime ShowMoment(int64_t unixSeconds, const platform::TimeZone& zone) {
  ShownTime shown;
  // Without an offset for that moment, the current one stands in, turned from days to seconds:
  // 0.375 gives 32400.
  if (const std::optional<int32_t> offset = zone.UtcOffsetSecondsAt(unixSeconds))
    shown.UtcOffsetSeconds = *offset;
  else
    shown.UtcOffsetSeconds =
        static_cast<int32_t>(std::llround(maildate::LocalUtcOffset(zone) * kSecondsPerDay));
  shown.Local =
      unixEpoch() + static_cast<double>(unixSeconds + shown.UtcOffsetSeconds) / kSecondsPerDay;
  return shown;
}

}  // namespace quillmark::batch
