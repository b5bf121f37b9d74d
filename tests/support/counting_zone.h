// A time zone that answers fixed information and counts how often it was asked, so that a test
// can tell whether the zone was consulted at all.
#pragma once

#include "platform/time_zone.h"

namespace quillmark::testing {

class CountingZone : public platform::TimeZone {
 public:
  explicit CountingZone(platform::TimeZoneInformation info) : FInfo(info) {}
  platform::TimeZoneInformation GetTimeZoneInformation() const override {
    ++FCalls;
    return FInfo;
  }
  int Calls() const { return FCalls; }

 private:
  platform::TimeZoneInformation FInfo;
  mutable int FCalls = 0;
};

}  // namespace quillmark::testing
