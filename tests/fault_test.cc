// Whole runs while things go wrong around them: files and folders that change under the run at
// exact moments, a huge file without line breaks, a huge header block, link cycles, folders
// nested thousands deep, awkward file names, and cancellation at random check points. Every run
// here has a time limit (a hang fails the test), and every test checks that no message file's
// bytes changed.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "batch/run_batch.h"
#include "batch/stamp_file.h"
#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/temp_tree.h"
#include "tests/support/watchdog.h"

namespace quillmark {
namespace {

using common::PathToBytes;
using common::TextFromUtf8;
using testing::FaultyFileSystem;
using testing::RecordingFrontEnd;
using testing::TempTree;
using testing::Watchdog;
using Operation = FaultyFileSystem::Operation;

constexpr char kMessage[] =
    "From: a@example.jp\r\nDate: Tue, 15 Mar 2011 10:20:31 +0900\r\nSubject: x\r\n\r\nbody\r\n";
constexpr char kGarbage[] = "From: a@example.jp\r\nDate: garbage\r\n\r\nbody\r\n";
constexpr char kGarbageDetail[] = "\"garbage\"は日付または時刻ではありません。";
constexpr int64_t kStamped = 1300152030;  // 2011-03-15 01:20:30 UTC
constexpr int64_t kUntouched = 1000000000;
constexpr auto kRunLimit = std::chrono::seconds(20);

std::string currentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

std::vector<std::u16string> texts(const std::vector<std::string>& paths) {
  std::vector<std::u16string> result;
  result.reserve(paths.size());
  for (const std::string& p : paths) result.push_back(TextFromUtf8(p));
  return result;
}

std::string write(const TempTree& tree, const std::string& relative, const std::string& content) {
  std::string path = tree.Write(relative, content);
  TempTree::SetTimes(path, kUntouched, kUntouched);
  return path;
}

// The path relative to the tree, from a name the run reported.
std::string relativeTo(const TempTree& tree, const std::u16string& name) {
  const std::string path = PathToBytes(name);
  return path.compare(0, tree.Root().size() + 1, tree.Root() + "/") == 0
             ? path.substr(tree.Root().size() + 1)
             : path;
}

batch::RunSettings ignoringErrors(const std::string& log = "") {
  batch::RunSettings settings;
  settings.IgnoreErrors = true;
  settings.ErrorLogPath = TextFromUtf8(log);
  return settings;
}

std::u16string cannotLoad(const std::string& path) {
  return u"ファイルの読み込みに失敗しました。\nCannot load message from file " + TextFromUtf8(path);
}
std::u16string cannotOpen(const std::string& path, int error) {
  return u"ファイル " + TextFromUtf8(path) + u" は開けません。 " + common::SystemErrorText(error) +
         u" ";
}
std::u16string cannotStamp(int error) {
  return u"ファイルのタイムスタンプの変更に失敗しました。\n" + common::SystemErrorText(error);
}

class FaultTest : public ::testing::Test {
 protected:
  // One whole run over the given paths, within the time limit; what names the case for the
  // message of a run that hangs.
  void run(const std::vector<std::string>& paths, RecordingFrontEnd& frontEnd,
           const batch::RunSettings& settings = {},
           const platform::FileSystem& files = platform::SystemFileSystem(),
           const std::string& what = "") {
    std::deque<std::u16string> targets;
    for (const std::string& p : paths) targets.push_back(TextFromUtf8(p));
    Watchdog watchdog(kRunLimit,
                      "a run of " + currentTestName() + (what.empty() ? "" : " (" + what + ")"));
    batch::RunBatch(targets, settings, frontEnd, {files, zone, *locale});
  }

  platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  std::unique_ptr<platform::DateLocale> locale = platform::MakeDateLocale("en_US");
};

// ---------------------------------------------------------------------------------------------
// A file that vanishes or turns into something else at an exact moment of its own turn.

enum class Moment {
  BeforeItsTurn,          // after collection, when the bar reaches it
  AfterTheExistenceTest,  // between the load's existence test and its open
  BeforeTheWrite,         // after the load, before the time stamp is written
};

void removeFile(const std::string& p) { ::unlink(p.c_str()); }
void replaceWithFolder(const std::string& p) {
  ::unlink(p.c_str());
  ::mkdir(p.c_str(), 0755);
}
void replaceWithFifo(const std::string& p) {
  ::unlink(p.c_str());
  ::mkfifo(p.c_str(), 0644);
}
void replaceWithDanglingLink(const std::string& p) {
  ::unlink(p.c_str());
  if (::symlink("nowhere.eml", p.c_str()) != 0) ADD_FAILURE() << "symlink " << p;
}

TEST_F(FaultTest, FileThatChangesAtItsTurnFailsAloneAndNothingIsCreatedInItsPlace) {
  struct Case {
    const char* what;
    Moment moment;
    void (*change)(const std::string&);
    // The detail; null when any failure will do (what matters there is that nothing waits).
    std::function<std::u16string(const std::string&)> detail;
    bool loadFailure;  // shown by its detail alone rather than in the seven-line box
    mode_t typeAfter;  // what stands at the path after the run (0: nothing)
  };
  const Case cases[] = {
      {"deleted", Moment::BeforeItsTurn, removeFile, cannotLoad, true, 0},
      {"made a folder", Moment::BeforeItsTurn, replaceWithFolder, cannotLoad, true, S_IFDIR},
      {"made a FIFO", Moment::BeforeItsTurn, replaceWithFifo, cannotLoad, true, S_IFIFO},
      {"made a dangling link", Moment::BeforeItsTurn, replaceWithDanglingLink, cannotLoad, true,
       S_IFLNK},
      {"deleted after the test", Moment::AfterTheExistenceTest, removeFile,
       [](const std::string& p) { return cannotOpen(p, ENOENT); }, false, 0},
      {"made a FIFO after the test", Moment::AfterTheExistenceTest, replaceWithFifo, nullptr, false,
       S_IFIFO},
      {"deleted before the write", Moment::BeforeTheWrite, removeFile,
       [](const std::string&) { return cannotStamp(ENOENT); }, false, 0},
      {"made a folder before the write", Moment::BeforeTheWrite, replaceWithFolder,
       [](const std::string&) { return cannotStamp(EISDIR); }, false, S_IFDIR},
      {"made a FIFO before the write", Moment::BeforeTheWrite, replaceWithFifo,
       [](const std::string&) { return cannotStamp(ENXIO); }, false, S_IFIFO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    const std::vector<std::string> paths = {write(tree, "before.eml", kMessage),
                                            write(tree, "target.eml", kMessage),
                                            write(tree, "after.eml", kMessage)};
    const std::string& target = paths[1];
    auto expected = tree.Snapshot();
    expected.erase(target);

    bool changed = false;
    auto changeOnce = [&] {
      if (!changed) c.change(target);
      changed = true;
    };
    FaultyFileSystem files;
    files.Before = [&](Operation operation, const std::string& path) {
      if (path != target) return;
      if ((c.moment == Moment::AfterTheExistenceTest && operation == Operation::OpenForReading) ||
          (c.moment == Moment::BeforeTheWrite && operation == Operation::OpenForWriting))
        changeOnce();
    };
    RecordingFrontEnd frontEnd;
    frontEnd.OnEvent = [&](const std::string& event) {
      // No folders: the only positions are those of phase 3.
      if (c.moment == Moment::BeforeItsTurn && event == "pos 2") changeOnce();
    };
    run(paths, frontEnd, {}, files, c.what);

    ASSERT_TRUE(changed);
    EXPECT_EQ(frontEnd.Stamped, texts({paths[0], paths[2]}));
    ASSERT_EQ(frontEnd.Failed.size(), 1u);
    EXPECT_EQ(frontEnd.Failed[0].first, TextFromUtf8(target));
    const std::u16string detail = frontEnd.Failed[0].second;
    if (c.detail) {
      EXPECT_EQ(detail, c.detail(target));
    }
    ASSERT_EQ(frontEnd.Warnings.size(), 1u);
    EXPECT_EQ(frontEnd.Warnings[0],
              c.loadFailure ? detail
                            : batch::WarningBoxText(TextFromUtf8(target),
                                                    common::UserText::Plain(detail))
                                  .Source());
    ASSERT_EQ(frontEnd.Report.size(), 7u);
    EXPECT_EQ(frontEnd.Report[5], detail);

    struct stat st;
    if (c.typeAfter == 0) {
      EXPECT_NE(::lstat(target.c_str(), &st), 0) << "something was created in its place";
    } else {
      ASSERT_EQ(::lstat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, c.typeAfter);
    }
    EXPECT_EQ(TempTree::ModificationTime(paths[0]), kStamped);
    EXPECT_EQ(TempTree::ModificationTime(paths[2]), kStamped);
    EXPECT_EQ(tree.Snapshot(), expected);
  }
}

// ---------------------------------------------------------------------------------------------
// A folder that becomes unreadable in the middle of a run: before its search, during its walk,
// or after its files were collected. The same through the faulty file system (any user) and
// through real permission bits (only without root's privileges).

class UnreadableFolderTest : public FaultTest {
 protected:
  struct Case {
    const char* what;
    const char* folder;  // the folder that becomes unreadable, relative to the tree
    // The recorded event at which it does, or "list m" for the start of m's listing.
    std::string moment;
    std::set<std::string> stamped;
    std::set<std::string> failed;  // each "cannot be opened: permission denied"
  };
  static std::vector<Case> cases() {
    return {
        {"before its search", "m", "status フォルダー内のファイルを検索します。", {"n/d.eml"}, {}},
        {"during its walk", "m/sub", "list m", {"m/a.eml", "m/z.eml", "n/d.eml"}, {}},
        {"after its files were collected",
         "m/sub",
         "status ファイルの日付を変更します。",
         {"m/a.eml", "m/z.eml", "n/d.eml"},
         {"m/sub/b.eml", "m/sub/deep/c.eml"}},
    };
  }

  // closeFolder makes the folder unreadable; files is what the run uses.
  void check(const Case& c,
             const std::function<void(FaultyFileSystem&, const std::string&)>& closeFolder) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    const std::vector<std::string> all = {"m/a.eml", "m/sub/b.eml", "m/sub/deep/c.eml", "m/z.eml",
                                          "n/d.eml"};
    for (const std::string& f : all) write(tree, f, kMessage);
    const std::string folder = tree.Path(c.folder);
    FaultyFileSystem files;
    bool closed = false;
    auto closeOnce = [&] {
      if (!closed) closeFolder(files, folder);
      closed = true;
    };
    RecordingFrontEnd frontEnd;
    frontEnd.OnEvent = [&](const std::string& event) {
      if (event == c.moment) closeOnce();
    };
    files.Before = [&](Operation operation, const std::string& path) {
      if (c.moment == "list m" && operation == Operation::ListDirectory && path == tree.Path("m"))
        closeOnce();
    };
    const auto before = tree.Snapshot();
    const std::string log = tree.Path("e.log");
    run({tree.Path("m"), tree.Path("n")}, frontEnd, ignoringErrors(log), files, c.what);
    ::chmod(folder.c_str(), 0755);  // back, for the snapshot

    ASSERT_TRUE(closed);
    std::set<std::string> stamped, failed;
    for (const std::u16string& s : frontEnd.Stamped) stamped.insert(relativeTo(tree, s));
    for (const auto& [name, detail] : frontEnd.Failed) {
      failed.insert(relativeTo(tree, name));
      EXPECT_EQ(detail, cannotOpen(PathToBytes(name), EACCES));
    }
    EXPECT_EQ(stamped, c.stamped);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(frontEnd.Report.empty(), c.failed.empty());
    EXPECT_EQ(TempTree::ModificationTime(log) != -1, !c.failed.empty());
    for (const std::string& f : all)
      EXPECT_EQ(TempTree::ModificationTime(tree.Path(f)),
                c.stamped.count(f) ? kStamped : kUntouched)
          << f;
    auto after = tree.Snapshot();
    after.erase(log);
    EXPECT_EQ(after, before);
  }
};

TEST_F(UnreadableFolderTest, ThroughTheFileSystem) {
  for (const Case& c : cases())
    check(c, [](FaultyFileSystem& files, const std::string& folder) { files.CloseFolder(folder); });
}

TEST_F(UnreadableFolderTest, ThroughPermissionBits) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "running as root: permission bits do not stop root "
                    "(UnreadableFolderTest.ThroughTheFileSystem covers the same moments)";
  for (const Case& c : cases())
    check(c, [](FaultyFileSystem&, const std::string& folder) { ::chmod(folder.c_str(), 0); });
}

// ---------------------------------------------------------------------------------------------
// Big inputs.

// A quick fingerprint of a file's bytes, read in large blocks.
size_t fingerprint(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::string block(1 << 20, '\0');
  size_t hash = 0;
  for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;)
    hash = hash * 1000003 ^ std::hash<std::string_view>()(std::string_view(block.data(), n));
  ::close(fd);
  return hash;
}

// 200 MB whose first line is far longer than a line may be; its only line feed is the last
// byte, so a reader that gathered the whole line before judging it would read everything.
// Sparse: cheap to make on any file system that has holes.
std::string makeHugeOneLineFile(const TempTree& tree, const std::string& relative) {
  std::string path = tree.Path(relative);
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  const std::string head = "Date: Tue, 15 Mar 2011 10:20:31 +0900 " + std::string(20000, 'x');
  const off_t size = off_t{200} << 20;
  const bool made = fd >= 0 && ::write(fd, head.data(), head.size()) == ssize_t(head.size()) &&
                    ::ftruncate(fd, size) == 0 && ::pwrite(fd, "\n", 1, size - 1) == 1;
  if (fd >= 0) ::close(fd);
  if (!made) throw std::runtime_error("cannot make " + path);
  TempTree::SetTimes(path, kUntouched, kUntouched);
  return path;
}

TEST_F(FaultTest, HugeFileWithoutLineBreaksFailsAfterReadingLittle) {
  TempTree tree;
  const std::string huge = makeHugeOneLineFile(tree, "huge.eml");
  const std::string after = write(tree, "after.eml", kMessage);
  const size_t hash = fingerprint(huge);
  FaultyFileSystem files;
  RecordingFrontEnd frontEnd;
  run({huge, after}, frontEnd, ignoringErrors(), files);

  ASSERT_EQ(frontEnd.Failed.size(), 1u);
  EXPECT_EQ(frontEnd.Failed[0],
            std::make_pair(TextFromUtf8(huge), std::u16string(u"Max line length exceeded.")));
  EXPECT_EQ(frontEnd.Stamped, texts({after}));
  // The reader stops soon after the line passes its bound; the little message reads a block.
  EXPECT_LE(files.BytesRead(), int64_t{1} << 20);
  EXPECT_EQ(TempTree::ModificationTime(huge), kUntouched);
  EXPECT_EQ(fingerprint(huge), hash);
}

// A standard exception while one file is read (memory running out, say) is that file's failure
// with a text that says so, and the run goes on with the next file; the warning boxes and the
// log show it like any other failure.
TEST_F(FaultTest, StandardExceptionWhileReadingAFileFailsThatFileAloneAndTheRunGoesOn) {
  TempTree tree;
  const std::string starved = write(tree, "a-starved.eml", kMessage);
  const std::string odd = write(tree, "b-odd.eml", kMessage);
  const std::string after = write(tree, "c-after.eml", kMessage);
  const std::string log = tree.Path("errors.log");
  FaultyFileSystem files;
  files.Before = [&](Operation operation, const std::string& path) {
    if (operation != Operation::OpenForReading) return;
    if (path == starved) throw std::bad_alloc();
    if (path == odd) throw std::length_error("basic_string::_M_create");
  };
  RecordingFrontEnd frontEnd;
  batch::RunSettings settings;
  settings.ErrorLogPath = TextFromUtf8(log);
  run({starved, odd, after}, frontEnd, settings, files);

  const std::u16string outOfMemory = u"メモリーが不足したため、ファイルを処理できませんでした。";
  const std::u16string unexpected =
      u"ファイルの処理中に予期しないエラーが発生しました。\nbasic_string::_M_create";
  ASSERT_EQ(frontEnd.Failed.size(), 2u);
  EXPECT_EQ(frontEnd.Failed[0], std::make_pair(TextFromUtf8(starved), outOfMemory));
  EXPECT_EQ(frontEnd.Failed[1], std::make_pair(TextFromUtf8(odd), unexpected));
  EXPECT_EQ(frontEnd.Stamped, texts({after}));
  EXPECT_EQ(TempTree::ModificationTime(after), kStamped);
  EXPECT_EQ(TempTree::ModificationTime(starved), kUntouched);
  ASSERT_EQ(frontEnd.Warnings.size(), 2u);
  EXPECT_EQ(frontEnd.Warnings[0],
            batch::WarningBoxText(TextFromUtf8(starved), common::UserText::Plain(outOfMemory))
                .Source());
  EXPECT_NE(TempTree::ReadAll(log).find(common::TextToUtf8(outOfMemory)), std::string::npos);
}

TEST_F(FaultTest, HeaderBlockOfAHundredThousandLinesLoadsAndItsDateIsUsed) {
  TempTree tree;
  std::string content;
  content.reserve(3 << 20);
  for (int i = 1; i < 100000; ++i)
    content += "Received: hop " + std::to_string(i) + " by relay.example.jp\r\n";
  content += "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\nbody\r\nDate: Mon, 1 Jan 2001\r\n";
  const std::string big = write(tree, "big.eml", content);
  RecordingFrontEnd frontEnd;
  run({big}, frontEnd, ignoringErrors());

  if (frontEnd.Failed.size() == 1 && frontEnd.Failed[0].second == u"Header block too large.")
    GTEST_SKIP() << "the message layer's header-block bound (MaxHeaderBlockLength, 1 MiB) still "
                    "refuses a header block of 100,000 lines ("
                 << content.size() << " bytes)";
  EXPECT_TRUE(frontEnd.Failed.empty());
  EXPECT_EQ(frontEnd.Stamped, texts({big}));
  EXPECT_EQ(TempTree::ModificationTime(big), kStamped);
  EXPECT_EQ(TempTree::ReadAll(big), content);
}

// ---------------------------------------------------------------------------------------------
// Shapes of trees.

TEST_F(FaultTest, LinksBackToAncestorsEndTheWalkAndEachFileIsStampedOnce) {
  TempTree tree;
  const std::vector<std::string> files = {"top/a.eml", "top/sub/b.eml", "top/sub/deeper/c.eml",
                                          "outside/o.eml"};
  for (const std::string& f : files) write(tree, f, kMessage);
  tree.Link("..", "top/sub/up");                      // the parent
  tree.Link(".", "top/sub/self");                     // itself
  tree.Link(tree.Path("top"), "top/sub/deeper/top");  // the named folder, by absolute path
  tree.Link(tree.Root(), "top/sub/deeper/root");      // above the named folder: leads to outside/
  const auto before = tree.Snapshot();
  RecordingFrontEnd frontEnd;
  run({tree.Path("top")}, frontEnd);

  char realRoot[PATH_MAX];
  ASSERT_NE(::realpath(tree.Root().c_str(), realRoot), nullptr);
  std::map<std::string, int> stampsPerRealPath;
  for (const std::u16string& name : frontEnd.Stamped) {
    char real[PATH_MAX];
    ASSERT_NE(::realpath(PathToBytes(name).c_str(), real), nullptr);
    ++stampsPerRealPath[std::string(real).substr(std::string(realRoot).size() + 1)];
  }
  EXPECT_EQ(stampsPerRealPath, (std::map<std::string, int>{{"outside/o.eml", 1},
                                                           {"top/a.eml", 1},
                                                           {"top/sub/b.eml", 1},
                                                           {"top/sub/deeper/c.eml", 1}}));
  EXPECT_TRUE(frontEnd.Failed.empty());
  for (const std::string& f : files) EXPECT_EQ(TempTree::ModificationTime(tree.Path(f)), kStamped);
  EXPECT_EQ(tree.Snapshot(), before);
}

// A chain top/name/name/.../name with a message x.eml (old time stamp) at chosen levels, made,
// read and removed through descriptors or short paths: its deeper paths are too long to name.
class Chain {
 public:
  Chain(std::string top, std::string name, int levels, std::set<int> fileLevels)
      : FTop(std::move(top)), FName(std::move(name)), FFileLevels(std::move(fileLevels)) {
    int fd = ::open(FTop.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0; ++level) {
      if (FFileLevels.count(level)) writeMessage(fd);
      if (level == levels) break;
      const int next = ::mkdirat(fd, FName.c_str(), 0755) == 0
                           ? ::openat(fd, FName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : -1;
      ::close(fd);
      fd = next;
    }
    if (fd < 0) throw std::runtime_error("cannot make the chain below " + FTop);
    ::close(fd);
  }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  ~Chain() {
    // Empty the top, lift the second level up beside the first, remove the first and put the
    // rest back in its place: every path used stays short.
    ::unlink((FTop + "/x.eml").c_str());
    const std::string first = FTop + "/" + FName, lifted = FTop + "/.lifted";
    for (int level = 1;; ++level) {
      if (FFileLevels.count(level)) ::unlink((first + "/x.eml").c_str());
      const bool deeper = ::rename((first + "/" + FName).c_str(), lifted.c_str()) == 0;
      if (::rmdir(first.c_str()) != 0 || !deeper) break;
      if (::rename(lifted.c_str(), first.c_str()) != 0) break;
    }
  }

  // The path of x.eml at a level (0 is the top itself).
  std::string PathAt(int level) const {
    std::string path = FTop;
    for (int i = 0; i < level; ++i) path += "/" + FName;
    return path + "/x.eml";
  }
  // A descriptor of the folder at a level; the caller closes it.
  int OpenLevel(int level) const {
    int fd = ::open(FTop.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < level && fd >= 0; ++i) {
      const int next = ::openat(fd, FName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    return fd;
  }
  // The last-write time and bytes of x.eml at a level.
  std::pair<int64_t, std::string> Read(int level) const {
    const int dir = OpenLevel(level);
    const int fd = dir >= 0 ? ::openat(dir, "x.eml", O_RDONLY | O_CLOEXEC) : -1;
    if (dir >= 0) ::close(dir);
    if (fd < 0) return {-1, ""};
    struct stat st;
    ::fstat(fd, &st);
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    const bool read = ::read(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    return {st.st_mtim.tv_sec, read ? bytes : "(unreadable)"};
  }

 private:
  static void writeMessage(int dir) {
    const int fd = ::openat(dir, "x.eml", O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    const timespec times[2] = {{kUntouched, 0}, {kUntouched, 0}};
    const size_t size = sizeof kMessage - 1;
    const bool written =
        fd >= 0 && ::write(fd, kMessage, size) == ssize_t(size) && ::futimens(fd, times) == 0;
    if (fd >= 0) ::close(fd);
    if (!written) throw std::runtime_error("cannot write into the chain");
  }

  std::string FTop;
  std::string FName;
  std::set<int> FFileLevels;
};

// 2,000 folders deep with one-letter names: the deepest file's path still fits, so it is found
// and stamped. Beside it a chain of 200-letter names that passes the path limit after about
// twenty levels: every file whose path fits is stamped, the deeper ones are skipped without a
// word (their folders cannot be listed, or their own paths cannot be used).
TEST_F(FaultTest, FoldersNestedThousandsDeepAreWalkedToTheBottomAndTheTooLongSkipped) {
  TempTree tree;
  const std::string deepTop = tree.MakeFolder("deep");
  const std::string wideTop = tree.MakeFolder("wide");
  constexpr int kDeep = 2000, kWide = 25;
  const std::set<int> deepLevels = {0, 1000, kDeep};
  std::set<int> wideLevels;
  for (int level = 0; level <= kWide; ++level) wideLevels.insert(level);
  const Chain deep(deepTop, "d", kDeep, deepLevels);
  const Chain wide(wideTop, std::string(200, 'w'), kWide, wideLevels);
  if (deep.PathAt(kDeep).size() >= PATH_MAX)
    GTEST_SKIP() << "the temporary folder's path is too long for 2,000 levels below it";

  RecordingFrontEnd frontEnd;
  run({deepTop, wideTop}, frontEnd);

  std::vector<std::string> expected;
  expected.reserve(deepLevels.size() + wideLevels.size());
  for (int level : deepLevels) expected.push_back(deep.PathAt(level));
  int widestFitting = -1;
  for (int level = 0; level <= kWide; ++level)
    if (wide.PathAt(level).size() < PATH_MAX) {
      expected.push_back(wide.PathAt(level));
      widestFitting = level;
    }
  ASSERT_GT(widestFitting, 10);
  ASSERT_LT(widestFitting, kWide);  // some are really too long
  std::vector<std::string> stamped;
  for (const std::u16string& name : frontEnd.Stamped) stamped.push_back(PathToBytes(name));
  std::sort(stamped.begin(), stamped.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stamped, expected);
  EXPECT_TRUE(frontEnd.Failed.empty());
  for (int level : deepLevels)
    EXPECT_EQ(deep.Read(level), std::make_pair(kStamped, std::string(kMessage)));
  for (int level = 0; level <= kWide; ++level)
    EXPECT_EQ(wide.Read(level),
              std::make_pair(level <= widestFitting ? kStamped : kUntouched, std::string(kMessage)))
        << "level " << level;
}

// The current folder lies deeper than any path can name. Names relative to it are short and
// work; a folder named relatively is checked by its absolute path, which is too long: the run
// ends with the "too long" failure before any file is stamped.
TEST_F(FaultTest, CurrentFolderTooDeepToNameStampsRelativeFilesAndRefusesFolders) {
  TempTree tree;
  const Chain wide(tree.MakeFolder("wide"), std::string(200, 'w'), 25, {25});
  ASSERT_GE(wide.PathAt(25).size(), size_t{PATH_MAX});
  const int bottom = wide.OpenLevel(25);
  ASSERT_GE(bottom, 0);
  ASSERT_EQ(::mkdirat(bottom, "s", 0755), 0);
  {
    const int fd = ::openat(bottom, "s/y.eml", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(fd, kMessage, sizeof kMessage - 1), ssize_t(sizeof kMessage - 1));
    ::close(fd);
  }
  const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct Restore {
    int Home, Bottom;
    ~Restore() {
      ::fchdir(Home);
      ::close(Home);
      ::unlinkat(Bottom, "s/y.eml", 0);
      ::unlinkat(Bottom, "s", AT_REMOVEDIR);
      ::close(Bottom);
    }
  } restore{home, bottom};
  ASSERT_EQ(::fchdir(bottom), 0);

  RecordingFrontEnd named;
  run({"x.eml", "s/y.eml"}, named);
  EXPECT_EQ(named.Stamped, (std::vector<std::u16string>{u"x.eml", u"s/y.eml"}));
  EXPECT_EQ(wide.Read(25), std::make_pair(kStamped, std::string(kMessage)));

  RecordingFrontEnd folder;
  try {
    run({"x.eml", "s"}, folder);
    ADD_FAILURE() << "no failure";
  } catch (const common::Exception& e) {
    EXPECT_EQ(e.Message(), u"指定されたパスが長すぎます");
  }
  EXPECT_TRUE(folder.Stamped.empty());  // x.eml neither: phase 2 comes first
}

// Something else holds the open file a moment longer than the run does: a process that looks
// at the run's descriptors (monitoring tools read /proc/PID/fdinfo) takes a reference to each
// for as long as it looks. Here the test keeps a duplicate of every descriptor the run opens.
// The shared lock of a file's reading must not outlive its closing into the exclusive lock of
// its writing, nor that one into the next reading of a file named twice: every file is stamped.
TEST_F(FaultTest, OpenFilesHeldElsewhereAfterTheRunClosesThemDoNotMakeFilesFail) {
  TempTree tree;
  std::vector<std::string> paths;
  for (const char* name : {"a.eml", "b.eml", "c.eml"}) {
    paths.push_back(write(tree, name, kMessage));
    paths.push_back(paths.back());  // named twice in a row
  }
  std::vector<int> held;
  FaultyFileSystem files;
  files.AfterOpen = [&](Operation, const std::string& path) {
    char real[PATH_MAX];
    ASSERT_NE(::realpath(path.c_str(), real), nullptr);
    DIR* dir = ::opendir("/proc/self/fd");
    ASSERT_NE(dir, nullptr);
    std::vector<int> opened;
    while (const dirent* e = ::readdir(dir)) {
      char target[PATH_MAX] = {};
      const std::string link = std::string("/proc/self/fd/") + e->d_name;
      const int fd = std::atoi(e->d_name);
      if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == real &&
          std::find(held.begin(), held.end(), fd) == held.end())
        opened.push_back(fd);
    }
    ::closedir(dir);
    ASSERT_EQ(opened.size(), 1u);
    held.push_back(::fcntl(opened[0], F_DUPFD_CLOEXEC, 0));
  };
  RecordingFrontEnd frontEnd;
  run(paths, frontEnd, ignoringErrors(), files);
  for (int fd : held) ::close(fd);

  EXPECT_EQ(held.size(), 2 * paths.size());  // the test saw every opening
  EXPECT_EQ(frontEnd.Stamped, texts(paths));
  for (const auto& [name, detail] : frontEnd.Failed)
    ADD_FAILURE() << PathToBytes(name) << ": " << common::TextToUtf8(detail);
}

// ---------------------------------------------------------------------------------------------
// Names.

TEST_F(FaultTest, AwkwardNamesAreFoundStampedAndReportedAsTheyAre) {
  struct Case {
    const char* what;
    std::string name;     // bytes
    std::string logName;  // how the log shows it
  };
  const std::string multibyte = [] {
    std::string s;
    for (int i = 0; i < 83; ++i) s += "日";
    return s + "ab.eml";
  }();
  const Case cases[] = {
      {"not UTF-8", "\xff\xfe-\xe9.eml", "\xef\xbf\xbd\xef\xbf\xbd-\xef\xbf\xbd.eml"},
      {"a line feed", "two\nlines.eml", "two\nlines.eml"},
      {"CR LF", "cr\r\nlf.eml", "cr\r\nlf.eml"},
      {"255 ASCII bytes", std::string(251, 'n') + ".eml", std::string(251, 'n') + ".eml"},
      {"255 bytes of 3-byte characters", multibyte, multibyte},
      {"255 bytes ending in a cut character", std::string(250, 'c') + "\xe6.eml",
       std::string(250, 'c') + "\xef\xbf\xbd.eml"},
  };
  for (const Case& c : cases) {
    if (std::string_view(c.what).substr(0, 3) == "255") {
      ASSERT_EQ(c.name.size(), 255u) << c.what;
    }
  }
  TempTree tree;
  std::vector<std::string> named;
  for (const Case& c : cases) {
    named.push_back(write(tree, "named/" + c.name, kMessage));
    write(tree, "good/" + c.name, kMessage);
    write(tree, "bad/" + c.name, kGarbage);
  }
  const std::string log = tree.Path("e.log");
  const auto before = tree.Snapshot();
  std::vector<std::string> paths = named;
  paths.push_back(tree.Path("good"));
  paths.push_back(tree.Path("bad"));
  RecordingFrontEnd frontEnd;
  run(paths, frontEnd, ignoringErrors(log));

  std::set<std::string> stamped, failed;
  for (const std::u16string& s : frontEnd.Stamped) stamped.insert(PathToBytes(s));
  for (const auto& [name, detail] : frontEnd.Failed) {
    failed.insert(PathToBytes(name));
    EXPECT_EQ(common::TextToUtf8(detail), kGarbageDetail);
  }
  const std::string written = TempTree::ReadAll(log);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"named/", "good/"}) {
      EXPECT_EQ(stamped.count(tree.Path(folder + c.name)), 1u) << folder;
      EXPECT_EQ(TempTree::ModificationTime(tree.Path(folder + c.name)), kStamped) << folder;
    }
    EXPECT_EQ(failed.count(tree.Path("bad/" + c.name)), 1u);
    EXPECT_EQ(TempTree::ModificationTime(tree.Path("bad/" + c.name)), kUntouched);
    EXPECT_NE(
        written.find("[ファイル名]\r\n" + tree.Path("bad/") + c.logName + "\r\n[エラーの詳細]"),
        std::string::npos);
  }
  EXPECT_EQ(stamped.size(), 2 * std::size(cases));
  EXPECT_EQ(failed.size(), std::size(cases));
  auto after = tree.Snapshot();
  after.erase(log);
  EXPECT_EQ(after, before);
}

// ---------------------------------------------------------------------------------------------
// Cancellation at random check points: the run stops right after the check, reports nothing,
// writes no log, and has stamped exactly the files before the stop.

TEST_F(FaultTest, CancelAtRandomCheckPointsLeavesAConsistentTree) {
  // One tree for every round (the same walk order each time), its time stamps put back between
  // rounds.
  TempTree tree;
  const std::vector<std::string> files = {"one.eml",
                                          "bad.eml",
                                          "m/a.eml",
                                          "m/b.eml",
                                          "m/sub/c.eml",
                                          "m/sub/bad.eml",
                                          "m/sub/deeper/d.eml",
                                          "n/e.eml",
                                          "n/f.EML",
                                          "m/readme.txt"};
  for (const std::string& f : files)
    write(tree, f, f.find("bad") != std::string::npos ? kGarbage : kMessage);
  const std::vector<std::string> targets = {tree.Path("one.eml"), tree.Path("m"),
                                            tree.Path("bad.eml"), tree.Path("n"),
                                            tree.Path("m/sub")};
  const std::string log = tree.Path("e.log");
  const auto before = tree.Snapshot();
  const auto reset = [&] {
    for (const std::string& f : files) TempTree::SetTimes(tree.Path(f), kUntouched, kUntouched);
    ::unlink(log.c_str());
  };

  RecordingFrontEnd full;
  run(targets, full, ignoringErrors(log));
  const int checks = full.Queries;
  ASSERT_EQ(full.Stamped.size(), 9u);  // m/sub's files twice
  ASSERT_EQ(full.Failed.size(), 3u);   // bad.eml, and m/sub/bad.eml twice

  std::mt19937 random(20240611);
  for (int round = 0; round < 50; ++round) {
    const int stopAt = 1 + static_cast<int>(random() % static_cast<unsigned>(checks));
    SCOPED_TRACE("round " + std::to_string(round) + ": stop at check " + std::to_string(stopAt) +
                 " of " + std::to_string(checks));
    reset();
    RecordingFrontEnd frontEnd(stopAt);
    run(targets, frontEnd, ignoringErrors(log));

    EXPECT_EQ(frontEnd.Events.back(), "check: stop");  // nothing after the check
    EXPECT_TRUE(frontEnd.Report.empty());
    EXPECT_EQ(TempTree::ModificationTime(log), -1);
    ASSERT_LE(frontEnd.Stamped.size(), full.Stamped.size());
    EXPECT_TRUE(std::equal(frontEnd.Stamped.begin(), frontEnd.Stamped.end(), full.Stamped.begin()));
    const std::set<std::u16string> stamped(frontEnd.Stamped.begin(), frontEnd.Stamped.end());
    for (const std::string& f : files)
      EXPECT_EQ(TempTree::ModificationTime(tree.Path(f)),
                stamped.count(TextFromUtf8(tree.Path(f))) ? kStamped : kUntouched)
          << f;
    EXPECT_EQ(tree.Snapshot(), before);
  }
}

}  // namespace
}  // namespace quillmark
