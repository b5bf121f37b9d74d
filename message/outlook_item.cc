/*
 * Gets from an Outlook item the times it was sent and delivered, or the header text to look for a
 * date in. LoadOutlookItem tests and opens the file and passes it to ReadOutlookItem, which finds
 * the streams under the root and has ReadTopLevelTimes parse the properties. The properties must
 * be read first, as a submit time there makes the headers unnecessary. DateTextOf stands apart and
 * turns a time into Date text.
 */
#include "message/outlook_item.h"

#include <cstdio>

#include "common/ascii.h"
#include "common/exceptions.h"
#include "common/text_convert.h"
#include "message/compound_file.h"
#include "message/read_file_exclusive_stream.h"

namespace quillmark::message {
namespace {

constexpr size_t kTopLevelHeaderBytes = 32;
constexpr size_t kPropertyEntryBytes = 16;
constexpr uint16_t kTypeTime = 0x0040;
constexpr uint16_t kClientSubmitTime = 0x0039;
constexpr uint16_t kMessageDeliveryTime = 0x0E06;

// No real item comes near these; a stream that claims more is not read.
constexpr uint64_t kMaxPropertyStreamBytes = uint64_t{16} << 20;
constexpr uint64_t kMaxTransportHeaderBytes = uint64_t{32} << 20;

constexpr char16_t kPropertyStream[] = u"__properties_version1.0";
constexpr char16_t kUnicodeHeaders[] = u"__substg1.0_007D001F";
constexpr char16_t kEightBitHeaders[] = u"__substg1.0_007D001E";

uint32_t le32(const char* p) {
  uint32_t value = 0;
  // Goes from the highest byte down, which gives the same value on any machine; the cast keeps
  // bytes from 0x80 up from being sign-extended.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(p[i]);
  return value;
}

uint64_t le64(const char* p) { return uint64_t{le32(p)} | uint64_t{le32(p + 4)} << 32; }

// A Unicode string property: UTF-16LE, perhaps with a closing NUL. A lone surrogate is kept as
// it is and becomes what the conversion makes of it.
std::string utf8OfUtf16(const std::string& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 characters.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return common::TextToUtf8(text);
}

}  // namespace

OutlookTimes ReadTopLevelTimes(std::string_view stream) {
  if (stream.size() < kTopLevelHeaderBytes) throw ECompoundFileUnreadable();
  OutlookTimes times;
  // An entry cut short at the end is ignored: a stream of 58 bytes holds the header, one entry and
  // 10 bytes that are not read.
  for (size_t at = kTopLevelHeaderBytes; at + kPropertyEntryBytes <= stream.size();
       at += kPropertyEntryBytes) {
    const uint32_t tag = le32(stream.data() + at);
    // The low half of the tag is the type and the high half the id: the bytes 40 00 39 00 read as
    // 0x00390040, a submit time.
    if ((tag & 0xFFFF) != kTypeTime) continue;
    const uint16_t id = static_cast<uint16_t>(tag >> 16);
    const FileTimeTicks value = le64(stream.data() + at + 8);
    // The first entry counts if an id comes twice.
    if (id == kClientSubmitTime && !times.SubmitTime) times.SubmitTime = value;
    if (id == kMessageDeliveryTime && !times.DeliveryTime) times.DeliveryTime = value;
  }
  return times;
}

std::u16string DateTextOf(FileTimeTicks ticks) {
  static constexpr char kDays[7][4] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static constexpr char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Seconds from 1601 to 1970; milliseconds and below are dropped, as no Date text holds them.
  constexpr int64_t kUnixEpochSeconds = 11644473600;
  // Divided while still unsigned, so that even the largest tick count fits the signed type.
  const int64_t seconds = static_cast<int64_t>(ticks / 10'000'000) - kUnixEpochSeconds;
  // Rounds down before 1970 as well: second -1 is day -1 with 86399 seconds in it, which is
  // 23:59:59 on 31 December 1969.
  const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const int64_t inDay = seconds - days * 86400;
  // The civil date of a day count since 1970-01-01, in 400-year eras of 146,097 days.
  const int64_t shifted = days + 719468;
  const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const int64_t dayOfEra = shifted - era * 146097;
  // Years run from March here, so a leap day comes last. Day 0 gives era 4, day of era 135080,
  // year of era 369 and day of year 306, which end as 1 January 1970.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // March is 0
  const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  // Day 0 was a Thursday, where kDays starts; the second modulo keeps earlier days in range, -1
  // giving 6, Wednesday.
  const int64_t weekday = ((days % 7) + 7) % 7;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04lld %02d:%02d:%02d +0000", kDays[weekday],
                static_cast<int>(day), kMonths[month - 1], static_cast<long long>(year),
                static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                static_cast<int>(inDay % 60));
  return common::TextFromUtf8(text);
}

OutlookItem ReadOutlookItem(platform::ReadableFile& file) {
  const CompoundFile compound(file);
  OutlookItem item;
  // One pass over the root's entries finds all three streams.
  std::optional<uint32_t> properties, unicode, eightBit;
  for (const uint32_t child : compound.Children(CompoundFile::kRoot)) {
    const CompoundFile::Entry& entry = compound.EntryAt(child);
    // A storage with a matching name is passed over, as it holds no bytes to read.
    if (entry.Type != CompoundFile::EntryType::Stream) continue;
    const auto same = [&](std::u16string_view name) {
      return common::SameAsciiTextIgnoringCase(entry.Name, name);
    };
    if (!properties && same(kPropertyStream)) properties = child;
    if (!unicode && same(kUnicodeHeaders)) unicode = child;
    if (!eightBit && same(kEightBitHeaders)) eightBit = child;
  }
  if (properties)
    item.Times = ReadTopLevelTimes(compound.ReadStream(*properties, kMaxPropertyStreamBytes));
  // The headers are only needed without a submit time; they are read then only.
  if (!item.Times.SubmitTime) {
    // The Unicode form wins when an item has both.
    if (unicode)
      item.TransportHeaders = utf8OfUtf16(compound.ReadStream(*unicode, kMaxTransportHeaderBytes));
    else if (eightBit)
      item.TransportHeaders = compound.ReadStream(*eightBit, kMaxTransportHeaderBytes);
  }
  return item;
}

OutlookItem LoadOutlookItem(const std::u16string& fileName, const platform::Services& services) {
  // The same test and open as a message file's load.
  const std::string pathBytes = common::PathToBytes(fileName);
  const platform::FileStatus status = services.Files.Status(pathBytes, true);
  // An unreadable status goes on to the open, which then reports the reason; a folder or a missing
  // file is refused here.
  if (status.Kind != platform::FileKind::Regular && status.Kind != platform::FileKind::Unreadable)
    throw common::EQmMessageCannotLoad(u"Cannot load message from file " + fileName);
  TQmReadFileExclusiveStream stream(services.Files, fileName, pathBytes,
                                    status.Kind == platform::FileKind::Regular);
  OutlookItem item = ReadOutlookItem(stream.File());
  item.StatusAtLoad = status;
  return item;
}

}  // namespace quillmark::message
