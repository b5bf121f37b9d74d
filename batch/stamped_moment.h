// The moment a stamp gives a file, and that moment as the system shows it. A stamp is a local
// date-time; it becomes the file's last-write time (UTC) with the local zone's offset in force
// now, not the one in force on that date. Shown back, the moment takes the offset the zone has
// at that moment, as ls and the file managers show it: a date on the other side of a
// daylight-saving change shows its own offset, an hour away from the stamp's local date-time.
#pragma once

#include <cstdint>

#include "common/date_time.h"
#include "platform/time_zone.h"

namespace quillmark::batch {

// Seconds since 1970-01-01 00:00 UTC, to the second. Throws EQmFailedToRetreiveTimeZoneInfo
// when the zone cannot be read.
int64_t StampedMoment(common::TDateTime local, const platform::TimeZone& zone);

struct ShownTime {
  common::TDateTime Local = 0;   // the moment in local time
  int32_t UtcOffsetSeconds = 0;  // local time minus UTC at that moment
};

// Throws as StampedMoment does.
ShownTime ShowMoment(int64_t unixSeconds, const platform::TimeZone& zone);

}  // namespace quillmark::batch
