#include "platform/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace quillmark::platform {
namespace {

// Closes the descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd = -1) : FFd(fd) {}
  Fd(Fd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return FFd; }
  int release() { return std::exchange(FFd, -1); }
  int reset() {
    const int result = FFd >= 0 ? ::close(FFd) : 0;
    FFd = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int FFd;
};

bool isNotFound(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EINVAL;
}

bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Takes a record lock on the whole file without waiting. A conflicting lock gives EAGAIN; a file
// system that cannot lock is used unlocked.
//
// Process-associated locks (F_SETLK), not open-file-description ones, on purpose: closing the
// descriptor gives the lock back at once, even while something else briefly holds a reference
// to the open file (a tool reading /proc/PID/fdinfo does), and the process's own locks never
// conflict with each other, so the reader's lock cannot stand in the way of the writer that
// follows it. Other processes' locks of either kind are respected.
int lockWholeFile(const Fd& fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd.get(), F_SETLK, &lock) == 0) return 0;
  const int error = errno;
  if (error == EAGAIN || error == EACCES) return EAGAIN;
  return 0;  // ENOLCK, EINVAL, EOPNOTSUPP: no locking here
}

FileIdentity identityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

class SystemReadableFile final : public ReadableFile {
 public:
  explicit SystemReadableFile(Fd&& fd) : FFd(std::move(fd)) {}
  int64_t Read(void* buffer, size_t count) override {
    for (;;) {
      const ssize_t n = ::read(FFd.get(), buffer, count);
      if (n >= 0) return n;
      if (errno != EINTR) return -1;
    }
  }
  int64_t ReadAt(int64_t offset, void* buffer, size_t count) override {
    if (offset < 0) return -1;
    for (;;) {
      const ssize_t n = ::pread(FFd.get(), buffer, count, static_cast<off_t>(offset));
      if (n >= 0) return n;
      if (errno != EINTR) return -1;
    }
  }
  // Asked for only where the caller has not tested the name itself, so not paid for at every
  // open.
  int64_t Size() const override {
    examine();
    return FSize;
  }
  FileKind Kind() const override {
    examine();
    return FKind;
  }
  FileIdentity Identity() const override {
    examine();
    return FIdentity;
  }

 private:
  void examine() const {
    if (FExamined) return;
    FExamined = true;
    struct stat st;
    if (::fstat(FFd.get(), &st) != 0) return;
    FSize = static_cast<int64_t>(st.st_size);
    FIdentity = identityOf(st);
    FKind = S_ISREG(st.st_mode)   ? FileKind::Regular
            : S_ISDIR(st.st_mode) ? FileKind::Directory
                                  : FileKind::Other;
  }

  Fd FFd;
  mutable bool FExamined = false;
  mutable int64_t FSize = 0;
  mutable FileKind FKind = FileKind::Unreadable;
  mutable FileIdentity FIdentity;
};

class SystemWritableFile final : public WritableFile {
 public:
  explicit SystemWritableFile(Fd&& fd) : FFd(std::move(fd)) {}
  int GetLastWriteTime(FileTime& time) const override {
    struct stat st;
    if (::fstat(FFd.get(), &st) != 0) return errno;
    time.Seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    time.Nanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
    return 0;
  }
  int SetLastWriteTime(int64_t unixSeconds, int32_t nanoseconds) override {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(unixSeconds);
    times[1].tv_nsec = nanoseconds;
    return ::futimens(FFd.get(), times) == 0 ? 0 : errno;
  }
  int Write(const void* data, size_t count) override {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
      const ssize_t n = ::write(FFd.get(), p, count);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      p += n;
      count -= static_cast<size_t>(n);
    }
    return 0;
  }
  int Close() override { return FFd.reset(); }
  FileIdentity Identity() const override {
    struct stat st;
    return ::fstat(FFd.get(), &st) == 0 ? identityOf(st) : FileIdentity{};
  }

 private:
  Fd FFd;
};

std::unique_ptr<WritableFile> openForWriting(const std::string& path, int flags, int& error) {
  error = 0;
  if (hasNul(path)) {
    error = EINVAL;
    return nullptr;
  }
  // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
  Fd fd(::open(path.c_str(), flags | O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666));
  if (fd.get() < 0) {
    error = errno;
    return nullptr;
  }
  if (const int lockError = lockWholeFile(fd, F_WRLCK)) {
    error = lockError;
    return nullptr;
  }
  return std::make_unique<SystemWritableFile>(std::move(fd));
}

class SystemFileSystemImpl final : public FileSystem {
 public:
  FileStatus Status(const std::string& path, bool followLinks) const override {
    FileStatus status;
    if (hasNul(path)) {
      status.Error = EINVAL;
      return status;
    }
    struct stat st;
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) {
      status.Error = errno;
      status.Kind = isNotFound(status.Error) ? FileKind::Missing : FileKind::Unreadable;
      return status;
    }
    status.Kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                  : S_ISDIR(st.st_mode) ? FileKind::Directory
                                        : FileKind::Other;
    status.Device = st.st_dev;
    status.Inode = st.st_ino;
    status.LastWriteTime = FileTime{static_cast<int64_t>(st.st_mtim.tv_sec),
                                    static_cast<int32_t>(st.st_mtim.tv_nsec)};
    return status;
  }

  DirectoryListing ListDirectory(const std::string& path) const override {
    DirectoryListing listing;
    if (hasNul(path)) {
      listing.Error = EINVAL;
      return listing;
    }
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
      listing.Error = errno;
      return listing;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
      listing.Error = errno;
      return listing;
    }
    listing.Device = st.st_dev;
    listing.Inode = st.st_ino;
    const int dirFd = fd.get();
    DIR* dir = ::fdopendir(fd.release());
    if (!dir) {
      listing.Error = errno;
      ::close(dirFd);
      return listing;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      bool isDirectory = entry->d_type == DT_DIR;
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        struct stat target;  // a link counts as what it points to
        isDirectory = ::fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
      }
      listing.Entries.push_back({name, isDirectory});
      errno = 0;
    }
    if (errno != 0) listing.Error = errno;
    ::closedir(dir);
    if (listing.Error != 0)
      listing.Entries.clear();  // a folder that fails half-way counts as unlistable
    return listing;
  }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, int& error) const override {
    error = 0;
    if (hasNul(path)) {
      error = EINVAL;
      return nullptr;
    }
    // Reading must not change the access time either, where the system lets us say so
    // (O_NOATIME is only allowed on one's own files). O_NONBLOCK: a FIFO or device put in the
    // file's place since the caller's existence test cannot make us wait; whatever it gives
    // without waiting is read like a file's bytes.
    constexpr int kFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    int raw = ::open(path.c_str(), kFlags | O_NOATIME);
    if (raw < 0 && errno == EPERM) raw = ::open(path.c_str(), kFlags);
    Fd fd(raw);
    if (fd.get() < 0) {
      error = errno;
      return nullptr;
    }
    if (const int lockError = lockWholeFile(fd, F_RDLCK)) {
      error = lockError;
      return nullptr;
    }
    return std::make_unique<SystemReadableFile>(std::move(fd));
  }

  std::unique_ptr<WritableFile> OpenExistingForWriting(const std::string& path, bool append,
                                                       int& error) const override {
    return openForWriting(path, append ? O_APPEND : 0, error);
  }

  std::unique_ptr<WritableFile> CreateNew(const std::string& path, int& error) const override {
    return openForWriting(path, O_CREAT | O_EXCL | O_APPEND, error);
  }

  int CurrentDirectory(std::string& path) const override {
    std::string buffer(4096, '\0');
    for (;;) {
      if (::getcwd(buffer.data(), buffer.size())) {
        buffer.resize(std::char_traits<char>::length(buffer.c_str()));
        path = std::move(buffer);
        return 0;
      }
      if (errno != ERANGE) return errno;
      buffer.resize(buffer.size() * 2);
    }
  }

  int CreateFolders(const std::string& path) const override {
    if (path.empty()) return ENOENT;
    if (hasNul(path)) return EINVAL;
    // Each folder on the way, from the top; the first one that neither exists nor can be made
    // gives the answer.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
      const std::string folder = path.substr(0, end);
      if (!folder.empty() && folder.back() != '/' && ::mkdir(folder.c_str(), 0700) != 0) {
        const int error = errno;
        struct stat st;
        if (error != EEXIST) return error;
        if (::stat(folder.c_str(), &st) != 0) return errno;
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      }
      if (end == std::string::npos) return 0;
    }
  }

  int RemoveFile(const std::string& path) const override {
    if (hasNul(path)) return EINVAL;
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }
};

}  // namespace

const FileSystem& SystemFileSystem() {
  static const SystemFileSystemImpl instance;
  return instance;
}

}  // namespace quillmark::platform
