/*
 * Turns the platform layer's error messages and path rules into UTF-16 texts fit for failure
 * messages.
 */
#include "common/system_error.h"

#include "common/text_convert.h"
#include "platform/error_text.h"
#include "platform/path_syntax.h"

namespace quillmark::common {

std::u16string SystemErrorText(int code) {
  std::u16string text = TextFromUtf8(platform::SystemErrorMessage(code));
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return text;
}

int MakeAbsolutePath(const std::u16string& path, const platform::FileSystem& files,
                     std::u16string& absolute) {
  std::u16string current;
  // A path that does not depend on the current folder never asks for it, so it resolves even when
  // that folder is gone.
  if (platform::DependsOnCurrentDirectory(path)) {
    std::string bytes;
    if (const int error = files.CurrentDirectory(bytes)) return error;
    current = TextFromUtf8(bytes);
  }
  absolute = platform::ResolvePath(path, current);
  return 0;
}

}  // namespace quillmark::common
