// The real file system with faults that arrive while a run is going on: a hook that runs before
// every operation (to delete, replace or lock a file at an exact moment), folders that start
// refusing as a folder whose permissions were taken away does for an unprivileged user (root,
// who runs CI, is not stopped by permission bits), and a count of the bytes read through the
// files it opened.
#pragma once

#include <errno.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace quillmark::testing {

class FaultyFileSystem : public platform::FileSystem {
 public:
  enum class Operation { Status, ListDirectory, OpenForReading, OpenForWriting, CreateNew };

  explicit FaultyFileSystem(const platform::FileSystem& inner = platform::SystemFileSystem())
      : FInner(inner) {}

  // Runs before each operation reaches the real file system, with the path as passed.
  std::function<void(Operation, const std::string&)> Before;
  // Runs after a file was opened for reading or writing, while it is open.
  std::function<void(Operation, const std::string&)> AfterOpen;

  // From now on the folder behaves as after chmod 000: its own attributes can be read, but it
  // cannot be listed and nothing below it can be reached (EACCES).
  void CloseFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(FMutex);
    FClosed.insert(folder);
  }

  // Bytes read so far through every file this file system opened for reading.
  int64_t BytesRead() const { return FBytesRead->load(); }

  platform::FileStatus Status(const std::string& path, bool followLinks) const override {
    before(Operation::Status, path);
    if (isBelowClosed(path)) {
      platform::FileStatus status;
      status.Kind = platform::FileKind::Unreadable;
      status.Error = EACCES;
      return status;
    }
    return FInner.Status(path, followLinks);
  }
  platform::DirectoryListing ListDirectory(const std::string& path) const override {
    before(Operation::ListDirectory, path);
    if (isClosed(path) || isBelowClosed(path)) {
      platform::DirectoryListing listing;
      listing.Error = EACCES;
      return listing;
    }
    return FInner.ListDirectory(path);
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override {
    before(Operation::OpenForReading, path);
    if (isBelowClosed(path)) {
      error = EACCES;
      return nullptr;
    }
    std::unique_ptr<platform::ReadableFile> file = FInner.OpenForReading(path, error);
    if (!file) return nullptr;
    if (AfterOpen) AfterOpen(Operation::OpenForReading, path);
    return std::make_unique<CountingFile>(std::move(file), FBytesRead);
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    before(Operation::OpenForWriting, path);
    if (isBelowClosed(path)) {
      error = EACCES;
      return nullptr;
    }
    std::unique_ptr<platform::WritableFile> file =
        FInner.OpenExistingForWriting(path, append, error);
    if (file && AfterOpen) AfterOpen(Operation::OpenForWriting, path);
    return file;
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string& path,
                                                    int& error) const override {
    before(Operation::CreateNew, path);
    if (isBelowClosed(path)) {
      error = EACCES;
      return nullptr;
    }
    return FInner.CreateNew(path, error);
  }
  int CurrentDirectory(std::string& path) const override { return FInner.CurrentDirectory(path); }
  bool OwnOpensConflict() const override { return FInner.OwnOpensConflict(); }
  int CreateFolders(const std::string& path) const override { return FInner.CreateFolders(path); }
  int RemoveFile(const std::string& path) const override { return FInner.RemoveFile(path); }

 private:
  class CountingFile final : public platform::ReadableFile {
   public:
    CountingFile(std::unique_ptr<platform::ReadableFile> inner,
                 std::shared_ptr<std::atomic<int64_t>> counter)
        : FFile(std::move(inner)), FCounter(std::move(counter)) {}
    int64_t Read(void* buffer, size_t count) override {
      const int64_t n = FFile->Read(buffer, count);
      if (n > 0) *FCounter += n;
      return n;
    }
    int64_t Size() const override { return FFile->Size(); }
    platform::FileKind Kind() const override { return FFile->Kind(); }
    platform::FileIdentity Identity() const override { return FFile->Identity(); }

   private:
    std::unique_ptr<platform::ReadableFile> FFile;
    std::shared_ptr<std::atomic<int64_t>> FCounter;
  };

  void before(Operation operation, const std::string& path) const {
    if (Before) Before(operation, path);
  }
  bool isClosed(const std::string& path) const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FClosed.count(path) != 0;
  }
  bool isBelowClosed(const std::string& path) const {
    std::lock_guard<std::mutex> lock(FMutex);
    for (const std::string& folder : FClosed)
      if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/')
        return true;
    return false;
  }

  const platform::FileSystem& FInner;
  mutable std::mutex FMutex;
  std::set<std::string> FClosed;
  std::shared_ptr<std::atomic<int64_t>> FBytesRead = std::make_shared<std::atomic<int64_t>>(0);
};

}  // namespace quillmark::testing
