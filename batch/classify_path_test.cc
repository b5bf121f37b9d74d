#include "batch/classify_path.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/text_convert.h"
#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

using common::TextFromUtf8;

TEST(PathExtensionTest, TakesTheTextFromTheLastDotUnlessASlashFollows) {
  struct Case {
    const char16_t* path;
    const char16_t* extension;
  };
  const Case cases[] = {
      {u"a.eml", u".eml"},    {u"a.b.EmL", u".EmL"}, {u"dir.x/file", u""},
      {u"/m/.eml", u".eml"},  {u"noext", u""},       {u"a.", u"."},
      {u"x\\y.eml", u".eml"}, {u"c:x.eml", u".eml"}, {u"dir.eml/", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::TextToUtf8(c.path));
    EXPECT_EQ(PathExtension(c.path), std::u16string_view(c.extension));
  }
}

class ClassifyPathTest : public ::testing::Test {
 protected:
  // "file", "folder" or "dropped".
  std::string classify(const std::string& path) {
    FileList files;
    FolderList folders;
    ClassifyPath(TextFromUtf8(path), files, folders, platform::SystemFileSystem());
    EXPECT_LE(files.size() + folders.size(), 1u);
    if (!files.empty()) {
      EXPECT_EQ(files[0], TextFromUtf8(path));
      return "file";
    }
    if (!folders.empty()) {
      EXPECT_EQ(folders[0], TextFromUtf8(path));
      return "folder";
    }
    return "dropped";
  }
  testing::TempTree tree;
};

TEST_F(ClassifyPathTest, SortsByKindAndExtension) {
  tree.Write("a.eml", "x");
  tree.Write("MAIL.EML", "x");
  tree.Write("Mail.Eml", "x");
  tree.Write(".eml", "x");
  tree.Write("a.emlx", "x");
  tree.Write("a.txt", "x");
  tree.Write("a", "x");
  tree.Write("a.eml.bak", "x");
  tree.MakeFolder("box.eml");
  tree.MakeFolder("plain");
  tree.Link(tree.Path("a.eml"), "link-to-file.eml");
  tree.Link(tree.Path("plain"), "link-to-folder.eml");
  tree.Link(tree.Path("nowhere"), "dangling.eml");
  tree.Fifo("pipe.eml");
  // A name that is not UTF-8 still counts by its extension.
  tree.Write("caf\xe9.eml", "x");

  struct Case {
    const char* name;
    const char* kind;
  };
  const Case cases[] = {
      {"a.eml", "file"},
      {"MAIL.EML", "file"},
      {"Mail.Eml", "file"},
      {".eml", "file"},
      {"a.emlx", "dropped"},
      {"a.txt", "dropped"},
      {"a", "dropped"},
      {"a.eml.bak", "dropped"},
      {"box.eml", "folder"},
      {"plain", "folder"},
      {"link-to-file.eml", "file"},
      {"link-to-folder.eml", "folder"},
      {"dangling.eml", "dropped"},
      {"pipe.eml", "dropped"},
      {"missing.eml", "dropped"},
      {"missing/x.eml", "dropped"},
      {"a.eml/x.eml", "dropped"},
      {"caf\xe9.eml", "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify(tree.Path(c.name)), c.kind);
  }
  EXPECT_EQ(classify("/dev/null"), "dropped");
}

TEST_F(ClassifyPathTest, SocketNamedLikeAMessageIsDropped) {
  const std::string path = tree.Path("s.eml");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path)
    GTEST_SKIP() << "temporary path too long for a socket";
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(classify(path), "dropped");
  ::close(fd);
}

TEST_F(ClassifyPathTest, PathWhoseAttributesCannotBeReadCountsAsFolder) {
  // A symbolic link loop cannot be resolved for another reason than "not found".
  tree.Link(tree.Path("loop-b.eml"), "loop-a.eml");
  tree.Link(tree.Path("loop-a.eml"), "loop-b.eml");
  EXPECT_EQ(classify(tree.Path("loop-a.eml")), "folder");
}

TEST_F(ClassifyPathTest, AppendsBehindWhatIsThere) {
  tree.Write("1.eml", "x");
  tree.Write("2.eml", "x");
  FileList files{u"first"};
  FolderList folders{u"folder-first"};
  ClassifyPath(TextFromUtf8(tree.Path("2.eml")), files, folders, platform::SystemFileSystem());
  ClassifyPath(TextFromUtf8(tree.Root()), files, folders, platform::SystemFileSystem());
  ClassifyPath(TextFromUtf8(tree.Path("1.eml")), files, folders, platform::SystemFileSystem());
  ClassifyPath(TextFromUtf8(tree.Path("2.eml")), files, folders, platform::SystemFileSystem());
  EXPECT_EQ(files, (FileList{u"first", TextFromUtf8(tree.Path("2.eml")),
                             TextFromUtf8(tree.Path("1.eml")), TextFromUtf8(tree.Path("2.eml"))}));
  EXPECT_EQ(folders, (FolderList{u"folder-first", TextFromUtf8(tree.Root())}));
}

}  // namespace
}  // namespace quillmark::batch
