/*
 * Checks how a path's extension is cut out and how ClassifyPath sorts a path into the file list,
 * the folder list or a reason for skipping. The sorting tests make real entries in a temporary
 * tree and query the system's own file system, so links, pipes and sockets are looked at as a run
 * would meet them. Most go through a fixture helper that turns the outcome into one word or
 * phrase; the last test calls ClassifyPath directly to see what happens to lists already in use.
 */
#include "batch/classify_path.h"

#include <errno.h>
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
  // In "dir.x/file" the last dot is at index 3 and the scan behind it meets the slash at 5, so the
  // result is empty; "a." yields the dot alone.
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
  // "file", "folder", or why the path was skipped.
  std::string classify(const std::string& path) {
    FileList files;
    FolderList folders;
    // This overload applies the default rule without kinds, so a regular file is taken only when
    // its extension upper-cases to .EML.
    const std::optional<SkippedPath> skipped =
        ClassifyPath(TextFromUtf8(path), files, folders, platform::SystemFileSystem());
    // The has_value() flag counts as 0 or 1: a path may land in one place at most. A sum of zero
    // passes here and is reported as "lost" below.
    EXPECT_LE(files.size() + folders.size() + skipped.has_value(), 1u);
    if (!files.empty()) {
      EXPECT_EQ(files[0], TextFromUtf8(path));
      return "file";
    }
    if (!folders.empty()) {
      EXPECT_EQ(folders[0], TextFromUtf8(path));
      return "folder";
    }
    if (!skipped) return "lost";
    switch (skipped->Reason) {
      case SkipReason::NotFound:
        return "not found: " + std::to_string(skipped->Error);
      case SkipReason::NotAMessageFile:
        return "not a message file";
      case SkipReason::NotARegularFile:
        return "not a regular file";
      // ClassifyPath gives no such reason, so it falls through to "wrong reason" and fails the
      // comparison.
      case SkipReason::FolderNotListed:
        break;
    }
    return "wrong reason";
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
  // The kind is decided before the name: a folder is listed as a folder even when it is named like
  // a message.
  tree.MakeFolder("box.eml");
  tree.MakeFolder("plain");
  tree.Link(tree.Path("a.eml"), "link-to-file.eml");
  tree.Link(tree.Path("plain"), "link-to-folder.eml");
  tree.Link(tree.Path("nowhere"), "dangling.eml");
  tree.Link(tree.Path("nowhere"), "dangling.txt");
  tree.Fifo("pipe.eml");
  tree.Link(tree.Path("pipe.eml"), "link-to-pipe.eml");
  // A name that is not UTF-8 still counts by its extension.
  tree.Write("caf\xe9.eml", "x");

  struct Case {
    const char* name;
    std::string kind;
  };
  const std::string notFound = "not found: " + std::to_string(ENOENT);
  const Case cases[] = {
      {"a.eml", "file"},
      {"MAIL.EML", "file"},
      {"Mail.Eml", "file"},
      {".eml", "file"},
      {"a.emlx", "not a message file"},
      {"a.txt", "not a message file"},
      {"a", "not a message file"},
      {"a.eml.bak", "not a message file"},
      {"box.eml", "folder"},
      {"plain", "folder"},
      {"link-to-file.eml", "file"},
      {"link-to-folder.eml", "folder"},
      // A link whose target is missing is a file of its own; its loading fails later.
      {"dangling.eml", "file"},
      {"dangling.txt", "not a message file"},
      {"link-to-pipe.eml", "not a regular file"},
      {"pipe.eml", "not a regular file"},
      {"missing.eml", notFound},
      {"missing/x.eml", notFound},
      {"a.eml/x.eml", "not found: " + std::to_string(ENOTDIR)},
      {"caf\xe9.eml", "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify(tree.Path(c.name)), c.kind);
  }
  // The name lacks .eml too, yet the reason is the file kind, because the extension is looked at
  // only for regular files and dangling links.
  EXPECT_EQ(classify("/dev/null"), "not a regular file");
}

TEST_F(ClassifyPathTest, SocketNamedLikeAMessageIsSkipped) {
  const std::string path = tree.Path("s.eml");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path exactly is refused as well, since copy() adds no terminator and the
  // zeroed structure must keep one zero behind the text.
  if (path.size() >= sizeof address.sun_path)
    GTEST_SKIP() << "temporary path too long for a socket";
  path.copy(address.sun_path, path.size());
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(classify(path), "not a regular file");
  ::close(fd);
}

TEST_F(ClassifyPathTest, PathWhoseAttributesCannotBeReadCountsAsFolder) {
  // A symbolic link loop cannot be resolved for another reason than "not found".
  tree.Link(tree.Path("loop-b.eml"), "loop-a.eml");
  // Following either link now ends in an error that is not Missing, so the second, non-following
  // status call is not made and the .eml name plays no part.
  tree.Link(tree.Path("loop-a.eml"), "loop-b.eml");
  EXPECT_EQ(classify(tree.Path("loop-a.eml")), "folder");
}

TEST_F(ClassifyPathTest, AppendsBehindWhatIsThere) {
  tree.Write("1.eml", "x");
  tree.Write("2.eml", "x");
  FileList files{u"first"};
  FolderList folders{u"folder-first"};
  for (const std::string& path :
       {tree.Path("2.eml"), tree.Root(), tree.Path("1.eml"), tree.Path("2.eml")})
    EXPECT_FALSE(ClassifyPath(TextFromUtf8(path), files, folders, platform::SystemFileSystem()));
  // Order of arrival is kept and duplicates stay: 2.eml appears twice, and the root goes to the
  // other list without leaving a gap.
  EXPECT_EQ(files, (FileList{u"first", TextFromUtf8(tree.Path("2.eml")),
                             TextFromUtf8(tree.Path("1.eml")), TextFromUtf8(tree.Path("2.eml"))}));
  EXPECT_EQ(folders, (FolderList{u"folder-first", TextFromUtf8(tree.Root())}));
}

}  // namespace
}  // namespace quillmark::batch
