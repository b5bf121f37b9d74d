// A file's last-write time to the nanosecond, read and set behind the program's back: what a
// test sets up before a run and checks after it (and after taking the run back). On Windows the
// file system keeps 100-nanosecond steps: AtFileTimeStep gives a time it keeps as it is.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <string>

#include "platform/file_system.h"

namespace quillmark::testing {

#ifdef _WIN32

inline constexpr int32_t kFileTimeStepNanoseconds = 100;

namespace file_times_detail {
// 100-nanosecond steps from 1601 to 1970.
inline constexpr int64_t kUnixEpochTicks = 116444736000000000;

inline HANDLE open(const std::string& path, DWORD access) {
  const std::filesystem::path name(std::u8string(path.begin(), path.end()));
  return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}
}  // namespace file_times_detail

// {-1, -1} when the file cannot be examined.
inline platform::FileTime ModifiedTime(const std::string& path) {
  const HANDLE file = file_times_detail::open(path, FILE_READ_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) return {-1, -1};
  FILETIME written{};
  const bool read = ::GetFileTime(file, nullptr, nullptr, &written) != 0;
  ::CloseHandle(file);
  if (!read) return {-1, -1};
  const int64_t ticks =
      static_cast<int64_t>((uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime) -
      file_times_detail::kUnixEpochTicks;
  int64_t seconds = ticks / 10'000'000, rest = ticks % 10'000'000;
  if (rest < 0) {
    --seconds;
    rest += 10'000'000;
  }
  return {seconds, static_cast<int32_t>(rest * 100)};
}

// The access time stays. False when the time cannot be set.
inline bool SetModifiedTime(const std::string& path, platform::FileTime time) {
  const HANDLE file = file_times_detail::open(path, FILE_WRITE_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) return false;
  const uint64_t ticks = static_cast<uint64_t>(time.Seconds * 10'000'000 + time.Nanoseconds / 100 +
                                               file_times_detail::kUnixEpochTicks);
  const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const bool set = ::SetFileTime(file, nullptr, nullptr, &written) != 0;
  ::CloseHandle(file);
  return set;
}

#else

inline constexpr int32_t kFileTimeStepNanoseconds = 1;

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

#endif

// The time as the file system keeps it: its nanoseconds cut to the system's step.
inline platform::FileTime AtFileTimeStep(platform::FileTime time) {
  time.Nanoseconds -= time.Nanoseconds % kFileTimeStepNanoseconds;
  return time;
}

}  // namespace quillmark::testing
