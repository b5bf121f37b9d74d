// Fuzzes loading a message: TQmMessage::LoadFromStream over a memory stream of any bytes, then
// the look-up of "Date" that stamping makes.
//
// Input: one byte of choices, then the bytes of the file. Bits 0-1 pick the local zone (the last
// one cannot be read); bit 2 puts a header line of 16377 bytes in front, so that the line length
// limit is within a short input's reach; bit 3 puts 327 header lines of 100 bytes in front, so
// that the input runs over the line source's first chunk of 32768 bytes.
//
// Checked against a plain reading of the line and header-block rules: the load gives a message or
// one of the failures the loader names (an over-long line, a header block too large, an
// unreadable zone for a parsable Date), nothing else; Headers holds exactly the lines read, also
// after a failure; the Date value is the one the look-up rules give and the message's date is
// InternetDateToLocal of it; ProcessHeaders never changes Headers; a second load into the same
// message gives the same result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "maildate/internet_date.h"
#include "maildate/zone_offset.h"
#include "message/message.h"
#include "message/stream.h"
#include "platform/date_locale.h"
#include "platform/file_system.h"
#include "platform/time_zone.h"

namespace quillmark::fuzz {
namespace {

using platform::TimeZoneStatus;

constexpr size_t kMaxLineLength = 16384;
constexpr size_t kPaddedLineLength = 16377;

enum class Outcome { Loaded, LineTooLong, BlockTooLarge, ZoneUnreadable };

struct Expected {
  Outcome What = Outcome::Loaded;
  std::vector<std::u16string> Lines;
};

// The header loop over the line reader, read plainly: the file's bytes followed by the
// end-of-message text its last byte calls for, cut at every LF. The bound on the whole header
// block lies far beyond what a fuzz input can reach, so a block too large is never expected.
Expected expectedLoad(const std::string& file, bool zoneReadable) {
  std::string bytes = file;
  const char last = file.empty() ? '\0' : file.back();
  bytes += last == '\n' ? ".\r\n" : last == '\r' ? "\n.\r\n" : "\r\n.\r\n";
  Expected expected;
  size_t start = 0;
  for (;;) {
    const size_t lf = bytes.find('\n', start);  // always found: the end text ends with LF
    const size_t length = lf - start;
    if (length > kMaxLineLength) {
      expected.What = Outcome::LineTooLong;
      return expected;
    }
    std::string line = bytes.substr(start, length);
    start = lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == ".") break;
    if (!line.empty() && line[0] == '.') line.erase(0, 1);
    if (line.empty()) break;
    expected.Lines.push_back(
        latin1FromBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
  }
  if (!zoneReadable) {
    const ReferenceHeaders headers(expected.Lines, u": ", true);
    std::u16string date = headers.ValueOf(u"Date");
    common::TDateTime ignored = 0;
    if (maildate::ParseInternetDate(date, ignored)) expected.What = Outcome::ZoneUnreadable;
  }
  return expected;
}

std::vector<std::u16string> linesOf(const message::TQmHeaderList& headers) {
  std::vector<std::u16string> lines;
  lines.reserve(static_cast<size_t>(headers.Count()));
  for (int i = 0; i < headers.Count(); ++i) lines.emplace_back(headers.Line(i));
  return lines;
}

Outcome load(message::TQmMessage& msg, const std::string& file) {
  message::TQmMemoryStream stream(file);
  try {
    msg.LoadFromStream(stream, true);
    return Outcome::Loaded;
  } catch (const common::EQmReadLnMaxLineLengthExceeded& e) {
    check(e.Message() == u"Max line length exceeded.", "the long line's message", e.Message());
    return Outcome::LineTooLong;
  } catch (const common::EQmFailedToRetreiveTimeZoneInfo& e) {
    check(e.Message() == u"Failed attempting to retrieve time zone information.",
          "the zone failure's message", e.Message());
    return Outcome::ZoneUnreadable;
  } catch (const common::EQmException& e) {
    check(e.Message() == u"Header block too large.", "only the named EQmException", e.Message());
    return Outcome::BlockTooLarge;
  } catch (...) {
    fail("LoadFromStream throws only the failures it names");
  }
}

}  // namespace
}  // namespace quillmark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark;
  using namespace quillmark::fuzz;
  if (size == 0) return 0;
  const platform::TimeZoneInformation zones[] = {
      {TimeZoneStatus::Unknown, -540, 0, 0},
      {TimeZoneStatus::Standard, 0, 0, -60},
      {TimeZoneStatus::Daylight, 300, 0, -60},
      {TimeZoneStatus::Invalid, 0, 0, 0},
  };
  const platform::FixedTimeZone zone(zones[data[0] & 3]);
  const bool zoneReadable = (data[0] & 3) != 3;
  std::string file;
  if (data[0] & 8)
    for (int i = 0; i < 327; ++i) file += "X-Pad: " + std::string(92, 'x') + "\n";
  if (data[0] & 4) file += "X-Pad: " + std::string(kPaddedLineLength - 7, 'x');
  file.append(reinterpret_cast<const char*>(data + 1), size - 1);

  const Expected expected = expectedLoad(file, zoneReadable);
  const platform::Services services{platform::SystemFileSystem(), zone, platform::UserDateLocale()};
  message::TQmMessage msg(services);
  const Outcome outcome = load(msg, file);
  check(outcome == expected.What, "the load ends as the line rules say");
  const std::vector<std::u16string> lines = linesOf(msg.Headers());
  check(lines == expected.Lines, "Headers holds exactly the lines of the header block");

  if (outcome == Outcome::LineTooLong || outcome == Outcome::BlockTooLarge)
    check(msg.ContentType().empty(), "a block not read whole is not interpreted");
  const ReferenceHeaders reference(expected.Lines, u": ", true);
  const std::u16string date = msg.Headers().ValueOf(u"Date");
  check(date == reference.ValueOf(u"Date"), "ValueOf(\"Date\") follows the look-up rules", date);
  if (outcome == Outcome::Loaded) {
    check(msg.Date() == maildate::InternetDateToLocal(date, zone),
          "the message's date is InternetDateToLocal of the Date value", date);
    msg.ProcessHeaders();
    check(linesOf(msg.Headers()) == lines, "ProcessHeaders leaves Headers as it was");
  }
  if (outcome == Outcome::ZoneUnreadable) check(msg.Date() == 0, "a failed date step leaves 0");

  // Loading again starts from a cleared message.
  check(load(msg, file) == outcome, "a second load ends the same way");
  check(linesOf(msg.Headers()) == lines, "a second load reads the same lines");
  return 0;
}
