// Small readings of single header values used when a message's headers are interpreted.
#pragma once

#include <string>
#include <string_view>

#include "message/line_list.h"

namespace quillmark::message {

enum TQmMessagePriority { mpHighest = 0, mpHigh = 1, mpNormal = 2, mpLow = 3, mpLowest = 4 };

// "non-urgent" anywhere (letter case ignored) is mpLow, else "urgent" is mpHigh; otherwise the
// first word read as a number (3 when it is none), minus 1: "1" to "5" give mpHighest to
// mpLowest. Numbers outside 1 to 5 are held to the nearest end of that range.
TQmMessagePriority PriorityFromText(std::u16string_view value);

// "<" in front and ">" at the end unless already there; an empty id stays empty.
std::u16string EnsureMessageIdBrackets(std::u16string_view id);

// Empties list and adds the trimmed, non-empty pieces of value cut at commas. A comma does not
// cut while exactly one double quote has been seen in the current piece (two or three do not
// protect it: kept as it always was).
void SplitCommaList(LineList& list, std::u16string_view value);

}  // namespace quillmark::message
