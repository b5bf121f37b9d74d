// An Outlook item (.msg): a compound file whose root holds the message's properties. What this
// system reads of it is what tells when the message was sent: the client submit time
// (PidTagClientSubmitTime, 0x0039) and the delivery time (PidTagMessageDeliveryTime, 0x0E06) from
// the root's property stream, and the transport message headers (PidTagTransportMessageHeaders,
// 0x007D) the item was received with, as a Unicode or an 8-bit string. Nothing else of the item
// (its body, recipients and attachments) is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/services.h"

namespace quillmark::message {

// A moment as an item keeps it: a FILETIME, 100-nanosecond ticks since 1601-01-01 00:00 UTC.
using FileTimeTicks = uint64_t;

// The times in an item's top-level property stream.
struct OutlookTimes {
  std::optional<FileTimeTicks> SubmitTime;
  std::optional<FileTimeTicks> DeliveryTime;
};

// Reads the property stream of an item's root: a 32-byte header, then 16-byte entries (tag,
// flags, value). An entry of a time property with another type than a time is not a time. Throws
// ECompoundFileUnreadable for a stream shorter than its header.
OutlookTimes ReadTopLevelTimes(std::string_view stream);

// The Date text a time an item keeps stands for: an RFC 5322 date-time in +0000 ("Sat, 1 Jul
// 2023 23:59:59 +0000"), which every reading of a Date, strict or not, takes as that moment.
// What is below the second is dropped, as no Date text holds it; a year past 9999 is written
// with its digits and is then no date.
std::u16string DateTextOf(FileTimeTicks ticks);

struct OutlookItem {
  OutlookTimes Times;
  // The transport message headers as bytes to read as a message's header block (a Unicode
  // string as UTF-8, an 8-bit one as it is); none when the item has none.
  std::optional<std::string> TransportHeaders;
  // What the existence test before the open read of the file (links followed).
  platform::FileStatus StatusAtLoad;
};

// Opens the file as a message file is opened for reading (the same test, sharing and failures:
// EQmMessageCannotLoad, EFOpenError) and reads the item. Throws ECompoundFileUnreadable for a
// file that is no readable item.
OutlookItem LoadOutlookItem(const std::u16string& fileName, const platform::Services& services);

// The same from an opened file (fuzzing, tests).
OutlookItem ReadOutlookItem(platform::ReadableFile& file);

}  // namespace quillmark::message
