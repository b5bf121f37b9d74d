// A file system that knows only its current folder (or that it has lost it), for the tests of
// making paths absolute. Nothing else answers.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace quillmark::testing {

class FixedCurrentDirectory : public platform::FileSystem {
 public:
  explicit FixedCurrentDirectory(std::string current, int error = 0)
      : FCurrent(std::move(current)), FError(error) {}
  platform::FileStatus Status(const std::string&, bool) const override { return {}; }
  platform::DirectoryListing ListDirectory(const std::string&) const override { return {}; }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string&, int&) const override {
    return nullptr;
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string&, bool,
                                                                 int&) const override {
    return nullptr;
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string&, int&) const override {
    return nullptr;
  }
  int CurrentDirectory(std::string& path) const override {
    path = FCurrent;
    return FError;
  }

 private:
  std::string FCurrent;
  int FError;
};

}  // namespace quillmark::testing
