// How GoogleTest shows a locale's reading of a date text in a failure.
#pragma once

#include <ostream>

#include "platform/date_locale.h"

namespace quillmark::platform {

inline void PrintTo(const LocaleDateReading& reading, std::ostream* out) {
  if (reading.Kind == LocaleDateReading::Form::DayCount) {
    *out << "days " << reading.Days;
  } else {
    *out << "date " << reading.Year << "-" << reading.Month << "-" << reading.Day << " "
         << reading.Hour << ":" << reading.Minute << ":" << reading.Second;
  }
}

}  // namespace quillmark::platform
