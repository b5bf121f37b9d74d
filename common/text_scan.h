// Scans that every header line and every path goes through: finding a character in a text,
// finding the first unit beyond ASCII, widening bytes to UTF-16 units and narrowing ASCII units
// to bytes. Where the compiler targets a processor with SSE2 (every x86-64) they work
// eight or sixteen characters at a time; everywhere else one character at a time.
//
// Both forms are always compiled. The portable ones are what other processors (arm64) run, and
// the tests hold the vector ones to them on x86-64. Building with QUILLMARK_PORTABLE_SCANS
// defined leaves the vector forms out on x86-64 too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__) && !defined(QUILLMARK_PORTABLE_SCANS)
#define QUILLMARK_SSE2_SCANS 1
#endif

namespace quillmark::common {

// Index of the first ch in text, std::u16string_view::npos when there is none.
size_t FindChar(std::u16string_view text, char16_t ch);

// Index of the first unit above 0x7F in text, std::u16string_view::npos when it is all ASCII.
size_t FindNonAscii(std::u16string_view text);

// Index of the first unit in text that is ch or above 0x7F, std::u16string_view::npos when there
// is none: where a name ends, and whether it is ASCII up to there, in one pass.
size_t FindCharOrNonAscii(std::u16string_view text, char16_t ch);

// Writes count UTF-16 units to out, each the code of one byte (0..255, as Latin-1).
void WidenBytes(const uint8_t* bytes, size_t count, char16_t* out);

// Writes the ASCII units at the start of text to out, one byte each, up to the first unit above
// 0x7F; gives their number. out has room for text.size() bytes; what lies beyond the units
// written is unspecified.
size_t NarrowAscii(std::u16string_view text, char* out);

// True when the functions above use the vector forms.
#if defined(QUILLMARK_SSE2_SCANS)
inline constexpr bool kVectorScans = true;
#else
inline constexpr bool kVectorScans = false;
#endif

namespace portable {
size_t FindChar(std::u16string_view text, char16_t ch);
size_t FindNonAscii(std::u16string_view text);
size_t FindCharOrNonAscii(std::u16string_view text, char16_t ch);
void WidenBytes(const uint8_t* bytes, size_t count, char16_t* out);
size_t NarrowAscii(std::u16string_view text, char* out);
}  // namespace portable

}  // namespace quillmark::common
