// Files that the read-ahead pool may read only so far. The pool loads as many files at once as
// it has threads, and a loaded header block costs memory in proportion to the bytes read for
// it, memory that stays with the allocator of the thread that loaded it. Opened through
// ReadLimitedFiles, a file throws LimitPassed from the read that takes it past the limit; the run
// then loads that file itself at its turn, as it would without a pool, so that large header
// blocks are loaded one at a time on one thread. Real mail reads a chunk or two and never gets
// near the limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace quillmark::batch {

class ReadLimitedFiles final : public platform::FileSystem {
 public:
  // Thrown by a file's Read; derived from nothing, so that only the pool's job catches it.
  struct LimitPassed {};

  ReadLimitedFiles(const platform::FileSystem& files, int64_t limitBytes)
      : FFiles(files), FLimitBytes(limitBytes) {}

  platform::FileStatus Status(const std::string& path, bool followLinks) const override {
    return FFiles.Status(path, followLinks);
  }
  platform::DirectoryListing ListDirectory(const std::string& path) const override {
    return FFiles.ListDirectory(path);
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override;
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    return FFiles.OpenExistingForWriting(path, append, error);
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string& path,
                                                    int& error) const override {
    return FFiles.CreateNew(path, error);
  }
  int CurrentDirectory(std::string& path) const override { return FFiles.CurrentDirectory(path); }

 private:
  const platform::FileSystem& FFiles;
  const int64_t FLimitBytes;
};

}  // namespace quillmark::batch
