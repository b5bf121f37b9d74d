// The real quillmark-cli as a child process, while things go wrong: an error log that cannot be
// written, FIFOs named like messages, a huge file without line breaks, journals that are huge,
// damaged or no files at all, a reader of standard output that goes away, and the program killed
// or interrupted at random moments. Every child has a time limit: one that is still running
// then is killed and the test fails.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <map>
#include <random>
#include <thread>

#include "common/system_error.h"
#include "common/text_convert.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"
#include "tests/support/watchdog.h"

namespace quillmark {
namespace {

using testing::ChildProcess;
using testing::TempTree;
using testing::Watchdog;

constexpr char kMessage[] =
    "From: a@example.jp\r\nDate: Tue, 15 Mar 2011 10:20:31 +0900\r\nSubject: x\r\n\r\nbody\r\n";
constexpr char kGarbage[] = "From: a@example.jp\r\nDate: garbage\r\n\r\nbody\r\n";
constexpr int64_t kStamped = 1300152030;  // 2011-03-15 01:20:30 UTC
constexpr int64_t kUntouched = 1000000000;
constexpr char kReportHeading[] = "エラーが発生したファイルがあります。";

std::string write(const TempTree& tree, const std::string& relative, const std::string& content) {
  std::string path = tree.Write(relative, content);
  TempTree::SetTimes(path, kUntouched, kUntouched);
  return path;
}

std::string systemText(int error) { return common::TextToUtf8(common::SystemErrorText(error)); }

struct Outcome {
  int Status = -1;
  std::string Out;
  std::string Err;
  bool Hung = false;
};

// Runs quillmark-cli with the arguments and an undo journal folder of its own (so that its
// summary names the journal as the newest); killed when it outlives the limit.
Outcome runCli(const std::vector<std::string>& arguments,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  std::vector<std::string> command = {QUILLMARK_CLI_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const TempTree state;
  ChildProcess child(command, {"TZ=UTC", "XDG_STATE_HOME=" + state.Root()});
  Watchdog watchdog(limit, "quillmark-cli", [&] { child.Signal(SIGKILL); });
  Outcome outcome;
  outcome.Status = child.Wait();
  outcome.Hung = watchdog.Stop();
  outcome.Out = child.Out;
  outcome.Err = child.Err;
  return outcome;
}

// The log cannot be written: the report is shown first, then the run ends with the failure's
// message and status 3; nothing is created on the way.
TEST(CliFaultTest, ErrorLogThatCannotBeWrittenEndsTheRunAfterTheReport) {
  TempTree tree;
  const std::string good = write(tree, "good.eml", kMessage);
  const std::string bad = write(tree, "bad.eml", kGarbage);
  const std::string folder = tree.MakeFolder("a-folder");
  const std::string fifo = tree.Fifo("a-fifo");
  struct Case {
    const char* what;
    std::string log;
    std::string message;
  };
  const Case cases[] = {
      {"a full device", "/dev/full",
       "ファイル \"/dev/full\" に書き込めません。" + systemText(ENOSPC)},
      {"a missing folder", tree.Path("missing/e.log"),
       "ファイル \"" + tree.Path("missing/e.log") + "\" を作成できません。" + systemText(ENOENT)},
      {"a folder", folder, "ファイル " + folder + " は開けません。 " + systemText(EISDIR) + " "},
      // Nobody reads it: opening it must not wait for a reader.
      {"a FIFO", fifo, "ファイル " + fifo + " は開けません。 " + systemText(ENXIO) + " "},
  };
  const auto before = tree.Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat st;
    if (c.log == "/dev/full" && ::stat("/dev/full", &st) != 0) continue;  // not on every system
    TempTree::SetTimes(good, kUntouched, kUntouched);
    const Outcome outcome = runCli({"-i", "--error-log", c.log, bad, good});
    EXPECT_FALSE(outcome.Hung);
    EXPECT_EQ(outcome.Status, 3) << outcome.Err;
    const std::string last = "quillmark-cli: " + c.message + "\n";
    const size_t report = outcome.Err.find(kReportHeading);
    ASSERT_NE(report, std::string::npos) << outcome.Err;
    ASSERT_GE(outcome.Err.size(), last.size());
    EXPECT_EQ(outcome.Err.substr(outcome.Err.size() - last.size()), last) << outcome.Err;
    EXPECT_LT(report, outcome.Err.size() - last.size());
    EXPECT_EQ(TempTree::ModificationTime(good), kStamped);
    EXPECT_EQ(TempTree::ModificationTime(bad), kUntouched);
  }
  EXPECT_NE(::access(tree.Path("missing").c_str(), F_OK), 0);
  EXPECT_EQ(tree.Snapshot(), before);  // the folder still holds nothing
}

// Standard output that cannot be written (a full device): the files are stamped all the same,
// and the program ends with status 3 and says so instead of failing silently.
TEST(CliFaultTest, StandardOutputThatCannotBeWrittenEndsWithAMessage) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full here";
  TempTree tree;
  const std::string a = write(tree, "a.eml", kMessage);
  for (const char* option : {"-v", "--help"}) {
    SCOPED_TRACE(option);
    ChildProcess child({"/bin/sh", "-c", "exec \"$0\" \"$1\" \"$2\" \"$3\" >/dev/full",
                        QUILLMARK_CLI_PROGRAM, option, "--no-journal", a},
                       {"TZ=UTC", "LANG=en_US.UTF-8"});
    Watchdog watchdog(std::chrono::seconds(20), "quillmark-cli", [&] { child.Signal(SIGKILL); });
    EXPECT_EQ(child.Wait(), 3);
    EXPECT_FALSE(watchdog.Stop());
    // The summary of the run comes first, when there is a run.
    EXPECT_EQ(child.Err, std::string(option) == "-v" ? "1 file: 1 stamped, 0 failed\n"
                                                       "quillmark-cli: write error on standard "
                                                       "output\n"
                                                     : "quillmark-cli: write error on standard "
                                                       "output\n");
  }
  EXPECT_EQ(TempTree::ModificationTime(a), kStamped);
}

TEST(CliFaultTest, FifosNamedLikeMessagesAreLeftOutWithoutWaitingAndNamed) {
  TempTree tree;
  const std::string fifo = tree.Fifo("named.eml");
  const std::string inside = tree.Fifo("m/inside.eml");
  const std::string a = write(tree, "m/a.eml", kMessage);
  const auto before = tree.Snapshot();
  const Outcome outcome = runCli({"-v", fifo, tree.Path("m")}, std::chrono::seconds(10));
  EXPECT_FALSE(outcome.Hung);
  EXPECT_EQ(outcome.Status, 1) << outcome.Err;
  EXPECT_EQ(outcome.Out, "2011-03-15 01:20:30 +0000  " + a + "\n");
  EXPECT_EQ(outcome.Err,
            "quillmark-cli: '" + fifo + "' の日時を変更できません: 通常のファイルではありません\n" +
                "quillmark-cli: '" + inside +
                "' の日時を変更できません: 通常のファイルではありません\n" +
                "ファイル 1 件: 変更 1 件、失敗 0 件、処理しなかったパス 2 件。元に戻すには: "
                "quillmark-cli --undo\n");
  EXPECT_EQ(TempTree::ModificationTime(a), kStamped);
  EXPECT_EQ(tree.Snapshot(), before);
}

// 200 MB in one line (sparse; its only line feed is the last byte). The whole program stays
// small: the file is refused long before its end.
TEST(CliFaultTest, HugeFileWithoutLineBreaksFailsInBoundedMemory) {
  TempTree tree;
  const std::string huge = tree.Path("huge.eml");
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string head = "Date: Tue, 15 Mar 2011 10:20:31 +0900 " + std::string(20000, 'x');
  const off_t size = off_t{200} << 20;
  ASSERT_EQ(::write(fd, head.data(), head.size()), ssize_t(head.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ASSERT_EQ(::pwrite(fd, "\n", 1, size - 1), 1);
  ::close(fd);
  TempTree::SetTimes(huge, kUntouched, kUntouched);

  const Outcome outcome = runCli({huge});
  EXPECT_FALSE(outcome.Hung);
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_NE(outcome.Err.find("[エラーの詳細]\nMax line length exceeded.\n"), std::string::npos)
      << outcome.Err;
  // The largest child this test program has waited for; every one of them is small.
  struct rusage usage = {};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "kilobytes";
  EXPECT_EQ(TempTree::ModificationTime(huge), kUntouched);
  struct stat st;
  ASSERT_EQ(::stat(huge.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  std::string start(head.size() + 1, '-');
  const int reader = ::open(huge.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::pread(reader, start.data(), start.size(), 0), ssize_t(start.size()));
  ::close(reader);
  EXPECT_EQ(start, head + '\0');
}

// Killed (SIGKILL) or interrupted (SIGTERM) at random moments of a run over a thousand files:
// no message file's bytes ever change, each time stamp is either the old one or the right new
// one, and the error log only ever grows by whole records of finished runs.
// Files replaced while a run is held on a full output pipe, after the pool may have read them
// ahead: each is stamped by what it holds at its turn (a message renamed over it by its own
// Date, a link by the file it leads to), what cannot be stamped keeps its time, and --undo puts
// every time back to the nanosecond.
TEST(CliFaultTest, FilesReplacedWhileTheRunIsHeldAreStampedByWhatTheyHoldAndUndoneExactly) {
  constexpr int kFiles = 2000;
  constexpr int64_t kOwnDate = 1300184430;    // 2011-03-15 10:20:30 UTC
  constexpr int64_t kNewDate = 1580608922;    // 2020-02-02 02:02:02 UTC
  constexpr int64_t kLinkedDate = 1046660584;  // 2003-03-03 03:03:04 UTC
  enum class Replacement { RenamedOver, LinkToMessage, LinkToNonMessage, Folder, Fifo };
  const auto timeOf = [](const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) return std::string("none");
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  };
  const auto setTime = [](const std::string& path, int64_t seconds, long nanoseconds) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  };
  for (const char* mode : {"-v", "-iv"}) {
    SCOPED_TRACE(mode);
    TempTree tree, state;
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
      files.push_back(tree.Write("mail/" + std::to_string(10000 + i) + ".eml",
                                 "Date: Tue, 15 Mar 2011 10:20:30 +0000\r\n\r\nbody\r\n"));
      setTime(files.back(), 1000000000 + i, 123456789);
    }
    const std::string linked =
        tree.Write("outside/linked.eml", "Date: Mon, 3 Mar 2003 03:03:04 +0000\r\n\r\n");
    setTime(linked, 1111111111, 111111111);
    const std::string notes = tree.Write("outside/notes.txt", "not a message");
    setTime(notes, 1222222222, 222222222);
    std::map<std::string, std::string> toPutBack;  // path: the time undo must put back
    for (const std::string& path : files) toPutBack[path] = timeOf(path);
    toPutBack[linked] = timeOf(linked);
    toPutBack[notes] = timeOf(notes);

    ChildProcess child({QUILLMARK_CLI_PROGRAM, mode, tree.Path("mail")},
                       {"TZ=UTC", "XDG_STATE_HOME=" + state.Root()});
    Watchdog watchdog(std::chrono::seconds(60), "quillmark-cli", [&] { child.Signal(SIGKILL); });
    child.WaitUntilOutPipeIsFull();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // files in hand are finished
    // The files the run holds open for their stamps (the pool opens them before their records
    // are written, and stamps them after): they are changed as they are, whatever is put at
    // their names now.
    std::set<std::string> held;
    const std::string fds = "/proc/" + std::to_string(child.Pid()) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds)) {
      std::error_code error;
      held.insert(std::filesystem::read_symlink(fd.path(), error).string());
    }
    // Every other file not stamped yet is replaced, in turn by each kind of replacement.
    std::map<std::string, Replacement> replaced;
    for (int i = 0; i < kFiles; ++i) {
      const std::string& path = files[i];
      if (timeOf(path) != toPutBack[path] || held.count(path)) continue;
      const auto kind = static_cast<Replacement>(replaced.size() % 5);
      replaced[path] = kind;
      switch (kind) {
        case Replacement::RenamedOver: {
          const std::string fresh = tree.Write("mail/" + std::to_string(i) + ".tmp",
                                               "Date: Sun, 2 Feb 2020 02:02:02 +0000\r\n\r\n");
          setTime(fresh, 1500000000 + i, 987654321);
          ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
          toPutBack[path] = timeOf(path);
          break;
        }
        case Replacement::LinkToMessage:
        case Replacement::LinkToNonMessage:
          ASSERT_EQ(::unlink(path.c_str()), 0);
          ASSERT_EQ(::symlink((kind == Replacement::LinkToMessage ? linked : notes).c_str(),
                              path.c_str()),
                    0);
          toPutBack.erase(path);  // the file it leads to is checked
          break;
        case Replacement::Folder:
          ASSERT_EQ(::unlink(path.c_str()), 0);
          ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
          toPutBack.erase(path);
          break;
        case Replacement::Fifo:
          ASSERT_EQ(::unlink(path.c_str()), 0);
          ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
          toPutBack.erase(path);
          break;
      }
    }
    ASSERT_GE(replaced.size(), 600u) << "the run was not held early enough to show anything";
    ASSERT_LE(replaced.size(), static_cast<size_t>(kFiles - 20)) << "the run was not held";
    const int status = child.Wait();
    EXPECT_FALSE(watchdog.Stop());
    EXPECT_EQ(status, 1) << child.Err.substr(0, 2000);  // the folders, FIFOs and notes fail

    for (const std::string& path : files) {
      const auto kind = replaced.find(path);
      int64_t expected = kOwnDate;
      if (kind != replaced.end() && kind->second == Replacement::RenamedOver) expected = kNewDate;
      if (kind != replaced.end() && kind->second != Replacement::RenamedOver) continue;
      EXPECT_EQ(timeOf(path), std::to_string(expected) + ".0") << path;
    }
    EXPECT_EQ(timeOf(linked), std::to_string(kLinkedDate) + ".0");
    EXPECT_EQ(timeOf(notes), toPutBack[notes]);

    ChildProcess undo({QUILLMARK_CLI_PROGRAM, "-q", "--undo"},
                      {"TZ=UTC", "XDG_STATE_HOME=" + state.Root()});
    EXPECT_EQ(undo.Wait(), 0) << undo.Err.substr(0, 2000);
    for (const auto& [path, time] : toPutBack) EXPECT_EQ(timeOf(path), time) << path;
  }
}

TEST(CliFaultTest, KilledOrInterruptedAtRandomMomentsChangesNothingButTimeStamps) {
  TempTree tree;
  std::vector<std::string> files;
  for (int folder = 0; folder < 10; ++folder)
    for (int i = 0; i < 100; ++i) {
      const std::string name = "box" + std::to_string(folder) + "/m" + std::to_string(i) + ".eml";
      files.push_back(write(tree, name, i == 50 ? kGarbage : kMessage));
    }
  const std::string log = tree.Path("e.log");
  const auto reset = [&] {
    for (const std::string& f : files) TempTree::SetTimes(f, kUntouched, kUntouched);
  };
  const std::vector<std::string> arguments = {QUILLMARK_CLI_PROGRAM, "-i", "-q",
                                              "--error-log",         log,  tree.Root()};
  const auto before = tree.Snapshot();

  // How long a whole run takes here, to spread the moments over it.
  const auto start = std::chrono::steady_clock::now();
  {
    ChildProcess child(arguments, {"TZ=UTC"});
    ASSERT_EQ(child.Wait(), 1) << child.Err;
  }
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::string logSoFar = TempTree::ReadAll(log);
  ASSERT_NE(logSoFar.find(kReportHeading), std::string::npos);

  std::mt19937 random(7001);
  int partlyStamped = 0;
  // Every other moment is aimed between the latest moment that found nothing stamped yet and
  // the earliest that found everything stamped (in whichever order they stand): with the files
  // stamped on several threads the stamping is a small part of a whole run, which is mostly the
  // program's start. An aimed moment moves the bound it finds even outwards: on a loaded machine
  // one slow start or one fast run would otherwise close the gap for good, the moments of the
  // stamping varying from run to run by more than it lasts.
  int64_t nothingYet = 0;
  int64_t allDone = whole.count();
  for (int round = 0; round < 40; ++round) {
    const int signal = round / 2 % 2 == 0 ? SIGKILL : SIGTERM;
    const int64_t low = std::min(nothingYet, allDone);
    const int64_t high = std::max(nothingYet, allDone);
    const auto delay = std::chrono::microseconds(
        round % 2 == 1 ? low + static_cast<int64_t>(random() % (high - low + 1))
                       : static_cast<int64_t>(random() % (whole.count() + 1)));
    SCOPED_TRACE("round " + std::to_string(round) + ": " + (signal == SIGKILL ? "KILL" : "TERM") +
                 " after " + std::to_string(delay.count()) + " us of " +
                 std::to_string(whole.count()));
    reset();
    int status = 0;
    {
      ChildProcess child(arguments, {"TZ=UTC"});
      Watchdog watchdog(std::chrono::seconds(20), "quillmark-cli", [&] { child.Signal(SIGKILL); });
      std::this_thread::sleep_for(delay);
      child.Signal(signal);
      status = child.Wait();
      EXPECT_FALSE(watchdog.Stop());
    }
    // Finished (1), cancelled (130), or ended by the signal itself: killed, or terminated before
    // its handler was in place.
    EXPECT_TRUE(status == 1 || status == 130 || status == 128 + SIGKILL || status == 128 + SIGTERM)
        << status;

    const std::string logNow = TempTree::ReadAll(log);
    ASSERT_EQ(logNow.substr(0, logSoFar.size()), logSoFar) << "the log lost bytes";
    if (status == 130 || status == 128 + SIGTERM) {
      EXPECT_EQ(logNow, logSoFar) << "a cancelled run wrote to the log";
    }
    logSoFar = logNow;
    int stamped = 0;
    for (const std::string& f : files) {
      const int64_t time = TempTree::ModificationTime(f);
      EXPECT_TRUE(time == kUntouched || time == kStamped) << f << ": " << time;
      stamped += time == kStamped;
    }
    partlyStamped += stamped > 0 && stamped < 990;
    const bool aimed = round % 2 == 1;
    if (stamped == 0 && (aimed || delay.count() > nothingYet)) nothingYet = delay.count();
    if (stamped == 990 && (aimed || delay.count() < allDone)) allDone = delay.count();
    if (status == 1) {
      EXPECT_EQ(stamped, 990);
    }
    auto after = tree.Snapshot();
    after.erase(log);
    auto expected = before;
    expected.erase(log);
    ASSERT_EQ(after, expected);
  }
  // Signals land before the start and after the end too, but enough must land in the middle
  // of the stamping, or the test shows little.
  EXPECT_GE(partlyStamped, 5);
}

// Runs quillmark-cli with the journals in `state`, its output through `| head -1` when
// pipedToHead; the status is the program's own (not head's).
Outcome runWithState(const TempTree& state, const std::vector<std::string>& arguments,
                     bool pipedToHead = false) {
  std::vector<std::string> command = {QUILLMARK_CLI_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::string statusFile = state.Path("status");
  if (pipedToHead) {
    std::string script = "{ \"$0\"";
    for (size_t i = 1; i < command.size(); ++i) script += " \"$" + std::to_string(i) + "\"";
    script += "; echo $? >\"$" + std::to_string(command.size()) + "\"; } | head -1 >/dev/null";
    command.insert(command.begin(), {"/bin/sh", "-c", script});
    command.push_back(statusFile);
  }
  ChildProcess child(command, {"TZ=UTC", "LANG=en_US.UTF-8", "XDG_STATE_HOME=" + state.Root()});
  Watchdog watchdog(std::chrono::seconds(60), "quillmark-cli", [&] { child.Signal(SIGKILL); });
  Outcome outcome;
  outcome.Status = child.Wait();
  outcome.Hung = watchdog.Stop();
  outcome.Out = child.Out;
  outcome.Err = child.Err;
  if (pipedToHead) outcome.Status = std::stoi(TempTree::ReadAll(statusFile));
  return outcome;
}

// The one journal in the state folder (which holds the folder's lock file too).
std::string onlyJournal(const TempTree& tree) {
  for (const auto& entry : std::filesystem::directory_iterator(tree.Path("quillmark")))
    if (entry.path().extension() == ".journal") return entry.path().string();
  return {};
}

std::string lastLine(const std::string& text) {
  return text.substr(text.rfind('\n', text.size() - 2) + 1);
}

// Journals that would stall a reader: a line of 100 MB (sparse, NULs), and journals that are a
// link to /dev/zero or a FIFO, named with --undo= or found in the folder. Each is read or refused
// at once, in little memory; the damaged line is named and the records around it are used.
TEST(CliJournalFaultTest, JournalsThatWouldStallTheReaderAreReadOrRefusedAtOnce) {
  TempTree tree;
  const std::string a = write(tree, "a.eml", kMessage), b = write(tree, "b.eml", kMessage);
  const std::string folder = tree.Path("quillmark");
  tree.MakeFolder("quillmark");
  const std::string huge = folder + "/run-000001-20240501T000000.000000000Z.journal";
  const std::string head =
      "quillmark-journal 2\nrun 1\nprogram quillmark-cli\n"
      "file 1000000000.000000000 1300152030.000000000 - " +
      a + "\ntarget ";
  const std::string rest = "\nfile 1000000000.000000000 1300152030.000000000 - " + b +
                           "\nend files=2 changed=2 failed=0\n";
  const off_t lineLength = off_t{100} << 20;
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), ssize_t(head.size()));
  ASSERT_EQ(::pwrite(fd, rest.data(), rest.size(), off_t(head.size()) + lineLength),
            ssize_t(rest.size()));
  ::close(fd);
  for (const std::string& path : {a, b}) TempTree::SetTimes(path, kStamped, kStamped);
  const std::string zero =
      tree.Link("/dev/zero", "quillmark/run-000002-20240501T000000.000000000Z.journal");
  const std::string fifo = tree.Fifo("quillmark/run-000003-20240501T000000.000000000Z.journal");

  Outcome outcome = runWithState(tree, {"--undo=" + huge, "--no-journal"});
  EXPECT_FALSE(outcome.Hung);
  EXPECT_EQ(outcome.Status, 1) << outcome.Err;
  EXPECT_EQ(outcome.Err,
            "2 files: 2 put back, 0 left alone (changed since the run), 0 gone, 1 "
            "damaged journal line passed over\n");
  EXPECT_EQ(TempTree::ModificationTime(a), kUntouched);
  EXPECT_EQ(TempTree::ModificationTime(b), kUntouched);

  for (const std::string& path : {zero, fifo}) {
    outcome = runWithState(tree, {"--undo=" + path});
    EXPECT_FALSE(outcome.Hung);
    EXPECT_EQ(outcome.Status, 3);
    EXPECT_EQ(outcome.Err, "quillmark-cli: \"" + path +
                               "\" is not a regular file; only a regular file is read as an undo "
                               "journal\n");
  }
  outcome = runWithState(tree, {"--list-runs"});
  EXPECT_FALSE(outcome.Hung);
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_NE(outcome.Out.find("2 stamped, 0 failed, 1 damaged line (line 5)  "), std::string::npos)
      << outcome.Out;
  EXPECT_NE(outcome.Err.find("cannot list a run: \"" + zero + "\" is not a regular file"),
            std::string::npos)
      << outcome.Err;
  EXPECT_NE(outcome.Err.find("cannot list a run: \"" + fifo + "\" is not a regular file"),
            std::string::npos);
  // The largest child this test program has waited for; every one of them is small.
  struct rusage usage = {};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "kilobytes";
}

// 4 KiB of NULs in place of a record in the middle of a real run's journal, as a crash can leave:
// the undo names the damage, puts back every other file and ends with status 1.
TEST(CliJournalFaultTest, NulsInTheMiddleOfAJournalCostOnlyTheirLine) {
  TempTree tree;
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i)
    files.push_back(write(tree, "mail/m" + std::to_string(i) + ".eml", kMessage));
  ASSERT_EQ(runWithState(tree, {"-q", tree.Path("mail")}).Status, 0);
  const std::string journal = onlyJournal(tree);
  std::string text = TempTree::ReadAll(journal);
  size_t start = 0;
  for (int line = 1; line < 15; ++line) start = text.find('\n', start) + 1;
  const size_t end = text.find('\n', start);
  const std::string lost = text.substr(start, end - start);
  ASSERT_EQ(lost.rfind("file ", 0), 0u) << lost;
  text.replace(start, end - start, std::string(4096, '\0'));
  tree.Write("quillmark/" + std::filesystem::path(journal).filename().string(), text);

  const Outcome outcome = runWithState(tree, {"--undo", "-i"});
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_EQ(lastLine(outcome.Err),
            "19 files: 19 put back, 0 left alone (changed since the run), 0 gone, 1 damaged "
            "journal line passed over; redo with: quillmark-cli --redo\n");
  int back = 0;
  for (const std::string& f : files) back += TempTree::ModificationTime(f) == kUntouched;
  EXPECT_EQ(back, 19);
  const Outcome listed = runWithState(tree, {"--list-runs"});
  EXPECT_NE(listed.Out.find("1 damaged line (line 15)"), std::string::npos) << listed.Out;
}

// `-v ... | head -1`: the reader of standard output goes away. The run ends as an interrupt ends
// it (the journal complete, nothing changed beyond it) with status 141, and undo puts back
// every file it changed.
TEST(CliJournalFaultTest, AReaderOfStandardOutputThatGoesAwayEndsTheRunLikeAnInterrupt) {
  TempTree tree;
  std::vector<std::string> files;
  for (int i = 0; i < 2000; ++i)
    files.push_back(write(tree, "mail/m" + std::to_string(i) + ".eml", kMessage));
  const Outcome outcome = runWithState(tree, {"-v", tree.Path("mail")}, true);
  EXPECT_FALSE(outcome.Hung);
  EXPECT_EQ(outcome.Status, 141) << outcome.Err;
  EXPECT_NE(outcome.Err.find("quillmark-cli: standard output was closed by its reader\n"),
            std::string::npos)
      << outcome.Err;
  const std::string journal = TempTree::ReadAll(onlyJournal(tree));
  EXPECT_NE(journal.find("\nend files=2000 "), std::string::npos) << "the journal is complete";

  const Outcome undo = runWithState(tree, {"--undo", "-q"});
  EXPECT_EQ(undo.Status, 0) << undo.Err;
  for (const std::string& f : files) ASSERT_EQ(TempTree::ModificationTime(f), kUntouched) << f;
}

}  // namespace
}  // namespace quillmark
