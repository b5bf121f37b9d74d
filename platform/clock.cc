/*
 * Reads CLOCK_REALTIME as seconds since 1970 plus nanoseconds; the value follows changes to the
 * system time, so it can step backwards.
 */
#include "platform/clock.h"

#include <time.h>

namespace quillmark::platform {
namespace {

class SystemClockImpl final : public Clock {
 public:
  FileTime Now() const override {
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<int64_t>(now.tv_sec), static_cast<int32_t>(now.tv_nsec)};
  }
};

}  // namespace

const Clock& SystemClock() {
  static const SystemClockImpl instance;
  return instance;
}

}  // namespace quillmark::platform
