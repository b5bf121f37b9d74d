// The real file system with chosen refusals: opening chosen files for writing or reading, or
// listing chosen folders, fails with a given errno (permission bits do not stop root, who runs
// CI), and the current folder can be made unknown. Everything else passes through.
#pragma once

#include <errno.h>

#include <set>
#include <string>

#include "platform/file_system.h"

namespace quillmark::testing {

class RefusingFileSystem : public platform::FileSystem {
 public:
  explicit RefusingFileSystem(const platform::FileSystem& inner = platform::SystemFileSystem())
      : FInner(inner) {}

  // Paths (bytes, exactly as the code passes them) whose opening for writing fails.
  std::set<std::string> RefuseWriting;
  int WritingError = EACCES;
  // Paths whose opening for reading fails (after the existence test passed).
  std::set<std::string> RefuseReading;
  int ReadingError = EAGAIN;
  // Folders (bytes, as the code passes them) whose listing fails.
  std::set<std::string> RefuseListing;
  int ListingError = EACCES;
  // When set, every open for writing fails (log files included).
  bool RefuseAllWriting = false;
  // When not 0, the current folder cannot be found.
  int CurrentDirectoryError = 0;

  platform::FileStatus Status(const std::string& path, bool followLinks) const override {
    return FInner.Status(path, followLinks);
  }
  platform::DirectoryListing ListDirectory(const std::string& path) const override {
    if (RefuseListing.count(path)) {
      platform::DirectoryListing refused;
      refused.Error = ListingError;
      return refused;
    }
    return FInner.ListDirectory(path);
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override {
    if (RefuseReading.count(path)) {
      error = ReadingError;
      return nullptr;
    }
    return FInner.OpenForReading(path, error);
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    if (RefuseAllWriting || RefuseWriting.count(path)) {
      error = WritingError;
      return nullptr;
    }
    return FInner.OpenExistingForWriting(path, append, error);
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string& path,
                                                    int& error) const override {
    if (RefuseAllWriting) {
      error = WritingError;
      return nullptr;
    }
    return FInner.CreateNew(path, error);
  }
  bool OwnOpensConflict() const override { return FInner.OwnOpensConflict(); }
  int CurrentDirectory(std::string& path) const override {
    if (CurrentDirectoryError != 0) return CurrentDirectoryError;
    return FInner.CurrentDirectory(path);
  }
  int CreateFolders(const std::string& path) const override { return FInner.CreateFolders(path); }
  int RemoveFile(const std::string& path) const override { return FInner.RemoveFile(path); }

 private:
  const platform::FileSystem& FInner;
};

}  // namespace quillmark::testing
