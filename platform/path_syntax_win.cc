// Windows paths: '\' and '/' separate, a drive's ':' ends a name too, "\\?\" paths are taken as
// they are, and a path without that prefix must stay below 260 characters (MAX_PATH).
//
// Paths are made absolute by the text, as GetFullPathNameW does, with one difference: a path
// relative to another drive's current folder ("D:mail") is taken relative to that drive's root,
// as Windows does for a process that was not given that drive's folder by its parent (cmd.exe
// passes them in hidden "=D:" variables; Windows Explorer does not).
#include "platform/path_syntax.h"

#include <vector>

#include "platform/path_parts.h"

namespace quillmark::platform {
namespace {

constexpr size_t kMaxPath = 260;  // MAX_PATH, the terminating NUL included

bool isSlash(char16_t c) { return c == u'\\' || c == u'/'; }

bool isDriveLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool hasDrive(std::u16string_view path) {
  return path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':';
}

bool isVerbatim(std::u16string_view path) {
  return path.size() >= 4 && isSlash(path[0]) && isSlash(path[1]) && path[2] == u'?' &&
         isSlash(path[3]);
}

bool isUnc(std::u16string_view path) {
  return path.size() >= 2 && isSlash(path[0]) && isSlash(path[1]);
}

char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

// The root of an absolute path and the rest after it: "C:" for "C:\x", "\\server\share" for a
// UNC path (as much of it as is there).
void splitRoot(std::u16string_view path, std::u16string_view& root, std::u16string_view& rest) {
  if (hasDrive(path)) {
    root = path.substr(0, 2);
    rest = path.substr(2);
    return;
  }
  if (isUnc(path)) {
    size_t end = 2;
    for (int part = 0; part < 2 && end < path.size(); ++part) {
      while (end < path.size() && !isSlash(path[end])) ++end;
      if (part == 0 && end < path.size()) ++end;
    }
    root = path.substr(0, end);
    rest = path.substr(end);
    return;
  }
  root = {};
  rest = path;
}

}  // namespace

const char16_t kPathSeparator = u'\\';

bool IsPathDelimiter(char16_t c) { return c == u'\\' || c == u'/' || c == u':'; }

bool DependsOnCurrentDirectory(std::u16string_view path) {
  if (isUnc(path)) return false;
  return !(hasDrive(path) && path.size() >= 3 && isSlash(path[2]));
}

std::u16string ResolvePath(std::u16string_view path, std::u16string_view current) {
  if (isVerbatim(path)) return std::u16string(path);
  std::u16string full;
  if (!DependsOnCurrentDirectory(path)) {
    full.assign(path);
  } else if (hasDrive(path)) {
    // "D:mail": against the current folder when it is on that drive, else that drive's root.
    if (hasDrive(current) && upper(current[0]) == upper(path[0]))
      full = std::u16string(current) + u'\\' + std::u16string(path.substr(2));
    else
      full = std::u16string(path.substr(0, 2)) + u'\\' + std::u16string(path.substr(2));
  } else if (!path.empty() && isSlash(path[0])) {
    std::u16string_view root, rest;
    splitRoot(current, root, rest);
    full = std::u16string(root) + std::u16string(path);
  } else {
    full = std::u16string(current) + u'\\' + std::u16string(path);
  }

  std::u16string_view root, rest;
  splitRoot(full, root, rest);
  const std::vector<std::u16string_view> parts = TidyPathParts(rest, isSlash);
  std::u16string absolute;
  for (const char16_t c : root) absolute += c == u'/' ? u'\\' : c;
  for (const std::u16string_view part : parts) {
    absolute += u'\\';
    absolute += part;
  }
  if (parts.empty()) absolute += u'\\';
  return absolute;
}

PathProblem CheckFolderPath(std::u16string_view absolute) {
  const bool verbatim = isVerbatim(absolute);
  if (!verbatim && absolute.size() >= kMaxPath) return PathProblem::TooLong;
  // A ':' may only follow the drive letter ("C:\", "\\?\C:\").
  const size_t driveColon = verbatim ? 5 : 1;
  for (size_t i = 0; i < absolute.size(); ++i)
    if (absolute[i] == u':' && i != driveColon) return PathProblem::UnsupportedFormat;
  for (const char16_t c : absolute)
    if (c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|')
      return PathProblem::InvalidCharacters;
  return PathProblem::None;
}

bool IsValidNamePattern(std::u16string_view pattern) {
  for (const char16_t c : pattern)
    if (c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u':' || c == u'\\' ||
        c == u'/')
      return false;
  return true;
}

}  // namespace quillmark::platform
