#include "common/system_error.h"

#include <vector>

#include "common/text_convert.h"
#include "platform/error_text.h"

namespace quillmark::common {

std::u16string SystemErrorText(int code) {
  std::u16string text = TextFromUtf8(platform::SystemErrorMessage(code));
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return text;
}

int MakeAbsolutePath(const std::u16string& path, const platform::FileSystem& files,
                     std::u16string& absolute) {
  std::u16string full;
  if (!path.empty() && path.front() == u'/') {
    full = path;
  } else {
    std::string current;
    if (const int error = files.CurrentDirectory(current)) return error;
    full = TextFromUtf8(current) + u"/" + path;
  }
  std::vector<std::u16string_view> parts;
  const std::u16string_view view(full);
  size_t start = 0;
  while (start <= view.size()) {
    size_t end = view.find(u'/', start);
    if (end == std::u16string_view::npos) end = view.size();
    const std::u16string_view part = view.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  absolute.clear();
  for (const std::u16string_view part : parts) {
    absolute += u'/';
    absolute += part;
  }
  if (absolute.empty()) absolute.assign(1, u'/');
  return 0;
}

}  // namespace quillmark::common
