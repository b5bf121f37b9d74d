// How this system writes paths: what separates the parts of a path, which paths depend on the
// current folder and how they are resolved against it by the text alone, and which paths the
// system refuses to search. One implementation per system, chosen by the build.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::platform {

// Put between a folder and a name: '/' on Linux, '\' on Windows.
extern const char16_t kPathSeparator;

// Whether a new name starts after c: '/' on Linux; '\', '/' and the drive's ':' on Windows. A
// folder path ending in one of these is joined with a name without a separator, and a "." before
// one of them does not start an extension.
bool IsPathDelimiter(char16_t c);

// Whether path needs the current folder to be made absolute ("a.eml", and on Windows also
// "\a.eml" and "C:a.eml", which lack a drive or a folder).
bool DependsOnCurrentDirectory(std::u16string_view path);

// The path made absolute against current (the current folder, absolute; unused when the path
// does not depend on it): "." parts and doubled separators go, ".." takes away the part before
// it, by the text and not through links. On Windows the separator becomes '\' and a path with
// the "\\?\" prefix is taken as it is.
std::u16string ResolvePath(std::u16string_view path, std::u16string_view current);

// Why the system cannot search a folder named by this absolute path, checked in this order.
enum class PathProblem {
  None,
  TooLong,            // longer than the system can name
  UnsupportedFormat,  // a ':' where the system allows none
  InvalidCharacters,  // characters no path may hold
};
PathProblem CheckFolderPath(std::u16string_view absolute);

// Whether a search pattern holds only characters a file name may hold ('*' and '?' included).
bool IsValidNamePattern(std::u16string_view pattern);

}  // namespace quillmark::platform
