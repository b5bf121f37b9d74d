/*
 * Holds the string helpers for trimming, searching, cutting at a delimiter and reading integers.
 * TakeUpTo builds on PositionOf and its 1-based result, so it uses p - 1 as the index of the
 * delimiter. The throwing and the defaulting integer readers both go through TryTrimmedTextToInt
 * and differ only in what they do with its failure.
 */
#include "common/text.h"

#include "common/ascii.h"
#include "common/exceptions.h"
#include "common/text_scan.h"

namespace quillmark::common {

std::u16string Trim(std::u16string_view text) { return std::u16string(TrimView(text)); }

std::u16string TrimLeft(std::u16string_view text) { return std::u16string(TrimLeftView(text)); }

std::u16string TrimRight(std::u16string_view text) { return std::u16string(TrimRightView(text)); }

void TrimInPlace(std::u16string& text) {
  // The right end goes first, so the erase at the front has fewer characters to move.
  text.resize(TrimRightView(text).size());
  text.erase(0, text.size() - TrimLeftView(text).size());
}

std::u16string CrLfToLf(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) result += text[i];
  return result;
}

size_t PositionOf(std::u16string_view part, std::u16string_view text) {
  // Beyond giving the result, this guard keeps substr(1) and part[0] valid.
  if (part.empty()) return 0;
  // Each place of part's first character, found by the vector scan, is compared with the rest.
  const std::u16string_view rest = part.substr(1);
  for (size_t from = 0; from + part.size() <= text.size();) {
    // The window holds only places where the whole part still fits. The loop condition keeps its
    // length at 1 or more, so the subtraction cannot wrap.
    const size_t at = FindChar(text.substr(from, text.size() - from - rest.size()), part[0]);
    if (at == std::u16string_view::npos) return 0;
    if (text.substr(from + at + 1, rest.size()) == rest) return from + at + 1;
    from += at + 1;
  }
  return 0;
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
  // For "a;b" and ";" p is 2: one character is returned and two are erased, leaving "b".
  if (remove) source.erase(0, p - 1 + delimiter.size());
  return result;
}

bool CharAtIs(std::u16string_view text, size_t position, char16_t ch) {
  return position >= 1 && position <= text.size() && text[position - 1] == ch;
}

bool TryTrimmedTextToInt(std::u16string_view text, int32_t& value) {
  // The usual text, a few decimal digits and nothing else, at once: nine digits always fit.
  if (!text.empty() && text.size() <= 9) {
    int32_t digits = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
      digits = digits * 10 + (text[i] - u'0');
    if (i == text.size()) {
      value = digits;
      return true;
    }
  }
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
  // A sign or a hexadecimal prefix with no digit after it is no number.
  if (i >= t.size()) return false;
  uint64_t magnitude = 0;
  // A decimal magnitude may reach 0x80000000 only after a minus, so -2147483648 reads and
  // 2147483648 fails. Testing the limit after each digit keeps the 64-bit magnitude far from
  // overflow.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; i < t.size(); ++i) {
    const int digit = hex ? HexDigitValue(t[i]) : (t[i] >= u'0' && t[i] <= u'9' ? t[i] - u'0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  // Hexadecimal values use all 32 bits: FFFFFFFF reads as -1.
  auto bits = static_cast<uint32_t>(magnitude);
  // Unsigned negation wraps without undefined behaviour, even for 0x80000000, which gives itself
  // and so the lowest int32_t.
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
