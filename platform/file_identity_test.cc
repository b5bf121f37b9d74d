// The identity of an opened file: the same whichever way the file was opened or named, another
// once a different file has been put under the name.
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "tests/support/temp_tree.h"

namespace quillmark::platform {
namespace {

FileIdentity readIdentity(const std::string& path) {
  int error = 0;
  const std::unique_ptr<ReadableFile> file = SystemFileSystem().OpenForReading(path, error);
  EXPECT_TRUE(file) << error;
  return file ? file->Identity() : FileIdentity{};
}

FileIdentity writeIdentity(const std::string& path) {
  int error = 0;
  const std::unique_ptr<WritableFile> file =
      SystemFileSystem().OpenExistingForWriting(path, false, error);
  EXPECT_TRUE(file) << error;
  return file ? file->Identity() : FileIdentity{};
}

TEST(FileIdentityTest, TellsAFileFromTheOneRenamedOverIt) {
  testing::TempTree tree;
  const std::string path = tree.Write("a.eml", "Date: x\n");
  const std::string other = tree.Write("b.eml", "Date: y\n");
  const FileIdentity first = readIdentity(path);
  EXPECT_TRUE(first.Known());
  EXPECT_EQ(writeIdentity(path), first);
  EXPECT_NE(readIdentity(other), first);

  // A mail program saves a message by writing a new file and renaming it over the old name
  // (Windows' rename does not replace, so the old one goes first).
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  const FileIdentity replaced = readIdentity(path);
  EXPECT_TRUE(replaced.Known());
  EXPECT_NE(replaced, first);
  EXPECT_EQ(writeIdentity(path), replaced);
}

}  // namespace
}  // namespace quillmark::platform
