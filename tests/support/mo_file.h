// Writes the bytes of a compiled message catalog (.mo) the way msgfmt lays them out: header,
// the two tables of (length, offset) pairs, then the texts, each followed by a NUL. Tests use it
// to make catalogs with chosen contents, byte order and faults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmark::testing {

struct MoEntry {
  std::string Source;       // "singular" or "singular\0plural" (a NUL inside)
  std::string Translation;  // one form, or the forms parted by NULs
};

inline std::string MoFile(const std::vector<MoEntry>& entries, bool bigEndian = false) {
  std::string bytes;
  const auto word = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
      bytes += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  const auto count = static_cast<uint32_t>(entries.size());
  const uint32_t sources = 28;
  const uint32_t translations = sources + 8 * count;
  uint32_t textAt = translations + 8 * count;
  word(0x950412de);
  word(0);
  word(count);
  word(sources);
  word(translations);
  word(0);  // no hash table
  word(textAt);
  std::string texts;
  const auto place = [&](const std::string& text) {
    word(static_cast<uint32_t>(text.size()));
    word(textAt + static_cast<uint32_t>(texts.size()));
    texts += text;
    texts += '\0';
  };
  for (const MoEntry& entry : entries) place(entry.Source);
  for (const MoEntry& entry : entries) place(entry.Translation);
  return bytes + texts;
}

inline std::string MoHeader(const std::string& pluralForms) {
  return "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: " + pluralForms + "\n";
}

}  // namespace quillmark::testing
