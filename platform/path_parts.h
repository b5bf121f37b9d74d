// The tidying both systems' path rules share: the parts of a path after its root, with empty
// and "." parts dropped and ".." taking away the part before it (by the text, not through
// links; never the root itself).
#pragma once

#include <string_view>
#include <vector>

namespace quillmark::platform {

template <typename IsSeparator>
std::vector<std::u16string_view> TidyPathParts(std::u16string_view rest, IsSeparator isSeparator) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::u16string_view part = rest.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return parts;
}

}  // namespace quillmark::platform
