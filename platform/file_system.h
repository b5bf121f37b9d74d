// The file services the batch run and message loading need, behind an interface so that tests
// can put a file system that refuses or changes under the code. Paths are the operating
// system's bytes (on Windows the UTF-8 of the UTF-16 name, see platform/win_text.h); failures
// are the system's error codes (errno on Linux, GetLastError on Windows), turned into texts by
// the caller.
//
// Sharing. "Others may read but not write while we read" and "nobody else while we write" are
// Windows' share modes, which file_system_win.cc asks for as they are. Linux has none, so
// file_system.cc honours them through record locks (fcntl F_SETLK): a reader takes a shared
// lock, a writer an exclusive one, both without waiting. Programs that lock the same way are
// kept out, and a file another program holds locked for writing cannot be opened (EAGAIN).
// Programs that take no locks cannot be seen. A file system without lock support is used
// without locks.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::platform {

enum class FileKind {
  Missing,     // not found, a path through a non-folder, or an invalid name
  Regular,     // a regular file
  Directory,   // a folder
  Other,       // a FIFO, socket, device or (when links are not followed) a symbolic link
  Unreadable,  // its attributes cannot be read for any other reason (Error tells why)
};

// A moment as file systems keep it: whole seconds since 1970-01-01 00:00 UTC and the nanoseconds
// after them (0..999,999,999; before 1970 the seconds are negative and the nanoseconds still count
// forwards).
struct FileTime {
  int64_t Seconds = 0;
  int32_t Nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// What tells one file from every other on the machine, whatever name reaches it: the device and
// file number on Linux, the volume serial number and file index on Windows. Two names of one
// file (a hard link, a link, a folder named twice) have the same identity; a file renamed over a
// name, or put in its place, has another. Both numbers are 0 where the system cannot tell them.
struct FileIdentity {
  uint64_t Volume = 0;
  uint64_t File = 0;
  bool Known() const { return Volume != 0 || File != 0; }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileStatus {
  FileKind Kind = FileKind::Missing;
  int Error = 0;  // the error code when Missing or Unreadable
  uint64_t Device = 0;  // 0 and 0 where the system does not tell them cheaply (Windows)
  uint64_t Inode = 0;
  // The last-write time the status was read with; none when Missing or Unreadable, or where the
  // file system does not tell it.
  std::optional<FileTime> LastWriteTime = std::nullopt;
};

struct DirectoryEntry {
  std::string Name;
  bool IsDirectory = false;  // a folder, or a link to one
};

struct DirectoryListing {
  int Error = 0;        // the error code when the folder cannot be listed; then Entries is empty
  uint64_t Device = 0;  // of the folder itself, links resolved
  uint64_t Inode = 0;
  std::vector<DirectoryEntry> Entries;  // in the file system's order, without "." and ".."
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Up to count bytes; 0 at the end; -1 on a read error.
  virtual int64_t Read(void* buffer, size_t count) = 0;
  // Up to count bytes from the given offset on (a compound file is read sector by sector where
  // its chains lead); 0 at or past the end; -1 on a read error. Where it leaves the position
  // of Read is the system's, so a caller uses one way of reading or the other.
  virtual int64_t ReadAt(int64_t offset, void* buffer, size_t count) = 0;
  // The file's size (asked for the first time: its size then).
  virtual int64_t Size() const = 0;
  // What was opened: Regular, Directory or Other (Unreadable when that cannot be told).
  virtual FileKind Kind() const = 0;
  // The identity of the file opened; unknown (both 0) where it cannot be told.
  virtual FileIdentity Identity() const { return {}; }
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // The last-write time to the nanosecond (as fine as the file system keeps it). 0 or the error
  // code.
  virtual int GetLastWriteTime(FileTime& time) const = 0;
  // Sets the last-write time only (the access time is left alone). 0 or the error code.
  virtual int SetLastWriteTime(int64_t unixSeconds, int32_t nanoseconds) = 0;
  // Writes all bytes (at the end when opened for appending). 0 or the error code.
  virtual int Write(const void* data, size_t count) = 0;
  // Closes the file; 0 or the error code. The destructor closes it too, ignoring errors.
  virtual int Close() = 0;
  // The identity of the file opened; unknown (both 0) where it cannot be told.
  virtual FileIdentity Identity() const { return {}; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual FileStatus Status(const std::string& path, bool followLinks) const = 0;
  virtual DirectoryListing ListDirectory(const std::string& path) const = 0;
  // An existing file, read-only, shared lock; nothing is created. Callers test first that the
  // name is a regular file; a FIFO or device put in its place afterwards never makes the open or
  // the reads wait.
  virtual std::unique_ptr<ReadableFile> OpenForReading(const std::string& path,
                                                       int& error) const = 0;
  // An existing file for writing, exclusive lock; never created or truncated. With append set,
  // every write goes to the end.
  virtual std::unique_ptr<WritableFile> OpenExistingForWriting(const std::string& path, bool append,
                                                               int& error) const = 0;
  // A new file for appending, exclusive lock; fails (IsAlreadyExistsError) when the name exists.
  virtual std::unique_ptr<WritableFile> CreateNew(const std::string& path, int& error) const = 0;
  // CreateNew for a file that people and other programs may read while it is being written (no
  // one else may write it): where the system's sharing would keep readers out (Windows), it lets
  // them in. Elsewhere the same as CreateNew.
  virtual std::unique_ptr<WritableFile> CreateNewSharedForReading(const std::string& path,
                                                                  int& error) const {
    return CreateNew(path, error);
  }
  // The process's current folder; 0 or the error code.
  virtual int CurrentDirectory(std::string& path) const = 0;

  // The folder and every missing folder above it, readable by the owner only; an existing folder
  // is fine. 0 or errno. A file system that cannot make folders answers ENOSYS.
  virtual int CreateFolders(const std::string& path) const {
    (void)path;
    return ENOSYS;
  }
  // Removes a file (not a folder). 0 or errno; ENOSYS where files cannot be removed.
  virtual int RemoveFile(const std::string& path) const {
    (void)path;
    return ENOSYS;
  }
  // True where two opens of one file by this process stand in each other's way as opens by two
  // processes do: a reader then keeps the process's own stamp of that file out, so nothing may
  // read a file ahead of its turn while an earlier stamp (of the same file, perhaps named
  // otherwise) can still be under way. Record locks belong to the process and never conflict
  // with each other; Windows' share modes belong to each handle.
  virtual bool OwnOpensConflict() const { return false; }
};

// The real file system.
const FileSystem& SystemFileSystem();

}  // namespace quillmark::platform
