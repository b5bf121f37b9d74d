// TempTree on Windows (included by temp_tree.h): the scratch folder in the user's temporary
// folder, laid out through std::filesystem, with times read and set through the file's handle.
// Paths are UTF-8, as the tests hand them to the program's own text conversion.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quillmark::testing {

// Owns one uniquely named folder for the object's lifetime: the constructor creates it, the
// destructor deletes the whole tree, and copying is disabled so that two objects cannot delete the
// same folder. FRoot is the only state; relative names are joined to it, and writing a file first
// makes its parent folders. Strings pass through fsPath and utf8 on the way to and from the file
// system, while both time readers and the setter share one way of opening handles and the same
// epoch offset.
class TempTree {
 public:
  TempTree() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    for (int tries = 0; tries < 100; ++tries) {
      const std::filesystem::path candidate = base / ("quillmark-test-" + std::to_string(seed()));
      std::error_code error;
      // True only when this call made the folder. A name already in use gives false, so the loop
      // draws another number, and the destructor never deletes a folder that was there before.
      if (std::filesystem::create_directory(candidate, error)) {
        FRoot = utf8(candidate.u8string());
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary folder");
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing, which would end the program in
    // a destructor.
    std::filesystem::remove_all(fsPath(FRoot), error);
  }

  const std::string& Root() const { return FRoot; }
  std::string Path(const std::string& relative) const { return FRoot + "/" + relative; }

  // Creates the missing folders on the way.
  std::string Write(const std::string& relative, const std::string& content) const {
    MakeFolder(parentOf(relative));
    const std::string path = Path(relative);
    std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
  }
  std::string MakeFolder(const std::string& relative) const {
    // An empty name means the root itself, as when Write gets a bare file name.
    const std::string path = relative.empty() ? FRoot : Path(relative);
    std::error_code error;
    std::filesystem::create_directories(fsPath(path), error);
    return path;
  }

  // Every regular file below the root with its bytes (links not followed).
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fsPath(FRoot))) {
      // is_regular_file follows links, so a link to a file would pass without the second test.
      if (entry.is_regular_file() && !entry.is_symlink()) {
        const std::string path = utf8(entry.path().u8string());
        result[path] = ReadAll(path);
      }
    }
    return result;
  }

  static std::string ReadAll(const std::string& path) {
    // A file that cannot be opened gives an empty string, just like an empty file.
    std::ifstream in(fsPath(path), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  // Seconds since 1970 of the last-write and the last-access time; -1 when unreadable.
  static int64_t ModificationTime(const std::string& path) { return timeOf(path, false); }
  static int64_t AccessTime(const std::string& path) { return timeOf(path, true); }
  static void SetTimes(const std::string& path, int64_t access, int64_t modification) {
    const HANDLE file = open(path, FILE_WRITE_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE) return;
    const FILETIME accessed = fileTime(access), modified = fileTime(modification);
    // The null argument leaves the creation time as it is.
    SetFileTime(file, nullptr, &accessed, &modified);
    CloseHandle(file);
  }

 private:
  // 100-nanosecond steps from 1601 to 1970.
  static constexpr int64_t kUnixEpoch = 116444736000000000;

  static std::filesystem::path fsPath(const std::string& path) {
    // The char8_t string makes the path constructor read UTF-8; plain char would be read in the
    // system's narrow encoding.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
  }
  static std::string utf8(const std::u8string& text) { return {text.begin(), text.end()}; }
  static HANDLE open(const std::string& path, DWORD access) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened, only files.
    return CreateFileW(fsPath(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  static FILETIME fileTime(int64_t seconds) {
    // For example, 1 second gives 10000000 + 116444736000000000 = 116444736010000000 ticks, then
    // split into low and high halves.
    const uint64_t ticks = static_cast<uint64_t>(seconds * 10000000 + kUnixEpoch);
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  }
  static int64_t timeOf(const std::string& path, bool access) {
    const HANDLE file = open(path, FILE_READ_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE) return -1;
    FILETIME accessed{}, modified{};
    const bool read = GetFileTime(file, nullptr, &accessed, &modified) != 0;
    CloseHandle(file);
    if (!read) return -1;
    const FILETIME& time = access ? accessed : modified;
    const int64_t ticks =
        static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    // Whole seconds, rounded down also before 1970.
    const int64_t since = ticks - kUnixEpoch;
    // Plain division would round towards zero: -1 tick would give 0, but here gives -(10000000 /
    // 10000000) = -1, and -10000001 ticks give -2.
    return since >= 0 ? since / 10000000 : -((-since + 9999999) / 10000000);
  }
  static std::string parentOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    // "a/b/c.txt" gives "a/b"; "c.txt" gives an empty string.
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
  }
  std::string FRoot;
};

}  // namespace quillmark::testing
