// Texts of the operating system that end up in failure messages.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace quillmark::common {

// The operating system's message text for an error code, with every trailing character at or
// below U+0020 and every trailing "." removed ("Permission denied").
std::u16string SystemErrorText(int code);

// The path made absolute against the current folder by the system's path rules, for messages
// and length checks: "." parts and doubled separators go, ".." takes away the part before it
// (by the text, not through links). Returns 0, or the error code of a current folder that
// cannot be found.
int MakeAbsolutePath(const std::u16string& path, const platform::FileSystem& files,
                     std::u16string& absolute);

}  // namespace quillmark::common
