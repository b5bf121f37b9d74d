// The refusing file system with faults tied to paths instead of moments, so that a run meets
// them the same way however its work is spread over threads and time: a file that is gone when
// it is loaded (found by the search, missing at the existence test), a file whose time cannot be
// set, a file whose reading runs out of memory, and a look at every open for reading as it
// happens. Safe to use from several threads.
#pragma once

#include <errno.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "tests/support/refusing_file_system.h"

namespace quillmark::testing {

class ScriptedFileSystem : public RefusingFileSystem {
 public:
  // Paths (bytes, as passed) whose first status reads the real file and every later one says
  // it is gone: classified as a file, missing when the load tests it.
  std::set<std::string> VanishAfterFirstLook;
  // Paths whose time stamp cannot be set (the open for writing succeeds).
  std::set<std::string> RefuseSetTime;
  int SetTimeError = EPERM;
  // Paths whose reading throws std::bad_alloc, as memory running out in the middle of a load.
  std::set<std::string> RunOutOfMemoryReading;
  // Called at every open for reading, on whichever thread opens, before the real open.
  std::function<void(const std::string&)> OnOpenForReading;

  platform::FileStatus Status(const std::string& path, bool followLinks) const override {
    if (VanishAfterFirstLook.count(path)) {
      std::lock_guard<std::mutex> lock(FMutex);
      if (FLooks[path]++ > 0) {
        platform::FileStatus gone;
        gone.Kind = platform::FileKind::Missing;
        gone.Error = ENOENT;
        return gone;
      }
    }
    return RefusingFileSystem::Status(path, followLinks);
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override {
    if (OnOpenForReading) OnOpenForReading(path);
    std::unique_ptr<platform::ReadableFile> file = RefusingFileSystem::OpenForReading(path, error);
    if (file && RunOutOfMemoryReading.count(path))
      return std::make_unique<MemoryLosingFile>(std::move(file));
    return file;
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    std::unique_ptr<platform::WritableFile> file =
        RefusingFileSystem::OpenExistingForWriting(path, append, error);
    if (file && RefuseSetTime.count(path))
      return std::make_unique<TimeRefusingFile>(std::move(file), SetTimeError);
    return file;
  }

  // Forgets the looks taken, so that the next run meets the same faults again.
  void Reset() {
    std::lock_guard<std::mutex> lock(FMutex);
    FLooks.clear();
  }

 private:
  class TimeRefusingFile final : public platform::WritableFile {
   public:
    TimeRefusingFile(std::unique_ptr<platform::WritableFile> inner, int error)
        : FInner(std::move(inner)), FError(error) {}
    int GetLastWriteTime(platform::FileTime& time) const override {
      return FInner->GetLastWriteTime(time);
    }
    int SetLastWriteTime(int64_t, int32_t) override { return FError; }
    int Write(const void* data, size_t count) override { return FInner->Write(data, count); }
    int Close() override { return FInner->Close(); }
    platform::FileIdentity Identity() const override { return FInner->Identity(); }

   private:
    std::unique_ptr<platform::WritableFile> FInner;
    int FError;
  };

  class MemoryLosingFile final : public platform::ReadableFile {
   public:
    explicit MemoryLosingFile(std::unique_ptr<platform::ReadableFile> inner)
        : FInner(std::move(inner)) {}
    int64_t Read(void*, size_t) override { throw std::bad_alloc(); }
    int64_t Size() const override { return FInner->Size(); }
    platform::FileKind Kind() const override { return FInner->Kind(); }
    platform::FileIdentity Identity() const override { return FInner->Identity(); }

   private:
    std::unique_ptr<platform::ReadableFile> FInner;
  };

  mutable std::mutex FMutex;
  mutable std::map<std::string, int> FLooks;
};

}  // namespace quillmark::testing
