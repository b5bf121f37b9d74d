// The packed 32-bit file date a stamp is made from: the date word in the upper 16 bits
// (year - 1980, month, day) and the time word in the lower 16 bits (hour, minute, second / 2).
// Its resolution is 2 seconds and it covers the years 1980 to 2107; 0 stands for a moment that
// cannot be packed.
#pragma once

#include <cstdint>

#include "common/date_time.h"

namespace quillmark::batch {

using FileDate = uint32_t;

// Rounds to the millisecond, drops the milliseconds and rounds an odd second down. 0 for a
// year before 1980 or after 2107 (and for a value that is no date at all).
FileDate ToFileDate(common::TDateTime dateTime);

// The fields of a packed value; false when they are no valid date and time of day (0 among
// them: month 0 and day 0).
bool TryUnpackFileDate(FileDate packed, common::DateTimeParts& parts);

// The local date-time a packed value stands for; false as above.
bool TryFileDateToDateTime(FileDate packed, common::TDateTime& dateTime);

}  // namespace quillmark::batch
