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

size_t FindChar(std::u16string_view text, char16_t ch) {
  const size_t n = text.size();
  const char16_t* p = text.data();
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(ch));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Two mask bits per matching character: the lowest set bit, halved, is its index.
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, wanted));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
  for (; i < n; ++i)
    if (p[i] == ch) return i;
  return std::u16string_view::npos;
}

namespace {

// A mask of two bits per unit of the eight at p that lies beyond ASCII.
int nonAsciiMask(const char16_t* p) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_and_si128(chunk, _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) ^ 0xFFFF;
}

}  // namespace

size_t FindNonAscii(std::u16string_view text) {
  const size_t n = text.size();
  const char16_t* p = text.data();
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (const int mask = nonAsciiMask(p + i); mask != 0)
      return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  for (; i < n; ++i)
    if (p[i] >= 0x80) return i;
  return std::u16string_view::npos;
}

size_t NarrowAscii(std::u16string_view text, char* out) {
  const size_t n = text.size();
  const char16_t* p = text.data();
  size_t i = 0;
  // Eight units at a time while all eight are ASCII; the group with the first other unit, and
  // the tail, one by one.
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

void WidenBytes(const uint8_t* bytes, size_t count, char16_t* out) {
  portable::WidenBytes(bytes, count, out);
}

size_t NarrowAscii(std::u16string_view text, char* out) { return portable::NarrowAscii(text, out); }

#endif

}  // namespace quillmark::common
