// The operating system's error codes: the message text for a code, and the few codes that
// callers act on, as this system spells them (errno values on Linux, GetLastError values on
// Windows).
#pragma once

#include <string>

namespace quillmark::platform {

// As the system words it (UTF-8), untrimmed.
std::string SystemErrorMessage(int code);

// A file or folder that does not exist (on Windows also a path through a missing folder).
bool IsNotFoundError(int code);
// Creating a file whose name exists already.
bool IsAlreadyExistsError(int code);
// Opening a file that another process holds open (a lock on Linux, a share mode on Windows):
// waiting a moment may help.
bool IsBusyError(int code);

// An argument the system rejects (a packed date that names no day, a name with a NUL).
extern const int kErrorInvalidArgument;
// A folder where a file was expected.
extern const int kErrorIsAFolder;

}  // namespace quillmark::platform
