// Fuzzes the reading of an Outlook item's property stream and the Date text of the times it
// gives.
//
// Input: the bytes of a top-level property stream. Checked against a plain reading of the
// layout (a 32-byte header, then 16-byte entries whose tag's low half is the type and high half
// the property's id; a time is type 0x0040 and its FILETIME the entry's last 8 bytes; the first
// entry of each id counts). Each time found, and the stream's first 8 bytes as one, is written as
// a Date text, which the strict RFC 5322 reading in UTC must take as the same second (years 1900
// to 9999, which that reading holds).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/exceptions.h"
#include "maildate/rfc5322_date.h"
#include "message/compound_file.h"
#include "message/outlook_item.h"

namespace {

using quillmark::message::FileTimeTicks;

class Utc final : public quillmark::platform::TimeZone {
 public:
  quillmark::platform::TimeZoneInformation GetTimeZoneInformation() const override {
    return {quillmark::platform::TimeZoneStatus::Unknown, 0, 0, 0};
  }
  std::optional<int32_t> UtcOffsetSecondsAt(int64_t) const override { return 0; }
};

uint64_t le(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

void checkDateText(FileTimeTicks ticks) {
  const int64_t seconds = static_cast<int64_t>(ticks / 10'000'000) - 11644473600;
  // 1900-01-01 and 9999-12-31 23:59:59 UTC.
  if (seconds < -2208988800 || seconds > 253402300799) return;
  const std::u16string text = quillmark::message::DateTextOf(ticks);
  static const Utc utc;
  double local = 0;
  try {
    local = quillmark::maildate::ConvertStrictMailDate(text, utc);
  } catch (const quillmark::common::Exception&) {
    std::abort();  // a text of our own making must be read
  }
  if (std::llround((local - 25569.0) * 86400.0) != seconds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  if (size >= 8) checkDateText(le(data, 8));
  quillmark::message::OutlookTimes times;
  try {
    times = quillmark::message::ReadTopLevelTimes(stream);
  } catch (const quillmark::message::ECompoundFileUnreadable&) {
    if (size >= 32) std::abort();
    return 0;
  }
  if (size < 32) std::abort();
  std::optional<uint64_t> submit, delivery;
  for (size_t at = 32; at + 16 <= size; at += 16) {
    const uint64_t tag = le(data + at, 4);
    if ((tag & 0xFFFF) != 0x0040) continue;
    const uint64_t value = le(data + at + 8, 8);
    if ((tag >> 16) == 0x0039 && !submit) submit = value;
    if ((tag >> 16) == 0x0E06 && !delivery) delivery = value;
  }
  if (times.SubmitTime != submit || times.DeliveryTime != delivery) std::abort();
  if (submit) checkDateText(*submit);
  if (delivery) checkDateText(*delivery);
  return 0;
}
