// The real file system as it behaves when it is read-only or full, for the files it creates
// (journals, logs): root, who runs CI, is not stopped by permission bits, and a real full disk
// is hard to come by. Existing files open and change as usual.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "tests/support/system_errors.h"

namespace quillmark::testing {

class FullFileSystem : public platform::FileSystem {
 public:
  explicit FullFileSystem(const platform::FileSystem& inner) : FInner(inner) {}

  // When not 0, making folders and creating files fail with it (kReadOnlyError: a read-only
  // home).
  int CreateError = 0;
  // Bytes that the created files may still take, all together; a write past them fails with
  // kDiskFullError after writing what fits. Negative: no limit.
  mutable int64_t SpaceLeft = -1;

  platform::FileStatus Status(const std::string& path, bool followLinks) const override {
    return FInner.Status(path, followLinks);
  }
  platform::DirectoryListing ListDirectory(const std::string& path) const override {
    return FInner.ListDirectory(path);
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override {
    return FInner.OpenForReading(path, error);
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    return FInner.OpenExistingForWriting(path, append, error);
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string& path,
                                                    int& error) const override {
    if (CreateError != 0) {
      error = CreateError;
      return nullptr;
    }
    std::unique_ptr<platform::WritableFile> file = FInner.CreateNew(path, error);
    if (!file) return nullptr;
    return std::make_unique<LimitedFile>(std::move(file), SpaceLeft);
  }
  int CurrentDirectory(std::string& path) const override { return FInner.CurrentDirectory(path); }
  bool OwnOpensConflict() const override { return FInner.OwnOpensConflict(); }
  int CreateFolders(const std::string& path) const override {
    return CreateError != 0 ? CreateError : FInner.CreateFolders(path);
  }
  int RemoveFile(const std::string& path) const override { return FInner.RemoveFile(path); }

 private:
  class LimitedFile final : public platform::WritableFile {
   public:
    LimitedFile(std::unique_ptr<platform::WritableFile> inner, int64_t& spaceLeft)
        : FFile(std::move(inner)), FSpaceLeft(spaceLeft) {}
    int GetLastWriteTime(platform::FileTime& time) const override {
      return FFile->GetLastWriteTime(time);
    }
    int SetLastWriteTime(int64_t unixSeconds, int32_t nanoseconds) override {
      return FFile->SetLastWriteTime(unixSeconds, nanoseconds);
    }
    int Write(const void* data, size_t count) override {
      if (FSpaceLeft < 0) return FFile->Write(data, count);
      const size_t fits = count < static_cast<size_t>(FSpaceLeft) ? count : FSpaceLeft;
      if (const int error = FFile->Write(data, fits)) return error;
      FSpaceLeft -= static_cast<int64_t>(fits);
      return fits == count ? 0 : kDiskFullError;
    }
    int Close() override { return FFile->Close(); }
    platform::FileIdentity Identity() const override { return FFile->Identity(); }

   private:
    std::unique_ptr<platform::WritableFile> FFile;
    int64_t& FSpaceLeft;
  };

  const platform::FileSystem& FInner;
};

}  // namespace quillmark::testing
