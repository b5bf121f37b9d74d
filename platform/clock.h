// The wall clock, behind an interface so that tests can fix the moment a run starts.
#pragma once

#include "platform/file_system.h"

namespace quillmark::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current moment, in the form file times take.
  virtual FileTime Now() const = 0;
};

// The system's real-time clock.
const Clock& SystemClock();

// Always answers the same moment; for tests.
class FixedClock : public Clock {
 public:
  explicit FixedClock(FileTime now) : FNow(now) {}
  FileTime Now() const override { return FNow; }

 private:
  FileTime FNow;
};

}  // namespace quillmark::platform
