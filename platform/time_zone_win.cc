// The local time zone as Windows keeps it: GetTimeZoneInformation's status and biases, read
// afresh at every call.
#include <windows.h>

#include <optional>

#include "platform/time_zone.h"

namespace quillmark::platform {
namespace {

class SystemZone final : public TimeZone {
 public:
  TimeZoneInformation GetTimeZoneInformation() const override {
    TIME_ZONE_INFORMATION zone = {};
    TimeZoneInformation info;
    switch (::GetTimeZoneInformation(&zone)) {
      case TIME_ZONE_ID_UNKNOWN:
        info.Status = TimeZoneStatus::Unknown;
        break;
      case TIME_ZONE_ID_STANDARD:
        info.Status = TimeZoneStatus::Standard;
        break;
      case TIME_ZONE_ID_DAYLIGHT:
        info.Status = TimeZoneStatus::Daylight;
        break;
      default:  // TIME_ZONE_ID_INVALID, or a status this program does not know
        return info;
    }
    info.Bias = zone.Bias;
    info.StandardBias = zone.StandardBias;
    info.DaylightBias = zone.DaylightBias;
    return info;
  }

  // The zone's rules for that moment's year, through SystemTimeToTzSpecificLocalTime.
  std::optional<int32_t> UtcOffsetSecondsAt(int64_t unixSeconds) const override {
    constexpr int64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kUnixEpochSeconds = 11'644'473'600;  // 1601-01-01 to 1970-01-01
    const int64_t ticks = (unixSeconds + kUnixEpochSeconds) * kTicksPerSecond;
    if (ticks < 0) return std::nullopt;
    FILETIME utcTime = {static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc, local;
    FILETIME localTime;
    if (!::FileTimeToSystemTime(&utcTime, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !::SystemTimeToFileTime(&local, &localTime))
      return std::nullopt;
    const int64_t localTicks =
        (static_cast<int64_t>(localTime.dwHighDateTime) << 32) | localTime.dwLowDateTime;
    return static_cast<int32_t>((localTicks - ticks) / kTicksPerSecond);
  }
};

}  // namespace

const TimeZone& SystemTimeZone() {
  static const SystemZone zone;
  return zone;
}

}  // namespace quillmark::platform
