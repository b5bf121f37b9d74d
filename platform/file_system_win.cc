// The file services on Win32. Paths arrive as the interfaces' bytes (platform/win_text.h) and
// go to the W functions as UTF-16; failures are GetLastError codes.
//
// Sharing is Windows' own: a reader opens with FILE_SHARE_READ only (others may read, nobody may
// write), a writer with no sharing at all (CreateNewSharedForReading lets readers in); a
// conflicting open fails with ERROR_SHARING_VIOLATION. Folders are listed with "*" and every entry,
// hidden and system ones included; the caller matches the names, so a long name such as a.emlx is
// never taken for its 8.3 short name A~1.EML.
#include <windows.h>

#include <utility>

#include "platform/file_system.h"
#include "platform/win_text.h"

namespace quillmark::platform {
namespace {

// Closes the handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : FHandle(handle) {}
  Handle(Handle&& other) noexcept : FHandle(std::exchange(other.FHandle, INVALID_HANDLE_VALUE)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return FHandle; }
  bool valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  int reset() {
    int error = 0;
    if (valid() && !::CloseHandle(FHandle)) error = static_cast<int>(::GetLastError());
    FHandle = INVALID_HANDLE_VALUE;
    return error;
  }

 private:
  HANDLE FHandle;
};

int lastError() { return static_cast<int>(::GetLastError()); }

bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

bool isNotFound(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME ||
         error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH ||
         error == ERROR_BAD_NET_NAME || error == ERROR_FILENAME_EXCED_RANGE ||
         error == ERROR_DIRECTORY;
}

// 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;

// A FILETIME (100-nanosecond ticks since 1601) as seconds and nanoseconds since 1970.
FileTime fileTimeOf(const FILETIME& written) {
  const int64_t ticks =
      ((static_cast<int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime) -
      kUnixEpochTicks;
  // Seconds rounded down, so that the nanoseconds count forwards before 1970 too.
  int64_t seconds = ticks / 10'000'000;
  int64_t rest = ticks % 10'000'000;
  if (rest < 0) {
    --seconds;
    rest += 10'000'000;
  }
  return {seconds, static_cast<int32_t>(rest * 100)};
}

// Volume and file index of an open handle, the identity the folder walk uses to see cycles
// through junctions and links. 0, 0 when they cannot be told.
void identify(HANDLE handle, uint64_t& device, uint64_t& inode) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return;
  device = info.dwVolumeSerialNumber;
  inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

FileIdentity identityOf(HANDLE handle) {
  FileIdentity identity;
  identify(handle, identity.Volume, identity.File);
  return identity;
}

class SystemReadableFile final : public ReadableFile {
 public:
  explicit SystemReadableFile(Handle&& handle) : FHandle(std::move(handle)) {}
  int64_t Read(void* buffer, size_t count) override {
    const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    DWORD read = 0;
    if (!::ReadFile(FHandle.get(), buffer, chunk, &read, nullptr)) {
      return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return read;
  }
  int64_t ReadAt(int64_t offset, void* buffer, size_t count) override {
    if (offset < 0) return -1;
    const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD read = 0;
    if (!::ReadFile(FHandle.get(), buffer, chunk, &read, &at))
      return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return read;
  }
  int64_t Size() const override {
    LARGE_INTEGER size;
    return ::GetFileSizeEx(FHandle.get(), &size) ? size.QuadPart : 0;
  }
  FileKind Kind() const override {
    switch (::GetFileType(FHandle.get())) {
      case FILE_TYPE_DISK:
        return FileKind::Regular;
      case FILE_TYPE_UNKNOWN:
        return ::GetLastError() == NO_ERROR ? FileKind::Other : FileKind::Unreadable;
      default:
        return FileKind::Other;
    }
  }
  FileIdentity Identity() const override { return identityOf(FHandle.get()); }

 private:
  Handle FHandle;
};

class SystemWritableFile final : public WritableFile {
 public:
  SystemWritableFile(Handle&& handle, bool append) : FHandle(std::move(handle)), FAppend(append) {}
  int GetLastWriteTime(FileTime& time) const override {
    FILETIME written;
    if (!::GetFileTime(FHandle.get(), nullptr, nullptr, &written)) return lastError();
    time = fileTimeOf(written);
    return 0;
  }
  int SetLastWriteTime(int64_t unixSeconds, int32_t nanoseconds) override {
    // A time beyond what a FILETIME holds (a hostile journal may name one) is refused before
    // the arithmetic could overflow.
    constexpr int64_t kMaxSeconds = (INT64_MAX - kUnixEpochTicks) / 10'000'000 - 1;
    if (unixSeconds > kMaxSeconds || unixSeconds < -kUnixEpochTicks / 10'000'000 - 1)
      return ERROR_INVALID_PARAMETER;
    const int64_t ticks = unixSeconds * 10'000'000 + nanoseconds / 100 + kUnixEpochTicks;
    if (ticks < 0) return ERROR_INVALID_PARAMETER;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    // Creation and last-access times are passed as null: they stay as they are.
    return ::SetFileTime(FHandle.get(), nullptr, nullptr, &time) ? 0 : lastError();
  }
  int Write(const void* data, size_t count) override {
    if (FAppend) {
      LARGE_INTEGER zero = {};
      if (!::SetFilePointerEx(FHandle.get(), zero, nullptr, FILE_END)) return lastError();
    }
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
      const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
      DWORD written = 0;
      if (!::WriteFile(FHandle.get(), p, chunk, &written, nullptr)) return lastError();
      p += written;
      count -= written;
    }
    return 0;
  }
  int Close() override { return FHandle.reset(); }
  FileIdentity Identity() const override { return identityOf(FHandle.get()); }

 private:
  Handle FHandle;
  bool FAppend;
};

std::unique_ptr<WritableFile> openForWriting(const std::string& path, DWORD disposition,
                                             bool append, DWORD sharing, int& error) {
  error = 0;
  if (hasNul(path)) {
    error = ERROR_INVALID_NAME;
    return nullptr;
  }
  const std::wstring name = WideFromPathBytes(path);
  Handle handle(::CreateFileW(name.c_str(), GENERIC_WRITE, sharing, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    error = lastError();
    return nullptr;
  }
  return std::make_unique<SystemWritableFile>(std::move(handle), append);
}

class SystemFileSystemImpl final : public FileSystem {
 public:
  FileStatus Status(const std::string& path, bool followLinks) const override {
    FileStatus status;
    if (hasNul(path)) {
      status.Error = ERROR_INVALID_NAME;
      return status;
    }
    const std::wstring name = WideFromPathBytes(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
      status.Error = lastError();
      status.Kind = isNotFound(status.Error) ? FileKind::Missing : FileKind::Unreadable;
      return status;
    }
    DWORD attributes = data.dwFileAttributes;
    FILETIME written = data.ftLastWriteTime;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && followLinks) {
      // A link counts as what it points to: open the target and ask it.
      Handle target(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      BY_HANDLE_FILE_INFORMATION info;
      if (!target.valid() || !::GetFileInformationByHandle(target.get(), &info)) {
        status.Error = lastError();
        status.Kind = isNotFound(status.Error) ? FileKind::Missing : FileKind::Unreadable;
        return status;
      }
      attributes = info.dwFileAttributes;
      written = info.ftLastWriteTime;
    } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      status.Kind = FileKind::Other;  // the link itself
      return status;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      status.Kind = FileKind::Directory;
    else if (attributes & FILE_ATTRIBUTE_DEVICE)
      status.Kind = FileKind::Other;
    else
      status.Kind = FileKind::Regular;
    status.LastWriteTime = fileTimeOf(written);
    return status;
  }

  DirectoryListing ListDirectory(const std::string& path) const override {
    DirectoryListing listing;
    if (hasNul(path)) {
      listing.Error = ERROR_INVALID_NAME;
      return listing;
    }
    std::wstring folder = WideFromPathBytes(path);
    {
      Handle self(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      if (self.valid()) identify(self.get(), listing.Device, listing.Inode);
    }
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/' && folder.back() != L':')
      folder += L'\\';
    folder += L'*';
    WIN32_FIND_DATAW entry;
    const HANDLE find =
        ::FindFirstFileExW(folder.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
      const int error = lastError();
      // A drive's root holds no "." and "..", so an empty one finds nothing at all.
      if (error != ERROR_FILE_NOT_FOUND) listing.Error = error;
      return listing;
    }
    do {
      const wchar_t* name = entry.cFileName;
      if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
      listing.Entries.push_back(
          {PathBytesFromWide(name), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(find, &entry));
    const int error = lastError();
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
      listing.Error = error;
      listing.Entries.clear();  // a folder that fails half-way counts as unlistable
    }
    return listing;
  }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, int& error) const override {
    error = 0;
    if (hasNul(path)) {
      error = ERROR_INVALID_NAME;
      return nullptr;
    }
    const std::wstring name = WideFromPathBytes(path);
    // Others may read the file while we do, but not write it.
    Handle handle(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle.valid()) {
      error = lastError();
      return nullptr;
    }
    return std::make_unique<SystemReadableFile>(std::move(handle));
  }

  std::unique_ptr<WritableFile> OpenExistingForWriting(const std::string& path, bool append,
                                                       int& error) const override {
    return openForWriting(path, OPEN_EXISTING, append, 0, error);
  }

  std::unique_ptr<WritableFile> CreateNew(const std::string& path, int& error) const override {
    return openForWriting(path, CREATE_NEW, true, 0, error);
  }

  // Readers that let a writer in (FILE_SHARE_WRITE: Notepad, type, an editor) can open it.
  std::unique_ptr<WritableFile> CreateNewSharedForReading(const std::string& path,
                                                          int& error) const override {
    return openForWriting(path, CREATE_NEW, true, FILE_SHARE_READ, error);
  }

  // Each folder on the way from the top; the roots ("C:\", "\\server\share", "\\?\C:") are
  // taken as they are, and an existing folder is fine. New folders get the user's default
  // security, which keeps them to the user.
  int CreateFolders(const std::string& path) const override {
    if (path.empty()) return ERROR_PATH_NOT_FOUND;
    if (hasNul(path)) return ERROR_INVALID_NAME;
    const std::wstring name = WideFromPathBytes(path);
    const auto isRoot = [](const std::wstring& folder) {
      if (folder.empty() || folder.back() == L':' || folder.back() == L'\\' ||
          folder.back() == L'/')
        return true;
      if (folder.rfind(L"\\\\", 0) != 0) return false;
      // "\\server" and "\\server\share" (and "\\?" and "\\?\C:") name no folder to make.
      const size_t second = folder.find_first_of(L"\\/", 2);
      return second == std::wstring::npos ||
             folder.find_first_of(L"\\/", second + 1) == std::wstring::npos;
    };
    for (size_t end = name.find_first_of(L"\\/", 1);; end = name.find_first_of(L"\\/", end + 1)) {
      const std::wstring folder = name.substr(0, end);
      if (!isRoot(folder) && !::CreateDirectoryW(folder.c_str(), nullptr)) {
        const int error = lastError();
        if (error != ERROR_ALREADY_EXISTS) return error;
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
      }
      if (end == std::wstring::npos) return 0;
    }
  }

  // A share mode belongs to its handle: the run's own reader keeps its own writer out.
  bool OwnOpensConflict() const override { return true; }

  int RemoveFile(const std::string& path) const override {
    if (hasNul(path)) return ERROR_INVALID_NAME;
    return ::DeleteFileW(WideFromPathBytes(path).c_str()) ? 0 : lastError();
  }

  int CurrentDirectory(std::string& path) const override {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
      if (length == 0) return lastError();
      if (length < buffer.size()) {
        buffer.resize(length);
        path = PathBytesFromWide(buffer);
        return 0;
      }
      buffer.resize(length);
    }
  }
};

}  // namespace

const FileSystem& SystemFileSystem() {
  static const SystemFileSystemImpl instance;
  return instance;
}

}  // namespace quillmark::platform
