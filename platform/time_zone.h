// The local time zone: the offset of local time from UTC in force at the moment of the query.
//
// The information has the shape the date code works with: a status and three biases in minutes,
// with UTC = local time + bias (+ StandardBias or DaylightBias, by the status).
#pragma once

#include <cstdint>
#include <optional>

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

  // Local time minus UTC, in seconds, in force at the given moment (seconds since 1970 UTC) by
  // the zone's own rules: for a moment on the other side of a daylight-saving change, the
  // offset then, not the one now. Empty for a zone that knows only its offset now (the fixed
  // zones of tests), whose offset then is the one now.
  virtual std::optional<int32_t> UtcOffsetSecondsAt(int64_t unixSeconds) const {
    (void)unixSeconds;
    return std::nullopt;
  }
};

// The process's zone: on Linux from the TZ variable or the system's /etc/localtime, on Windows
// from GetTimeZoneInformation.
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
