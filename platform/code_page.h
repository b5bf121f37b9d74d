// Text in the character sets the system knows by name ("Shift_JIS", "EUC-JP", "Big5", "UTF-7"),
// for the header words whose charset has no coder of its own. Linux asks ICU (its own alias
// table); Windows asks MultiByteToWideChar with the code page of the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::platform {

// Whether the system has a conversion for the charset.
bool HasCharSet(std::u16string_view charSet);

// How bytes or characters the charset cannot map are handled.
enum class Unmappable {
  Substitute,  // they become the charset's substitution character
  Fail,        // the whole conversion gives nothing
};

// The bytes as text of the charset; the empty text for an unknown charset or a failure.
std::u16string DecodeCharSet(std::u16string_view charSet, const std::vector<uint8_t>& bytes,
                             Unmappable unmappable);

// The text as bytes of the charset; none for an unknown charset or a failure.
std::vector<uint8_t> EncodeCharSet(std::u16string_view charSet, std::u16string_view text,
                                   Unmappable unmappable);

}  // namespace quillmark::platform
