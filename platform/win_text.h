// Windows only: between the UTF-16 of Win32 and the path bytes the platform interfaces carry.
//
// Paths cross the interfaces as bytes. On Windows these are the UTF-8 of the UTF-16 name, with
// the escapes of common/text_convert.h kept apart: a name's unpaired surrogate is written as its
// three-byte form (as WTF-8 does), and a byte that is no part of a well-formed sequence stands
// for the unpaired surrogate U+DC00 + byte, which is how the core writes such a surrogate back.
// So every Windows name survives the trip from FindNextFileW through the core to CreateFileW.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::platform {

std::wstring WideFromPathBytes(std::string_view bytes);
std::string PathBytesFromWide(std::wstring_view text);

// Texts of the system (messages, locale facts) as UTF-16 in the interfaces' char16_t.
std::u16string TextFromWide(std::wstring_view text);
std::wstring WideFromText(std::u16string_view text);

}  // namespace quillmark::platform
