// Text helpers shared by the date parser, the header list and header interpretation.
// Positions are 1-based, as in the rules these helpers implement; 0 means "not found".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/trim.h"
#include "platform/case_fold.h"

namespace quillmark::common {

// Trimming removes every character whose code is U+0020 or below (the views: common/trim.h).
std::u16string Trim(std::u16string_view text);
std::u16string TrimLeft(std::u16string_view text);
std::u16string TrimRight(std::u16string_view text);
void TrimInPlace(std::u16string& text);

// The text with every CR LF pair turned into a bare LF; lone CRs stay. For showing texts whose
// lines end with CR LF (report and box texts) where a line ends with LF.
std::u16string CrLfToLf(std::u16string_view text);

// 1-based position of the first occurrence of part in text (exact comparison), 0 when absent.
// An empty part is never found.
size_t PositionOf(std::u16string_view part, std::u16string_view text);

// Text of source before the first delimiter (all of it when there is none). With remove set,
// source becomes the text after that delimiter (empty when there was none).
std::u16string TakeUpTo(std::u16string& source, std::u16string_view delimiter, bool remove);

// True when text has a character at the 1-based position and it equals ch.
bool CharAtIs(std::u16string_view text, size_t position, char16_t ch);

// Whole texts equal with letter case ignored (and nothing else ignored).
using platform::SameTextIgnoringCase;

// Trims, then reads an optional "+" or "-" followed by decimal digits, or by hexadecimal digits
// introduced by "$", "x", "X", "0x" or "0X". Decimal values must fit a signed 32-bit integer;
// hexadecimal ones may use all 32 bits (FFFFFFFF is -1). Anything else fails.
bool TryTrimmedTextToInt(std::u16string_view text, int32_t& value);
// As above; throws EConvertError on failure.
int32_t TrimmedTextToInt(std::u16string_view text);
// As above; gives defaultValue on failure.
int32_t TrimmedTextToIntOr(std::u16string_view text, int32_t defaultValue);

}  // namespace quillmark::common
