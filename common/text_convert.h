// Conversion between the system's UTF-16 texts and the bytes of the operating system.
//
// Linux file names are bytes, usually but not always UTF-8. TextFromUtf8 decodes UTF-8 and maps
// every byte that is not part of a well-formed sequence to a lone surrogate U+DC80..U+DCFF;
// PathToBytes maps those back, so any file name survives the round trip. TextToUtf8 is for
// display and log texts: it always yields valid UTF-8 and shows unpaired surrogates as U+FFFD.
// TextFromStrictUtf8 is for texts that declare themselves UTF-8 (a header's encoded words): any
// byte that is not part of a well-formed sequence makes the whole text invalid.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"  // CodePointAt, IsSurrogate

namespace quillmark::common {

std::u16string TextFromUtf8(std::string_view bytes);
// TextFromUtf8 onto the end of text.
void AppendTextFromUtf8(std::u16string& text, std::string_view bytes);
// Nothing when the bytes are not well-formed UTF-8: an overlong form, an encoded surrogate, a
// value beyond U+10FFFF, a cut sequence or a stray byte.
std::optional<std::u16string> TextFromStrictUtf8(std::string_view bytes);
std::string PathToBytes(std::u16string_view path);
std::string TextToUtf8(std::u16string_view text);

// Plain ASCII literals as UTF-16 (tests, messages built from C strings).
std::u16string AsciiToText(std::string_view ascii);

}  // namespace quillmark::common
