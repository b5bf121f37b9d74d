// A scratch folder under $TMPDIR (or /tmp) for one test, removed with everything in it at the
// end: helpers to lay out files, folders, links and special files, to read modification times,
// and to snapshot every file's bytes so a test can show that nothing but time stamps changed.
// On Windows the folder is in the user's temporary folder and there are no links or FIFOs.
#pragma once

#ifdef _WIN32
#include "tests/support/temp_tree_win.h"
#else

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace quillmark::testing {

class TempTree {
 public:
  TempTree() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillmark-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FRoot = pattern;
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    // Make every folder writable and searchable again first, so that a test that took
    // permissions away cannot leave debris behind.
    ::nftw(
        FRoot.c_str(),
        [](const char* p, const struct stat* st, int type, FTW*) {
          if (type == FTW_D || type == FTW_DNR) ::chmod(p, (st->st_mode & 07777) | 0700);
          return 0;
        },
        64, FTW_PHYS);
    ::nftw(
        FRoot.c_str(),
        [](const char* p, const struct stat*, int type, FTW*) {
          if (type == FTW_DP) return ::rmdir(p) == 0 ? 0 : 0;
          ::unlink(p);
          return 0;
        },
        64, FTW_PHYS | FTW_DEPTH);
  }

  const std::string& Root() const { return FRoot; }
  std::string Path(const std::string& relative) const { return FRoot + "/" + relative; }

  // Creates the missing folders on the way.
  std::string Write(const std::string& relative, const std::string& content) const {
    MakeFolder(parentOf(relative));
    const std::string path = Path(relative);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
  }
  std::string MakeFolder(const std::string& relative) const {
    std::string path = FRoot;
    std::stringstream parts(relative);
    std::string part;
    while (std::getline(parts, part, '/')) {
      if (part.empty()) continue;
      path += "/" + part;
      ::mkdir(path.c_str(), 0755);
    }
    return path;
  }
  std::string Link(const std::string& target, const std::string& relative) const {
    MakeFolder(parentOf(relative));
    const std::string path = Path(relative);
    if (::symlink(target.c_str(), path.c_str()) != 0) throw std::runtime_error("symlink " + path);
    return path;
  }
  std::string Fifo(const std::string& relative) const {
    MakeFolder(parentOf(relative));
    const std::string path = Path(relative);
    if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path);
    return path;
  }

  // Every regular file below the root with its bytes (links not followed).
  std::map<std::string, std::string> Snapshot() const {
    static thread_local std::map<std::string, std::string>* sink = nullptr;
    std::map<std::string, std::string> result;
    sink = &result;
    ::nftw(
        FRoot.c_str(),
        [](const char* p, const struct stat* st, int type, FTW*) {
          if (type == FTW_F && S_ISREG(st->st_mode)) (*sink)[p] = ReadAll(p);
          return 0;
        },
        64, FTW_PHYS);
    sink = nullptr;
    return result;
  }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  // Seconds since 1970 of the last-write time, and the whole stat for the access time.
  static int64_t ModificationTime(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return st.st_mtim.tv_sec;
  }
  static void SetTimes(const std::string& path, int64_t access, int64_t modification) {
    struct timespec times[2] = {};
    times[0].tv_sec = access;
    times[1].tv_sec = modification;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  static int64_t AccessTime(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return st.st_atim.tv_sec;
  }

 private:
  static std::string parentOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
  }
  std::string FRoot;
};

}  // namespace quillmark::testing

#endif  // _WIN32
