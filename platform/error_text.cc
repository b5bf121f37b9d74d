#include "platform/error_text.h"

#include <errno.h>
#include <string.h>

namespace quillmark::platform {

std::string SystemErrorMessage(int code) {
  char buffer[256];
  // The GNU strerror_r gives a pointer to the text, which may or may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? std::string(text) : std::string("Unknown error ") + std::to_string(code);
}

bool IsNotFoundError(int code) { return code == ENOENT; }
bool IsAlreadyExistsError(int code) { return code == EEXIST; }
bool IsBusyError(int code) { return code == EAGAIN; }

const int kErrorInvalidArgument = EINVAL;
const int kErrorIsAFolder = EISDIR;

}  // namespace quillmark::platform
