// Loading a message checked against a plain reading of the line and header-block rules: what the
// targets that feed whole files (load_message, header_blocks, hostile_blocks) share.
//
// CheckLoad loads the file through TQmMessage::LoadFromStream and checks: the load gives a message
// or one of the failures the loader names (an over-long line, a header block too large, an
// unreadable zone for a parsable Date), nothing else; Headers holds exactly the lines read, also
// after a failure; the value of every name asked for is the one the look-up rules give, and the
// message's date is InternetDateToLocal of the Date value; ProcessHeaders never changes Headers; a
// second load into the same message gives the same result. Every check is linear in the file's
// size, so that a target feeding blocks of megabytes still runs each within its time limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "maildate/internet_date.h"
#include "maildate/zone_offset.h"
#include "message/message.h"
#include "message/message_client.h"
#include "message/stream.h"
#include "platform/date_locale.h"
#include "platform/file_system.h"
#include "platform/time_zone.h"

namespace quillmark::fuzz {

constexpr size_t kMaxLineLength = 16384;

// The names ProcessHeaders looks up, which every load asks for again.
constexpr std::u16string_view kInterpretedNames[] = {u"Content-Type",
                                                     u"Content-Transfer-Encoding",
                                                     u"Content-Disposition",
                                                     u"Subject",
                                                     u"From",
                                                     u"Message-Id",
                                                     u"Newsgroups",
                                                     u"To",
                                                     u"Cc",
                                                     u"Bcc",
                                                     u"Organization",
                                                     u"Disposition-Notification-To",
                                                     u"Return-Receipt-To",
                                                     u"References",
                                                     u"Reply-To",
                                                     u"Return-Path",
                                                     u"Date",
                                                     u"Sender",
                                                     u"Priority",
                                                     u"X-Priority",
                                                     u"MIME-Version"};

// A fixed zone of each kind, the last one unreadable; picked by the low two bits of a choice.
inline platform::TimeZoneInformation zoneOfChoice(uint8_t choice) {
  using platform::TimeZoneStatus;
  const platform::TimeZoneInformation zones[] = {
      {TimeZoneStatus::Unknown, -540, 0, 0},
      {TimeZoneStatus::Standard, 0, 0, -60},
      {TimeZoneStatus::Daylight, 300, 0, -60},
      {TimeZoneStatus::Invalid, 0, 0, 0},
  };
  return zones[choice & 3];
}

enum class Outcome { Loaded, LineTooLong, BlockTooLarge, ZoneUnreadable };

struct ExpectedLoad {
  Outcome What = Outcome::Loaded;
  std::vector<std::u16string> Lines;
};

// The header loop over the line reader, read plainly: the file's bytes followed by the
// end-of-message text its last byte calls for, cut at every LF; the block bound counted as the
// loader documents it.
inline ExpectedLoad expectedLoad(const std::string& file, bool zoneReadable) {
  std::string bytes = file;
  const char last = file.empty() ? '\0' : file.back();
  bytes += last == '\n' ? ".\r\n" : last == '\r' ? "\n.\r\n" : "\r\n.\r\n";
  ExpectedLoad expected;
  size_t start = 0;
  size_t blockBytes = 0;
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
    blockBytes += message::TQmMessageClient::HeaderLineBytes(line.size());
    if (blockBytes > message::TQmMessageClient::MaxHeaderBlockBytes) {
      expected.What = Outcome::BlockTooLarge;
      return expected;
    }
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

inline std::vector<std::u16string> linesOf(const message::TQmHeaderList& headers) {
  std::vector<std::u16string> lines;
  lines.reserve(static_cast<size_t>(headers.Count()));
  for (int i = 0; i < headers.Count(); ++i) lines.emplace_back(headers.Line(i));
  return lines;
}

inline Outcome load(message::TQmMessage& msg, const std::string& file) {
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

// Loads the file under the zone chosen (zoneOfChoice) and checks everything above; names are
// looked up besides the interpreted ones and "Date".
inline void checkLoad(const std::string& file, uint8_t zoneChoice,
                      const std::vector<std::u16string>& names = {}) {
  const platform::FixedTimeZone zone(zoneOfChoice(zoneChoice));
  const bool zoneReadable = (zoneChoice & 3) != 3;
  const ExpectedLoad expected = expectedLoad(file, zoneReadable);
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
  const auto lookUp = [&](std::u16string_view name) {
    check(msg.Headers().IndexOfName(name) == reference.IndexOfName(name), "IndexOfName", name);
    check(msg.Headers().ValueOf(name) == reference.ValueOf(name), "ValueOf", name);
  };
  for (const std::u16string_view name : kInterpretedNames) lookUp(name);
  for (const std::u16string& name : names) lookUp(name);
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
}

}  // namespace quillmark::fuzz
