/*
 * Converts between a date-time and a 32-bit packed date by shifting fields into place and masking
 * them out again. Fields lie from year down to second, so packed values compare in time order.
 * ToFileDate reports failure as 0, which both unpacking functions refuse.
 */
#include "batch/file_date.h"

namespace quillmark::batch {

FileDate ToFileDate(common::TDateTime dateTime) {
  common::DateTimeParts p;
  if (!common::TryDecodeDateTime(dateTime, p)) return 0;
  // The year has seven bits: 2107 - 1980 = 127 is the most they hold.
  if (p.Year < 1980 || p.Year > 2107) return 0;
  // 2011-03-15 10:20:30 packs 31, 3, 15, 10, 20 and 15 into 0x3E6F528F.
  return (static_cast<FileDate>(p.Year - 1980) << 25) | (static_cast<FileDate>(p.Month) << 21) |
         (static_cast<FileDate>(p.Day) << 16) | (static_cast<FileDate>(p.Hour) << 11) |
         (static_cast<FileDate>(p.Minute) << 5) | static_cast<FileDate>(p.Second / 2);
}

bool TryUnpackFileDate(FileDate packed, common::DateTimeParts& parts) {
  parts.Year = static_cast<int>(packed >> 25) + 1980;
  parts.Month = static_cast<int>((packed >> 21) & 0xF);
  parts.Day = static_cast<int>((packed >> 16) & 0x1F);
  parts.Hour = static_cast<int>((packed >> 11) & 0x1F);
  parts.Minute = static_cast<int>((packed >> 5) & 0x3F);
  parts.Second = static_cast<int>(packed & 0x1F) * 2;
  parts.Millisecond = 0;
  // Encoded only to check the fields; the results are dropped. A seconds field of 30 unpacks to 60
  // and fails here.
  common::TDateTime date = 0, time = 0;
  return common::TryEncodeDate(parts.Year, parts.Month, parts.Day, date) &&
         common::TryEncodeTime(parts.Hour, parts.Minute, parts.Second, 0, time);
}

bool TryFileDateToDateTime(FileDate packed, common::TDateTime& dateTime) {
  common::DateTimeParts p;
  if (!TryUnpackFileDate(packed, p)) return false;
  // Both parts are valid, so the sum is the moment (dates here are all after 1899).
  dateTime = common::EncodeDate(p.Year, p.Month, p.Day) +
             common::EncodeTime(p.Hour, p.Minute, p.Second, 0);
  return true;
}

}  // namespace quillmark::batch
