#include "cli/console_text.h"

#include <cstdio>
#include <utility>

#include "common/text.h"
#include "common/text_convert.h"

namespace quillmark::cli {
namespace {

using Range = std::pair<char32_t, char32_t>;

// East Asian Wide and Fullwidth characters, the blocks that occur in practice.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks and zero-width characters.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x200B, 0x200F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

bool within(char32_t c, const auto& ranges) {
  for (const Range& r : ranges)
    if (c >= r.first && c <= r.second) return true;
  return false;
}

int columnsOf(char32_t c) {
  if (within(c, kZeroWidth)) return 0;
  return within(c, kWide) ? 2 : 1;
}

// Marks that make a terminal lay out the text that follows in another direction: a name can
// use them to look like another name.
bool isBidiControl(char16_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The escape for one unit, or an empty text when it is shown as it is.
std::string escapeFor(char16_t c, LineBreaks lineBreaks) {
  char buffer[16];
  switch (c) {
    case u'\n':
      return lineBreaks == LineBreaks::Keep ? std::string() : "\\n";
    case u'\t':
      return "\\t";
    case u'\r':
      return "\\r";
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) {
    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(c));
    return buffer;
  }
  if (c >= 0xDC80 && c <= 0xDCFF) {  // a byte of a name that is not UTF-8
    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(c - 0xDC00));
    return buffer;
  }
  if ((c >= 0x80 && c <= 0x9F) || common::IsSurrogate(c) || isBidiControl(c)) {
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
    return buffer;
  }
  return {};
}

std::string escapedForTerminal(std::u16string_view text, LineBreaks lineBreaks) {
  std::string result;
  size_t runStart = 0;  // the characters shown as they are, not yet written
  size_t i = 0;
  while (i < text.size()) {
    size_t units = 1;
    common::CodePointAt(text, i, units);
    if (units == 2) {  // a well-formed pair: no control among them
      i += 2;
      continue;
    }
    const std::string escape = escapeFor(text[i], lineBreaks);
    if (!escape.empty()) {
      result += common::TextToUtf8(text.substr(runStart, i - runStart));
      result += escape;
      runStart = i + 1;
    }
    ++i;
  }
  result += common::TextToUtf8(text.substr(runStart));
  return result;
}

}  // namespace

std::string ConsoleText(std::u16string_view text, bool terminal, LineBreaks lineBreaks) {
  std::u16string joined;
  if (lineBreaks == LineBreaks::Keep) {
    joined = common::CrLfToLf(text);
    text = joined;
  }
  return terminal ? escapedForTerminal(text, lineBreaks) : common::PathToBytes(text);
}

int TerminalColumns(std::u16string_view text) {
  int columns = 0;
  for (size_t i = 0, units = 1; i < text.size(); i += units)
    columns += columnsOf(common::CodePointAt(text, i, units));
  return columns;
}

std::u16string_view FitColumns(std::u16string_view text, int columns) {
  int used = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t units = 1;
    const int width = columnsOf(common::CodePointAt(text, i, units));
    if (used + width > columns) break;
    used += width;
    i += units;
  }
  return text.substr(0, i);
}

}  // namespace quillmark::cli
