/*
 * Turns Windows error codes into message text and sorts them into the few kinds callers act on,
 * where two system codes can count as one kind.
 */
#include <windows.h>

#include "platform/error_text.h"
#include "platform/win_text.h"

namespace quillmark::platform {

std::string SystemErrorMessage(int code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer in buffer, hence the cast. No insert
  // arguments are passed, so placeholders such as %1 must be left alone.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Printed unsigned: -1 gives "Error 4294967295".
  if (length == 0 || !buffer) return "Error " + std::to_string(static_cast<DWORD>(code));
  std::string text = PathBytesFromWide(std::wstring_view(buffer, length));
  ::LocalFree(buffer);
  return text;
}

bool IsNotFoundError(int code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool IsAlreadyExistsError(int code) {
  return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

bool IsBusyError(int code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

const int kErrorInvalidArgument = ERROR_INVALID_PARAMETER;
// What opening a folder as a file gives on Windows.
const int kErrorIsAFolder = ERROR_ACCESS_DENIED;

}  // namespace quillmark::platform
