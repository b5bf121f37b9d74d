/*
 * Checks which files a folder search returns, in what order, and what it reports or throws when a
 * folder cannot be used. Pattern matching is tested alone first. The walk then runs over folder
 * listings scripted in the test, where order and error codes are exact, and last over a real
 * temporary tree with links, odd bytes and very deep nesting. A folder that cannot be listed
 * reaches the test through a callback, which either fails the test or stores the folder with its
 * error; a bad argument arrives as an exception whose message is compared.
 */
#include "batch/search_files.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "tests/support/listing_file_system.h"
#include "tests/support/refusing_file_system.h"
#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

using common::TextFromUtf8;

// For the searches whose folders can all be listed.
const FolderNotListed kNoneUnlisted = [](const std::u16string& folder, int error) {
  ADD_FAILURE() << "not listed: " << common::TextToUtf8(folder) << " (" << error << ")";
};

// Keeps every folder the search could not list, with its error code.
struct UnlistedFolders {
  std::vector<std::pair<std::u16string, int>> Seen;
  // The handler holds a pointer to this object, so the object must stay in place and outlive the
  // search. Handlers taken from one object append to the same list, in call order.
  FolderNotListed Handler() {
    return [this](const std::u16string& folder, int error) { Seen.emplace_back(folder, error); };
  }
};

TEST(MatchesPatternTest, StarAndLettersWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // The star may stand for nothing (".eml", "ac") and must be able to run past an early match: in
  // "x.eml.eml" it has to take "x.eml" for the rest to fit. The byte E9 alone is not valid UTF-8,
  // yet the star takes it too.
  const Case cases[] = {
      {"x.eml", "*.EML", true},
      {"X.Eml", "*.EML", true},
      {".eml", "*.EML", true},
      {"a.b.eml", "*.EML", true},
      {"x.emlx", "*.EML", false},
      {"x.eml.bak", "*.EML", false},
      {"eml", "*.EML", false},
      {"x.eml.eml", "*.EML", true},
      {"caf\xe9.eml", "*.EML", true},
      {"abc", "a*c", true},
      {"ac", "a*c", true},
      {"abcb", "a*c", false},
      {"anything", "*", true},
      {"", "*", true},
      {"x", "", false},
      {"\xc3\xa9.eml", "\xc3\x89.EML", false},  // only a-z/A-Z ignore case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches);
  }
}

TEST(SearchFilesTest, WalksInListingOrderWithSubfoldersInPlace) {
  testing::ListingFileSystem files;
  files.Folder("/m", {"z.eml", "sub/", "a.EML", "note.txt", "x.eml.bak", "empty/", "b.eml"});
  files.Folder("/m/sub", {"deeper/", "s2.eml", "s1.eml"});
  files.Folder("/m/sub/deeper", {"d.Eml"});
  files.Folder("/m/empty", {});
  // sub/ is listed second, so all that lies below it comes between z.eml and a.EML; deeper/
  // precedes s2.eml for the same reason.
  EXPECT_EQ(SearchFiles(u"/m", kMessagePattern, true, files, kNoneUnlisted),
            (FileList{u"/m/z.eml", u"/m/sub/deeper/d.Eml", u"/m/sub/s2.eml", u"/m/sub/s1.eml",
                      u"/m/a.EML", u"/m/b.eml"}));
  EXPECT_EQ(SearchFiles(u"/m", kMessagePattern, false, files, kNoneUnlisted),
            (FileList{u"/m/z.eml", u"/m/a.EML", u"/m/b.eml"}));
}

TEST(SearchFilesTest, KeepsTheFolderPathAsGivenAndDoesNotDoubleTheSlash) {
  testing::ListingFileSystem files;
  files.Folder("/m/", {"a.eml"});
  files.Folder("rel", {"b.eml"});
  files.Folder("/", {"c.eml"});
  // A slash is added only where the folder does not end with one: "/m/" gives "/m/a.eml", "rel"
  // gives "rel/b.eml".
  EXPECT_EQ(SearchFiles(u"/m/", kMessagePattern, true, files, kNoneUnlisted),
            FileList{u"/m/a.eml"});
  EXPECT_EQ(SearchFiles(u"rel", kMessagePattern, true, files, kNoneUnlisted),
            FileList{u"rel/b.eml"});
  EXPECT_EQ(SearchFiles(u"/", kMessagePattern, true, files, kNoneUnlisted), FileList{u"/c.eml"});
}

TEST(SearchFilesTest, SkipsFoldersThatCannotBeListedAndSaysWhich) {
  testing::ListingFileSystem files;
  // gone/ is named by its parent but never set up as a folder, so listing it gives ENOENT, as when
  // a folder vanishes during the walk.
  files.Folder("/m", {"a.eml", "locked/", "b.eml", "gone/"});
  files.UnlistableFolder("/m/locked");
  files.UnlistableFolder("/top", EIO);
  UnlistedFolders unlisted;
  EXPECT_EQ(SearchFiles(u"/m", kMessagePattern, true, files, unlisted.Handler()),
            (FileList{u"/m/a.eml", u"/m/b.eml"}));
  EXPECT_EQ(SearchFiles(u"/top", kMessagePattern, true, files, unlisted.Handler()), FileList{});
  using Seen = std::vector<std::pair<std::u16string, int>>;
  EXPECT_EQ(unlisted.Seen, (Seen{{u"/m/locked", EACCES}, {u"/m/gone", ENOENT}, {u"/top", EIO}}));
}

TEST(SearchFilesTest, RefusesBadTopFoldersAndPatterns) {
  testing::ListingFileSystem files;
  files.Folder("/m", {"a.eml"});
  files.Folder("/m/file.eml", {});  // not consulted: Status below decides
  // 256 is one past the longest name allowed, and 1 + 4095 = 4096 characters leave no room for the
  // terminating null in a PATH_MAX of 4096.
  const std::u16string longName(256, u'n');
  const std::u16string longPath = u"/" + std::u16string(4095, u'p');
  struct Case {
    std::u16string folder;
    std::u16string pattern;
    std::u16string message;
  };
  // The strings with an embedded null are built with an explicit length (6 and 4); from the
  // pointer alone they would end at the null and become "*" and "/m". A file given as the folder
  // gets the same message as a missing path.
  const Case cases[] = {
      {u"/m", u"", u"検索パターンに無効な文字が含まれています"},
      {u"/m", u"  ", u"検索パターンに無効な文字が含まれています"},
      {u"/m", u"a/*.eml", u"検索パターンに無効な文字が含まれています"},
      {u"/m", std::u16string(u"*\0.eml", 6), u"検索パターンに無効な文字が含まれています"},
      {u"", u"*.EML", u"パスに無効な文字が含まれています"},
      {u" \t", u"*.EML", u"パスに無効な文字が含まれています"},
      {std::u16string(u"/m\0x", 4), u"*.EML", u"パスに無効な文字が含まれています"},
      {u"/m/" + longName, u"*.EML", u"指定されたパスが長すぎます"},
      {longPath, u"*.EML", u"指定されたパスが長すぎます"},
      {u"/missing", u"*.EML", u"指定されたパスが見つかりません"},
      {u"/m/a.eml", u"*.EML", u"指定されたパスが見つかりません"},
      // The pattern is checked before the path.
      {u"", u"", u"検索パターンに無効な文字が含まれています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::TextToUtf8(c.folder).substr(0, 40) + " / " +
                 common::TextToUtf8(c.pattern));
    try {
      SearchFiles(c.folder, c.pattern, true, files, kNoneUnlisted);
      ADD_FAILURE() << "no failure";
    } catch (const common::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A name of exactly 255 bytes is still allowed (and then missing here).
  try {
    SearchFiles(u"/m/" + std::u16string(255, u'n'), kMessagePattern, true, files, kNoneUnlisted);
    ADD_FAILURE() << "no failure";
  } catch (const common::Exception& e) {
    EXPECT_EQ(e.Message(), u"指定されたパスが見つかりません");
  }
}

TEST(SearchFilesTest, CurrentFolderGoneGivesTheSystemText) {
  testing::RefusingFileSystem files;
  // A relative folder needs the current directory; when that fails, the system's text is expected,
  // not the search's own not-found message.
  files.CurrentDirectoryError = ENOENT;
  try {
    SearchFiles(u"relative", kMessagePattern, true, files, kNoneUnlisted);
    ADD_FAILURE() << "no failure";
  } catch (const common::Exception& e) {
    EXPECT_EQ(e.Message(), common::SystemErrorText(ENOENT));
  }
}

class SearchFilesOnDiskTest : public ::testing::Test {
 protected:
  FileList search(const std::string& folder) {
    return SearchFiles(TextFromUtf8(folder), kMessagePattern, true, platform::SystemFileSystem(),
                       unlisted.Handler());
  }
  // Expected names go through the same conversion as the searched folder, so a name that is not
  // UTF-8 can be compared whatever its byte becomes.
  std::u16string path(const std::string& relative) { return TextFromUtf8(tree.Path(relative)); }
  testing::TempTree tree;
  UnlistedFolders unlisted;
};

TEST_F(SearchFilesOnDiskTest, TakesHiddenFilesAndNonUtf8NamesAndSkipsFolderNamedLikeMessages) {
  tree.Write("m/.hidden.eml", "x");
  tree.Write("m/caf\xe9.EML", "x");
  tree.Write("m/box.eml/inner.eml", "x");
  tree.Write("m/readme.txt", "x");
  FileList found = search(tree.Path("m"));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (FileList{path("m/.hidden.eml"), path("m/box.eml/inner.eml"), path("m/caf\xe9.EML")}));
  EXPECT_TRUE(unlisted.Seen.empty());
}

TEST_F(SearchFilesOnDiskTest, DoesNotEnterAFolderThatIsAlreadyBeingWalked) {
  tree.Write("m/a.eml", "x");
  tree.Write("m/sub/b.eml", "x");
  // The target is relative to the link's own folder m/sub, so ".." is m. Following it would find
  // a.eml again as m/sub/up/a.eml.
  tree.Link("..", "m/sub/up");              // back to m: a cycle
  tree.Link(tree.Path("other"), "m/side");  // elsewhere: walked
  tree.Write("other/c.eml", "x");
  FileList found = search(tree.Path("m"));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (FileList{path("m/a.eml"), path("m/side/c.eml"), path("m/sub/b.eml")}));
  EXPECT_TRUE(unlisted.Seen.empty());  // the folder met again is no folder that failed
}

TEST_F(SearchFilesOnDiskTest, WalksFoldersNestedThousandsDeep) {
  // m/d/d/.../d, 2,000 levels, with d.eml in every 100th folder. Built and removed through
  // descriptors and renames, as the deeper paths are too long to name.
  const int depth = 2000;
  const std::string top = tree.MakeFolder("m");
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < depth; ++level) {
    if (level % 100 == 0) ::close(::openat(fd, "d.eml", O_CREAT | O_WRONLY, 0644));
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    // The next folder is opened relative to the current one before that is closed, so the loop
    // holds at most two descriptors however deep it goes.
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
  }
  ::close(fd);

  const FileList found = search(top);
  // Folders whose paths can still be named are all walked; the ones past PATH_MAX are skipped.
  size_t reachable = 0;
  // Each level adds "/d", so level n has a path of top.size() + 2n bytes; the comparison is strict
  // because PATH_MAX counts the terminating null. With a PATH_MAX of 4096 and a top of 50 bytes,
  // level 1900 is at 3850 and all 20 messages count.
  for (int level = 0; level < depth; level += 100)
    if (top.size() + 2 * static_cast<size_t>(level) < PATH_MAX) ++reachable;
  EXPECT_EQ(found.size(), reachable);
  EXPECT_GE(found.size(), 10u);
  EXPECT_NE(std::find(found.begin(), found.end(), TextFromUtf8(top + "/d.eml")), found.end());
  // The first folder too long to list, if any, is named; the walk never reaches those below it.
  if (top.size() + 2 * static_cast<size_t>(depth) < PATH_MAX) {
    EXPECT_TRUE(unlisted.Seen.empty());
  } else {
    ASSERT_EQ(unlisted.Seen.size(), 1u);
    EXPECT_EQ(unlisted.Seen[0].second, ENAMETOOLONG);
  }

  const std::string d = top + "/d", t = top + "/t";
  ::unlink((top + "/d.eml").c_str());
  // Each round removes one level with short paths: the message goes, the inner d moves out to t,
  // the emptied d is removed and t takes its place. The innermost folder has no d, so the rename
  // fails and ends the loop.
  while (::access(d.c_str(), F_OK) == 0) {
    ::unlink((d + "/d.eml").c_str());
    if (::rename((d + "/d").c_str(), t.c_str()) != 0) break;
    ASSERT_EQ(::rmdir(d.c_str()), 0);
    ASSERT_EQ(::rename(t.c_str(), d.c_str()), 0);
  }
  ::rmdir(d.c_str());
}

}  // namespace
}  // namespace quillmark::batch
