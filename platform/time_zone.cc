// The process's time zone on Linux, in the shape of the Windows zone information: the C library
// (TZ honoured, else /etc/localtime) gives the offset and the daylight flag in force now; the
// zone's standard offset and whether it has daylight time at all are read off the year ahead.
#include "platform/time_zone.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace quillmark::platform {
namespace {

// ---- Is the TZ variable usable? ----------------------------------------------------------------
//
// "The local zone cannot be determined" means, on Linux: TZ is set and not empty, and what it
// names (after a leading ':') is neither a zoneinfo file that can be read (an absolute path, or a
// name under TZDIR, else /usr/share/zoneinfo, whose first bytes are the "TZif" magic) nor a valid
// POSIX TZ string ("JST-9", "EST5EDT,M3.2.0,M11.1.0"). The C library would quietly run such a
// process on UTC; we report the zone as unreadable instead, so that a misspelt zone name does
// not stamp every file hours off. TZ unset means /etc/localtime, and a system without that file
// is on UTC by the system's own convention; TZ="" is UTC too. Neither is a failure.

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads 1..maxDigits decimal digits making minValue..maxValue.
bool readNumber(std::string_view& s, int maxDigits, int minValue, int maxValue) {
  int value = 0;
  int digits = 0;
  while (digits < maxDigits && !s.empty() && isDigit(s.front())) {
    value = value * 10 + (s.front() - '0');
    s.remove_prefix(1);
    ++digits;
  }
  return digits > 0 && value >= minValue && value <= maxValue;
}

// A zone abbreviation: three or more letters, or "<...>" around three or more letters, digits,
// '+' and '-'.
bool readZoneName(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && isAlpha(s[n])) ++n;
  if (n >= 3) {
    s.remove_prefix(n);
    return true;
  }
  if (s.empty() || s.front() != '<') return false;
  n = 1;
  while (n < s.size() && (isAlpha(s[n]) || isDigit(s[n]) || s[n] == '+' || s[n] == '-')) ++n;
  if (n < 4 || n >= s.size() || s[n] != '>') return false;
  s.remove_prefix(n + 1);
  return true;
}

// [+-]hh[:mm[:ss]]; hours up to maxHours (24 for offsets, 167 for transition times).
bool readClock(std::string_view& s, int maxHours) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (!readNumber(s, maxHours > 99 ? 3 : 2, 0, maxHours)) return false;
  for (int part = 0; part < 2 && !s.empty() && s.front() == ':'; ++part) {
    s.remove_prefix(1);
    if (!readNumber(s, 2, 0, 59)) return false;
  }
  return true;
}

// Jn (1..365), n (0..365) or Mm.w.d, then an optional "/time".
bool readRule(std::string_view& s) {
  if (s.empty()) return false;
  if (s.front() == 'J') {
    s.remove_prefix(1);
    if (!readNumber(s, 3, 1, 365)) return false;
  } else if (s.front() == 'M') {
    s.remove_prefix(1);
    if (!readNumber(s, 2, 1, 12) || s.empty() || s.front() != '.') return false;
    s.remove_prefix(1);
    if (!readNumber(s, 1, 1, 5) || s.empty() || s.front() != '.') return false;
    s.remove_prefix(1);
    if (!readNumber(s, 1, 0, 6)) return false;
  } else if (!readNumber(s, 3, 0, 365)) {
    return false;
  }
  if (!s.empty() && s.front() == '/') {
    s.remove_prefix(1);
    return readClock(s, 167);
  }
  return true;
}

// std offset [dst [offset] [,rule,rule]], the whole text.
bool isPosixTzString(std::string_view s) {
  if (!readZoneName(s) || !readClock(s, 24)) return false;
  if (s.empty()) return true;
  if (!readZoneName(s)) return false;
  if (!s.empty() && s.front() != ',' && !readClock(s, 24)) return false;
  if (s.empty()) return true;  // daylight time by the library's default rules
  if (s.front() != ',') return false;
  s.remove_prefix(1);
  if (!readRule(s) || s.empty() || s.front() != ',') return false;
  s.remove_prefix(1);
  return readRule(s) && s.empty();
}

bool isZoneInfoFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  const ssize_t n = ::read(fd, magic, sizeof magic);
  ::close(fd);
  return n == 4 && std::memcmp(magic, "TZif", 4) == 0;
}

bool isUsableTz(std::string_view tz) {
  if (!tz.empty() && tz.front() == ':') tz.remove_prefix(1);
  if (tz.empty()) return true;  // the library's UTC
  std::string path;
  if (tz.front() == '/') {
    path = tz;
  } else {
    const char* dir = std::getenv("TZDIR");
    path = dir && *dir ? dir : "/usr/share/zoneinfo";
    path += '/';
    path += tz;
  }
  return isZoneInfoFile(path) || isPosixTzString(tz);
}

// ---- The offset in force now -------------------------------------------------------------------

constexpr time_t kWeek = time_t{7} * 24 * 60 * 60;
constexpr int kWeeksAhead = 53;

TimeZoneInformation readZoneNow(time_t now) {
  TimeZoneInformation info;  // Invalid until proven otherwise
  ::tzset();                 // takes up a changed TZ or a replaced /etc/localtime
  struct tm local = {};
  if (!::localtime_r(&now, &local)) return info;
  const long offsetNow = local.tm_gmtoff;
  const bool daylightNow = local.tm_isdst > 0;

  // The other flavour's offset, from the coming year; none found means the zone keeps one flavour
  // all year (no daylight time at all, or daylight time all year round).
  bool found = false;
  long otherOffset = 0;
  for (int week = 1; week <= kWeeksAhead && !found; ++week) {
    const time_t then = now + week * kWeek;
    struct tm t = {};
    if (::localtime_r(&then, &t) && (t.tm_isdst > 0) != daylightNow) {
      found = true;
      otherOffset = t.tm_gmtoff;
    }
  }

  if (daylightNow) {
    // With daylight time all year the library's standard offset of the rules stands in.
    const long standardOffset = found ? otherOffset : -::timezone;
    info.Status = TimeZoneStatus::Daylight;
    info.Bias = static_cast<int32_t>(-standardOffset / 60);
    info.DaylightBias = static_cast<int32_t>(-offsetNow / 60) - info.Bias;
  } else {
    info.Status = found ? TimeZoneStatus::Standard : TimeZoneStatus::Unknown;
    info.Bias = static_cast<int32_t>(-offsetNow / 60);
    if (found) info.DaylightBias = static_cast<int32_t>(-otherOffset / 60) - info.Bias;
  }
  return info;
}

// What one thread last answered. The answer is a function of the zone setting and of the clock's
// whole second (transitions fall on whole seconds), so within one second and an unchanged TZ it
// is still the answer; a new second or a changed TZ reads the zone afresh. Asking the C library
// at every call would cost a tzset() — with TZ unset a stat() of /etc/localtime — and 50-odd
// conversions per call, far more than the whole date conversion. The price: a replaced
// /etc/localtime is seen up to one second late.
struct LastAnswer {
  bool Filled = false;
  bool TzSet = false;
  std::string Tz;
  bool TzUsable = true;  // the verdict for Tz, kept per distinct TZ text
  time_t Second = 0;
  TimeZoneInformation Info;
};

class SystemZone final : public TimeZone {
 public:
  TimeZoneInformation GetTimeZoneInformation() const override {
    thread_local LastAnswer last;
    const char* tz = std::getenv("TZ");
    const time_t now = std::time(nullptr);
    const bool sameTz = last.Filled && last.TzSet == (tz != nullptr) && (!tz || last.Tz == tz);
    if (sameTz && last.Second == now) return last.Info;
    if (!sameTz) {
      last.TzSet = tz != nullptr;
      last.Tz = tz ? tz : "";
      last.TzUsable = !tz || isUsableTz(last.Tz);
    }
    last.Filled = true;
    last.Second = now;
    last.Info = last.TzUsable ? readZoneNow(now) : TimeZoneInformation{};
    return last.Info;
  }

  // The C library's own local time for that moment: what ls and every other program show.
  std::optional<int32_t> UtcOffsetSecondsAt(int64_t unixSeconds) const override {
    ::tzset();
    const time_t moment = static_cast<time_t>(unixSeconds);
    struct tm local = {};
    if (!::localtime_r(&moment, &local)) return std::nullopt;
    return static_cast<int32_t>(local.tm_gmtoff);
  }
};

}  // namespace

const TimeZone& SystemTimeZone() {
  static const SystemZone zone;
  return zone;
}

}  // namespace quillmark::platform
