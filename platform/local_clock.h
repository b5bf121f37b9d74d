// The local date and time of this moment, as the system's clock and zone settings give it.
#pragma once

namespace quillmark::platform {

struct LocalClockTime {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;  // 0..59: a leap second shows as 59
};

LocalClockTime LocalTimeNow();

}  // namespace quillmark::platform
