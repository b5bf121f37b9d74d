/*
 * Splits one reading of the clock into local calendar fields.
 */
#include "platform/local_clock.h"

#include <time.h>

namespace quillmark::platform {

LocalClockTime LocalTimeNow() {
  const time_t now = ::time(nullptr);
  struct tm local = {};
  ::localtime_r(&now, &local);
  LocalClockTime parts;
  // tm_year counts from 1900 and tm_mon from 0, so 111 and 0 mean January 2011.
  parts.Year = local.tm_year + 1900;
  parts.Month = local.tm_mon + 1;
  parts.Day = local.tm_mday;
  parts.Hour = local.tm_hour;
  parts.Minute = local.tm_min;
  parts.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return parts;
}

}  // namespace quillmark::platform
