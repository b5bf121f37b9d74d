// The wall clock on Windows: the system time as a FILETIME (100-nanosecond ticks since 1601).
#include <windows.h>

#include "platform/clock.h"

namespace quillmark::platform {
namespace {

class SystemClockImpl final : public Clock {
 public:
  FileTime Now() const override {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const int64_t sinceUnix = ticks - 116'444'736'000'000'000;  // 1601-01-01 to 1970-01-01
    return {sinceUnix / 10'000'000, static_cast<int32_t>(sinceUnix % 10'000'000) * 100};
  }
};

}  // namespace

const Clock& SystemClock() {
  static const SystemClockImpl instance;
  return instance;
}

}  // namespace quillmark::platform
