/*
 * Copies one reading of the Windows local time into the shared struct.
 */
#include <windows.h>

#include "platform/local_clock.h"

namespace quillmark::platform {

LocalClockTime LocalTimeNow() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  LocalClockTime parts;
  parts.Year = now.wYear;
  // SYSTEMTIME months already run from 1 to 12.
  parts.Month = now.wMonth;
  parts.Day = now.wDay;
  parts.Hour = now.wHour;
  parts.Minute = now.wMinute;
  parts.Second = now.wSecond > 59 ? 59 : now.wSecond;
  return parts;
}

}  // namespace quillmark::platform
