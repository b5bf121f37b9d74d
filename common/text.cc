#include "common/text.h"

#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::common {
namespace {

bool isTrimmed(char16_t c) { return c <= u' '; }

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::u16string_view TrimView(std::u16string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && isTrimmed(text[first])) ++first;
  while (last > first && isTrimmed(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::u16string Trim(std::u16string_view text) { return std::u16string(TrimView(text)); }

std::u16string TrimLeft(std::u16string_view text) {
  size_t first = 0;
  while (first < text.size() && isTrimmed(text[first])) ++first;
  return std::u16string(text.substr(first));
}

std::u16string TrimRight(std::u16string_view text) {
  size_t last = text.size();
  while (last > 0 && isTrimmed(text[last - 1])) --last;
  return std::u16string(text.substr(0, last));
}

size_t PositionOf(std::u16string_view part, std::u16string_view text) {
  if (part.empty()) return 0;
  const size_t at = text.find(part);
  return at == std::u16string_view::npos ? 0 : at + 1;
}

std::u16string TakeUpTo(std::u16string& source, std::u16string_view delimiter, bool remove) {
  const size_t p = PositionOf(delimiter, source);
  if (p == 0) {
    std::u16string result;
    if (remove)
      result.swap(source);
    else
      result = source;
    return result;
  }
  std::u16string result = source.substr(0, p - 1);
  if (remove) source.erase(0, p - 1 + delimiter.size());
  return result;
}

bool CharAtIs(std::u16string_view text, size_t position, char16_t ch) {
  return position >= 1 && position <= text.size() && text[position - 1] == ch;
}

bool TryTrimmedTextToInt(std::u16string_view text, int32_t& value) {
  const std::u16string_view t = TrimView(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    negative = t[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < t.size() && (t[i] == u'$' || t[i] == u'x' || t[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= t.size()) return false;
  uint64_t magnitude = 0;
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; i < t.size(); ++i) {
    const int digit = hex ? hexDigit(t[i]) : (t[i] >= u'0' && t[i] <= u'9' ? t[i] - u'0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  // Hexadecimal values use all 32 bits: FFFFFFFF reads as -1.
  auto bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

int32_t TrimmedTextToInt(std::u16string_view text) {
  int32_t value = 0;
  if (!TryTrimmedTextToInt(text, value))
    throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid integer value");
  return value;
}

int32_t TrimmedTextToIntOr(std::u16string_view text, int32_t defaultValue) {
  int32_t value = 0;
  return TryTrimmedTextToInt(text, value) ? value : defaultValue;
}

}  // namespace quillmark::common
