#include "message/text_encoding.h"

#include <atomic>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmark::message {
namespace {

std::atomic<TQm8BitEncoding*> shared8Bit{nullptr};

class AsciiEncodingImpl final : public TEncoding {
 public:
  using TEncoding::GetBytes;
  using TEncoding::GetString;
  void GetBytes(std::u16string_view text, TQmBytes& bytes) const override;
  void GetString(const uint8_t* bytes, size_t count, std::u16string& text) const override;
};

}  // namespace

TQmBytes TEncoding::GetBytes(std::u16string_view text) const {
  TQmBytes bytes;
  GetBytes(text, bytes);
  return bytes;
}

std::u16string TEncoding::GetString(const uint8_t* bytes, size_t count) const {
  std::u16string text;
  GetString(bytes, count, text);
  return text;
}

void AsciiEncodingImpl::GetBytes(std::u16string_view text, TQmBytes& bytes) const {
  bytes.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    bytes[i] = text[i] < 0x80 ? static_cast<uint8_t>(text[i]) : uint8_t{'?'};
}

void AsciiEncodingImpl::GetString(const uint8_t* bytes, size_t count, std::u16string& text) const {
  text.resize(count);
  for (size_t i = 0; i < count; ++i) text[i] = bytes[i] < 0x80 ? char16_t{bytes[i]} : u'?';
}

const TEncoding& AsciiEncoding() {
  static const AsciiEncodingImpl instance;
  return instance;
}

void TQm8BitEncoding::GetBytes(std::u16string_view text, TQmBytes& bytes) const {
  bytes.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    bytes[i] = text[i] < 0x100 ? static_cast<uint8_t>(text[i]) : uint8_t{'?'};
}

void TQm8BitEncoding::GetString(const uint8_t* bytes, size_t count, std::u16string& text) const {
  text.resize(count);
  char16_t* out = text.data();
#if defined(__SSE2__)
  // Every header line passes through here: sixteen (or eight) bytes at a time, the last group
  // overlapping the one before it instead of a byte-by-byte tail.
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
    return;
  }
  if (count >= 8) {
    widen8(0);
    widen8(count - 8);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) out[i] = bytes[i];
}

const TQm8BitEncoding& Shared8BitEncoding() {
  if (TQm8BitEncoding* published = shared8Bit.load(std::memory_order_acquire)) return *published;
  auto mine = std::make_unique<TQm8BitEncoding>();
  TQm8BitEncoding* expected = nullptr;
  if (shared8Bit.compare_exchange_strong(expected, mine.get(), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
    return *mine.release();  // published; lives as long as the process
  return *expected;          // lost the race: ours goes, the published one is used
}

}  // namespace quillmark::message
