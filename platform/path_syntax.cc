// Linux paths: '/' separates, a path not starting with '/' is relative, names are bytes (the
// UTF-8 of the text) and limited to NAME_MAX bytes each and PATH_MAX bytes in all.
#include "platform/path_syntax.h"

#include <climits>
#include <vector>

#include "platform/path_parts.h"

namespace quillmark::platform {
namespace {

// The UTF-8 length of a text as the file system will see it: a character below U+0080 is one
// byte, below U+0800 two; a surrogate pair is four bytes and a lone surrogate (one escaped
// byte of a name that was not UTF-8) one.
size_t utf8Length(std::u16string_view text) {
  size_t bytes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      bytes += 1;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

}  // namespace

const char16_t kPathSeparator = u'/';

bool IsPathDelimiter(char16_t c) { return c == u'/'; }

bool DependsOnCurrentDirectory(std::u16string_view path) {
  return path.empty() || path.front() != u'/';
}

std::u16string ResolvePath(std::u16string_view path, std::u16string_view current) {
  std::u16string full;
  if (DependsOnCurrentDirectory(path)) {
    full.assign(current);
    full += u'/';
  }
  full += path;
  const std::vector<std::u16string_view> parts =
      TidyPathParts(full, [](char16_t c) { return c == u'/'; });
  std::u16string absolute;
  for (const std::u16string_view part : parts) {
    absolute += u'/';
    absolute += part;
  }
  if (absolute.empty()) absolute.assign(1, u'/');
  return absolute;
}

PathProblem CheckFolderPath(std::u16string_view absolute) {
  if (utf8Length(absolute) >= PATH_MAX) return PathProblem::TooLong;  // PATH_MAX counts the NUL
  size_t start = 0;
  while (start < absolute.size()) {
    size_t end = absolute.find(u'/', start);
    if (end == std::u16string_view::npos) end = absolute.size();
    if (utf8Length(absolute.substr(start, end - start)) > NAME_MAX) return PathProblem::TooLong;
    start = end + 1;
  }
  if (absolute.find(u'\0') != std::u16string_view::npos) return PathProblem::InvalidCharacters;
  return PathProblem::None;
}

bool IsValidNamePattern(std::u16string_view pattern) {
  return pattern.find_first_of(u"/\0", 0, 2) == std::u16string_view::npos;
}

}  // namespace quillmark::platform
