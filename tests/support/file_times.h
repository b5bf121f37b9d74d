// A file's last-write time to the nanosecond, read and set behind the program's back: what a
// test sets up before a run and checks after it (and after taking the run back).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"

namespace quillmark::testing {

// {-1, -1} when the file cannot be examined.
inline platform::FileTime ModifiedTime(const std::string& path) {
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) return {-1, -1};
  return {st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec)};
}

// The access time stays. False when the time cannot be set.
inline bool SetModifiedTime(const std::string& path, platform::FileTime time) {
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time.Seconds;
  times[1].tv_nsec = time.Nanoseconds;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace quillmark::testing
