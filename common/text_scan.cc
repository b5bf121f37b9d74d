#include "common/text_scan.h"

#if defined(QUILLMARK_SSE2_SCANS)
#include <emmintrin.h>
#endif

namespace quillmark::common {

namespace portable {

size_t FindChar(std::u16string_view text, char16_t ch) { return text.find(ch); }

size_t FindNonAscii(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 0x80) return i;
  return std::u16string_view::npos;
}

size_t FindCharOrNonAscii(std::u16string_view text, char16_t ch) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == ch || text[i] >= 0x80) return i;
  return std::u16string_view::npos;
}

void WidenBytes(const uint8_t* bytes, size_t count, char16_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = bytes[i];
}

size_t NarrowAscii(std::u16string_view text, char* out) {
  size_t i = 0;
  for (; i < text.size() && text[i] < 0x80; ++i) out[i] = static_cast<char>(text[i]);
  return i;
}

}  // namespace portable

#if defined(QUILLMARK_SSE2_SCANS)

namespace {

// Two mask bits for each unit of chunk that lies beyond ASCII.
__m128i nonAsciiUnits(__m128i chunk) {
  const __m128i high = _mm_and_si128(chunk, _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_xor_si128(_mm_cmpeq_epi16(high, _mm_setzero_si128()), _mm_set1_epi16(-1));
}

__m128i load8(const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// A mask of two bits per unit of the eight at p that lies beyond ASCII.
int nonAsciiMask(const char16_t* p) { return _mm_movemask_epi8(nonAsciiUnits(load8(p))); }

// Index of the first unit that matches (all ones in its lane of matches(eight units)) or, in a
// text under eight units, for which test(unit) holds. A longer text ends with a group that
// overlaps the one before it instead of a unit-by-unit tail: the units the two share were no
// match, so the first match in the last group is the first of the text.
template <typename Matches, typename Test>
size_t findFirst(std::u16string_view text, Matches matches, Test test) {
  const size_t n = text.size();
  const char16_t* p = text.data();
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (test(p[i])) return i;
    return std::u16string_view::npos;
  }
  // Two mask bits per matching unit: the lowest set bit, halved, is its index in the group.
  const auto firstIn = [&](size_t i) -> size_t {
    const int mask = _mm_movemask_epi8(matches(load8(p + i)));
    return mask == 0 ? std::u16string_view::npos
                     : i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  };
  for (size_t i = 0; i + 8 < n; i += 8)
    if (const size_t at = firstIn(i); at != std::u16string_view::npos) return at;
  return firstIn(n - 8);
}

}  // namespace

size_t FindChar(std::u16string_view text, char16_t ch) {
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(ch));
  return findFirst(
      text, [&](__m128i chunk) { return _mm_cmpeq_epi16(chunk, wanted); },
      [&](char16_t c) { return c == ch; });
}

size_t FindNonAscii(std::u16string_view text) {
  return findFirst(text, nonAsciiUnits, [](char16_t c) { return c >= 0x80; });
}

size_t FindCharOrNonAscii(std::u16string_view text, char16_t ch) {
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(ch));
  return findFirst(
      text,
      [&](__m128i chunk) {
        return _mm_or_si128(_mm_cmpeq_epi16(chunk, wanted), nonAsciiUnits(chunk));
      },
      [&](char16_t c) { return c == ch || c >= 0x80; });
}

size_t NarrowAscii(std::u16string_view text, char* out) {
  const size_t n = text.size();
  const char16_t* p = text.data();
  size_t i = 0;
  // Sixteen units at a time while all are ASCII, then eight; the group with the first other
  // unit, and the tail, one by one.
  for (; i + 16 <= n; i += 16) {
    const __m128i low = load8(p + i);
    const __m128i high = load8(p + i + 8);
    if (_mm_movemask_epi8(nonAsciiUnits(_mm_or_si128(low, high))) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
  for (; i + 8 <= n && nonAsciiMask(p + i) == 0; i += 8) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(chunk, chunk));
  }
  for (; i < n && p[i] < 0x80; ++i) out[i] = static_cast<char>(p[i]);
  return i;
}

void WidenBytes(const uint8_t* bytes, size_t count, char16_t* out) {
  // Sixteen (or eight) bytes at a time, the last group overlapping the one before it instead of
  // a byte-by-byte tail; texts under eight bytes go one by one.
  const __m128i zero = _mm_setzero_si128();
  auto widen16 = [&](size_t i) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(in, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(in, zero));
  };
  auto widen8 = [&](size_t i) {
    const __m128i in = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(in, zero));
  };
  if (count >= 16) {
    for (size_t i = 0; i + 16 < count; i += 16) widen16(i);
    widen16(count - 16);
  } else if (count >= 8) {
    widen8(0);
    widen8(count - 8);
  } else {
    portable::WidenBytes(bytes, count, out);
  }
}

#else

size_t FindChar(std::u16string_view text, char16_t ch) { return portable::FindChar(text, ch); }

size_t FindNonAscii(std::u16string_view text) { return portable::FindNonAscii(text); }

size_t FindCharOrNonAscii(std::u16string_view text, char16_t ch) {
  return portable::FindCharOrNonAscii(text, ch);
}

void WidenBytes(const uint8_t* bytes, size_t count, char16_t* out) {
  portable::WidenBytes(bytes, count, out);
}

size_t NarrowAscii(std::u16string_view text, char* out) { return portable::NarrowAscii(text, out); }

#endif

}  // namespace quillmark::common
