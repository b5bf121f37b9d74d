// The error codes a few tests expect from the system, as this system spells them (errno values
// on Linux, GetLastError values on Windows); their texts come from common::SystemErrorText.
#pragma once

#ifndef _WIN32
#include <errno.h>
#endif

namespace quillmark::testing {

#ifdef _WIN32
inline constexpr int kNoSuchFileError = 2;    // ERROR_FILE_NOT_FOUND
inline constexpr int kNotAFolderError = 267;  // ERROR_DIRECTORY
inline constexpr int kReadOnlyError = 19;     // ERROR_WRITE_PROTECT
inline constexpr int kDiskFullError = 112;    // ERROR_DISK_FULL
#else
inline constexpr int kNoSuchFileError = ENOENT;
inline constexpr int kNotAFolderError = ENOTDIR;
inline constexpr int kReadOnlyError = EROFS;
inline constexpr int kDiskFullError = ENOSPC;
#endif

}  // namespace quillmark::testing
