// The local time zone: the offset of local time from UTC in force at the moment of the query.
//
// The information has the shape the date code works with: a status and three biases in minutes,
// with UTC = local time + bias (+ StandardBias or DaylightBias, by the status).
#pragma once

#include <cstdint>

namespace quillmark::platform {

enum class TimeZoneStatus {
  Unknown,   // the zone has no daylight-saving rules
  Standard,  // standard time is in force
  Daylight,  // daylight time is in force
  Invalid,   // the local zone cannot be determined
};

struct TimeZoneInformation {
  TimeZoneStatus Status = TimeZoneStatus::Invalid;
  int32_t Bias = 0;
  int32_t StandardBias = 0;
  int32_t DaylightBias = 0;
};

class TimeZone {
 public:
  virtual ~TimeZone() = default;
  // Read afresh at every call.
  virtual TimeZoneInformation GetTimeZoneInformation() const = 0;
};

// The process's zone, from the TZ variable or the system's /etc/localtime.
const TimeZone& SystemTimeZone();

// Always answers the same information; for tests and benchmarks.
class FixedTimeZone : public TimeZone {
 public:
  explicit FixedTimeZone(TimeZoneInformation info) : FInfo(info) {}
  // A zone without daylight-saving rules, utcOffsetMinutes ahead of UTC (UTC+9: 540).
  static FixedTimeZone AtOffset(int32_t utcOffsetMinutes) {
    return FixedTimeZone({TimeZoneStatus::Unknown, -utcOffsetMinutes, 0, 0});
  }
  TimeZoneInformation GetTimeZoneInformation() const override { return FInfo; }

 private:
  TimeZoneInformation FInfo;
};

}  // namespace quillmark::platform
