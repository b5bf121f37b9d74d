// The operating-system services one run works with. The real ones by default; tests put in a
// fixed time zone, a given locale or a file system that refuses.
#pragma once

#include "platform/date_locale.h"
#include "platform/file_system.h"
#include "platform/time_zone.h"

namespace quillmark::platform {

struct Services {
  const FileSystem& Files;
  const TimeZone& Zone;
  const DateLocale& Locale;
};

// The real file system, the process's time zone and the user's locale.
inline Services SystemServices() {
  return {SystemFileSystem(), SystemTimeZone(), UserDateLocale()};
}

}  // namespace quillmark::platform
