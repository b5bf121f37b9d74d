// The operating system's message text for an errno code.
#pragma once

#include <string>

namespace quillmark::platform {

// As the C library words it (UTF-8), untrimmed.
std::string SystemErrorMessage(int code);

}  // namespace quillmark::platform
