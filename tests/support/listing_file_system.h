// A file system made of folder listings given by the test, in the order the test gives them,
// for the walk's order and its treatment of folders that cannot be listed. Only Status and
// ListDirectory answer; nothing can be opened.
#pragma once

#include <errno.h>

#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quillmark::testing {

class ListingFileSystem : public platform::FileSystem {
 public:
  // A folder with its entries in order; names ending in "/" are subfolders.
  void Folder(const std::string& path, const std::vector<std::string>& entries) {
    platform::DirectoryListing listing;
    listing.Device = 1;
    listing.Inode = ++FNextInode;
    for (const std::string& name : entries) {
      const bool folder = !name.empty() && name.back() == '/';
      listing.Entries.push_back({folder ? name.substr(0, name.size() - 1) : name, folder});
      if (!folder) FFiles.insert({path + "/" + name, true});
    }
    FFolders[path] = listing;
  }
  // A folder that exists but cannot be listed.
  void UnlistableFolder(const std::string& path, int error = EACCES) {
    platform::DirectoryListing listing;
    listing.Error = error;
    FFolders[path] = listing;
  }

  platform::FileStatus Status(const std::string& path, bool) const override {
    platform::FileStatus status;
    if (FFolders.count(path)) {
      status.Kind = platform::FileKind::Directory;
    } else if (FFiles.count(path)) {
      status.Kind = platform::FileKind::Regular;
    } else {
      status.Error = ENOENT;
    }
    return status;
  }
  platform::DirectoryListing ListDirectory(const std::string& path) const override {
    ++Listed[path];
    const auto found = FFolders.find(path);
    if (found == FFolders.end()) {
      platform::DirectoryListing missing;
      missing.Error = ENOENT;
      return missing;
    }
    return found->second;
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string&,
                                                         int& error) const override {
    error = EACCES;
    return nullptr;
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string&, bool,
                                                                 int& error) const override {
    error = EACCES;
    return nullptr;
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string&, int& error) const override {
    error = EACCES;
    return nullptr;
  }
  int CurrentDirectory(std::string& path) const override {
    path = "/work";
    return 0;
  }

  mutable std::map<std::string, int> Listed;

 private:
  std::map<std::string, platform::DirectoryListing> FFolders;
  std::map<std::string, bool> FFiles;
  uint64_t FNextInode = 0;
};

}  // namespace quillmark::testing
