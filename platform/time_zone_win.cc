// The local time zone as Windows keeps it: GetTimeZoneInformation's status and biases, read
// afresh at every call.
#include <windows.h>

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
};

}  // namespace

const TimeZone& SystemTimeZone() {
  static const SystemZone zone;
  return zone;
}

}  // namespace quillmark::platform
