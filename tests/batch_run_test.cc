// Whole batch runs on real temporary folders: which files are stamped in which order, what each
// failure looks like, the report and the log byte for byte, cancellation at every check point,
// and that no file's content ever changes. Also on Windows, but for what the system has not:
// FIFOs, symbolic links, POSIX locks and permission bits, names that are bytes.
#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "batch/run_batch.h"
#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "platform/error_text.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/refusing_file_system.h"
#include "tests/support/temp_tree.h"

namespace quillmark {
namespace {

using common::TextFromUtf8;
using testing::RecordingFrontEnd;
using testing::TempTree;

// The Received line and the body carry other dates, so a reader that takes the wrong one produces
// a different time. The odd second, 31, shows the rounding down to 30.
constexpr char kTokyo[] =
    "Received: from a by b; Tue, 15 Mar 2011 09:00:00 +0000\r\n"
    "From: a@example.jp\r\nDate: Tue, 15 Mar 2011 10:20:31 +0900\r\nSubject: x\r\n\r\n"
    "body\r\nDate: Mon, 1 Jan 2001 00:00:00 +0000\r\n";
constexpr int64_t kTokyoUtc = 1300152030;  // 2011-03-15 01:20:30 UTC: the odd second went
// A time that no message of these tests leads to, so a file that still has it was not stamped.
constexpr int64_t kUntouched = 1000000000;
#ifdef _WIN32
constexpr char kSeparator[] = "\\";  // between a searched folder and what it holds
constexpr int kPathNotFound = 3;     // ERROR_PATH_NOT_FOUND: a folder on the way is missing
#else
constexpr char kSeparator[] = "/";
constexpr int kPathNotFound = ENOENT;
#endif

// The smallest message that has a Date header with the given text; the text may also be no date at
// all.
std::string message(const std::string& date) {
  return "Subject: s\r\nDate: " + date + "\r\n\r\nbody\r\n";
}

batch::RunSettings settings(bool ignoreErrors, const std::string& log = "", bool dryRun = false) {
  batch::RunSettings result;
  result.IgnoreErrors = ignoreErrors;
  result.ErrorLogPath = TextFromUtf8(log);
  result.DryRun = dryRun;
  return result;
}

// Gives each test its own folder tree and recording front end. A fixed zone nine hours ahead of
// UTC and the en_US date names keep the results independent of the machine. The front end is not
// cleared between runs, so a test that calls run twice sees the records of both.
class BatchRunTest : public ::testing::Test {
 protected:
  // Runs over the given paths (bytes) and keeps what the front end saw.
  void run(const std::vector<std::string>& paths, const batch::RunSettings& settings = {},
           const platform::FileSystem* files = nullptr) {
    // RunBatch takes its targets out of this queue, and a run that returns must have emptied it.
    // When RunBatch throws, the check below is skipped and the exception reaches the test.
    std::deque<std::u16string> targets;
    for (const std::string& p : paths) targets.push_back(TextFromUtf8(p));
    // Without a file system of its own, a test works on the real one.
    const platform::Services services{files ? *files : platform::SystemFileSystem(), zone, *locale};
    batch::RunBatch(targets, settings, frontEnd, services);
    EXPECT_TRUE(targets.empty());
  }
  std::vector<std::u16string> texts(const std::vector<std::string>& paths) {
    std::vector<std::u16string> result;
    result.reserve(paths.size());
    for (const std::string& p : paths) result.push_back(TextFromUtf8(p));
    return result;
  }
  std::string write(const std::string& relative, const std::string& content) {
    std::string path = tree.Write(relative, content);
    // Set after the content is written, because writing moves the modification time itself.
    TempTree::SetTimes(path, kUntouched, kUntouched);
    return path;
  }

  TempTree tree;
  RecordingFrontEnd frontEnd;
  platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  std::unique_ptr<platform::DateLocale> locale = platform::MakeDateLocale("en_US");
};

TEST_F(BatchRunTest, StampsTheSendingTimeAndLeavesAccessTimeAndContentAlone) {
  const std::string a = write("a.eml", kTokyo);
  const auto before = tree.Snapshot();
  TempTree::SetTimes(a, kUntouched,
                     kUntouched);  // reading it for the snapshot moved the access time
  run({a});
  EXPECT_EQ(TempTree::ModificationTime(a), kTokyoUtc);
#ifndef _WIN32
  // Under Wine reading moves the access time as the Linux mount's rules say (relatime); NTFS has
  // not updated it on reads by default since Vista. Neither is the program's doing.
  EXPECT_EQ(TempTree::AccessTime(a), kUntouched);
#endif
  // Taken only after the access time was checked, since the snapshot reads the files.
  EXPECT_EQ(tree.Snapshot(), before);
  EXPECT_TRUE(frontEnd.Failed.empty());
  EXPECT_TRUE(frontEnd.Report.empty());
}

// The targets mix files, folders, a repeated file and the same folder in two spellings. Six stamps
// are expected: the three named entries in the order given, then one message from each of the
// three folder targets. The repeats are kept, so a file named twice is stamped twice.
TEST_F(BatchRunTest, FileListHasNamedFilesFirstThenEachFolderInTurnWithDuplicates) {
  const std::string named2 = write("named2.eml", kTokyo);
  const std::string named1 = write("NAMED1.EML", kTokyo);
  write("A/x.eml", kTokyo);
  write("B/sub/y.Eml", kTokyo);
  write("B/notes.txt", "not a message");
  // Near misses inside a folder: an extension that only begins like .eml, and a folder with a
  // message's name. Neither is stamped, and neither is listed as skipped.
  write("B/y.emlx", kTokyo);
  tree.MakeFolder("B/box.eml");
  std::vector<std::string> paths = {
      named2,         tree.Path("A"),  named1, tree.Path("missing.eml"), tree.Path("B/notes.txt"),
      tree.Path("B"), tree.Path("A/"), named2};
  using batch::SkipReason;
#ifdef _WIN32
  constexpr int kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
#else
  constexpr int kFileNotFound = ENOENT;
  tree.Fifo("B/pipe.eml");  // would block a reader: never opened
  // Attributes that cannot be read: taken as a folder whose search finds nothing.
  tree.Link(tree.Path("loop-b"), "loop-a");
  // The two links point at each other, so following either one fails with ELOOP.
  tree.Link(tree.Path("loop-a"), "loop-b");
  paths.push_back(tree.Path("loop-a"));
#endif
  run(paths);
  // A found file's name is the folder as the user gave it plus the rest, and a separator is added
  // only when the folder does not end in one: "A" gets the system's, "A/" keeps its own.
  EXPECT_EQ(frontEnd.Stamped, texts({named2, named1, named2, tree.Path("A") + kSeparator + "x.eml",
                                     tree.Path("B") + kSeparator + "sub" + kSeparator + "y.Eml",
                                     tree.Path("A/") + "x.eml"}));
  EXPECT_TRUE(frontEnd.Failed.empty());
  // What is not stamped is named, in the order it was met, with the reason.
  const std::vector<std::pair<std::string, batch::SkippedPath>> skipped = {
      {tree.Path("missing.eml"), {SkipReason::NotFound, kFileNotFound}},
      {tree.Path("B/notes.txt"), {SkipReason::NotAMessageFile}},
#ifndef _WIN32
      {tree.Path("B/pipe.eml"), {SkipReason::NotARegularFile}},
      {tree.Path("loop-a"), {SkipReason::FolderNotListed, ELOOP}},
#endif
  };
  // Has to stop the test on a mismatch, as the loop below indexes both lists by the same number.
  ASSERT_EQ(frontEnd.Skipped.size(), skipped.size());
  for (size_t i = 0; i < skipped.size(); ++i) {
    SCOPED_TRACE(skipped[i].first);
    EXPECT_EQ(frontEnd.Skipped[i].first, TextFromUtf8(skipped[i].first));
    EXPECT_EQ(frontEnd.Skipped[i].second.Reason, skipped[i].second.Reason);
    EXPECT_EQ(frontEnd.Skipped[i].second.Error, skipped[i].second.Error);
  }
}

#ifndef _WIN32  // symbolic links
// A missing file named directly is skipped as not found, but a link that exists and leads nowhere
// counts as a message. Both the named link and the one found in the folder therefore reach the
// stamping phase and fail there.
TEST_F(BatchRunTest, LinkWhoseTargetIsMissingFailsToLoadInsteadOfVanishing) {
  const std::string named = tree.Link(tree.Path("nowhere.eml"), "named.eml");
  const std::string found = tree.Link(tree.Path("nowhere.eml"), "m/found.eml");
  run({named, tree.Path("m")});
  const auto loadFailure = [](const std::string& path) {
    return std::make_pair(
        TextFromUtf8(path),
        u"ファイルの読み込みに失敗しました。\nCannot load message from file " + TextFromUtf8(path));
  };
  EXPECT_EQ(frontEnd.Failed, (std::vector{loadFailure(named), loadFailure(found)}));
  EXPECT_EQ(frontEnd.Warnings, (std::vector{loadFailure(named).second, loadFailure(found).second}));
  // The report has two opening lines and five for each failure: 2 + 5 * 2 = 12.
  EXPECT_EQ(frontEnd.Report.size(), 12u);
  EXPECT_TRUE(frontEnd.Skipped.empty());
}
#endif

// Fixes the exact order of events, so a cancellation check or progress step that moves is noticed.
// The path that does not exist is skipped before the first status appears.
TEST_F(BatchRunTest, PhasesShowTheirStatusAndProgressWithChecksWhereTheyBelong) {
  const std::string named = write("named.eml", kTokyo);
  write("m/a.eml", kTokyo);
  write("m/readme.txt", "x");
  tree.MakeFolder("empty");
  run({tree.Path("nothing"), named, tree.Path("m"), tree.Path("empty")});
  // A check comes before each folder is searched, before each found file is taken and before each
  // file is stamped. The maximum for folder m is 1, because readme.txt is not counted; the last
  // maximum, 2, is the named file plus the found one. The position moves before the file is
  // stamped, not after.
  EXPECT_EQ(
      frontEnd.Events,
      (std::vector<std::string>{
          "skipped " + tree.Path("nothing"), "status フォルダー内のファイルを検索します。", "check",
          "pos 0", "max 1", "check", "pos 1",  // m
          "check", "pos 0", "max 0",           // empty
          "status ファイルの日付を変更します。", "max 2", "check", "pos 1", "stamped " + named,
          "check", "pos 2", "stamped " + tree.Path("m") + kSeparator + "a.eml"}));
}

// With no folder and no file left there is nothing to check for cancellation, and the only maximum
// shown is the stamping phase's 0.
TEST_F(BatchRunTest, RunWithNothingToDoStillShowsBothPhases) {
  run({tree.Path("nothing"), tree.Path("x.txt")});
  EXPECT_EQ(frontEnd.Events, (std::vector<std::string>{
                                 "skipped " + tree.Path("nothing"), "skipped " + tree.Path("x.txt"),
                                 "status フォルダー内のファイルを検索します。",
                                 "status ファイルの日付を変更します。", "max 0"}));
}

// Nine files go through one run, and eight of them fail in different ways. The good one comes
// first and must be stamped all the same, and a failure must not stop the files after it.
TEST_F(BatchRunTest, EachFailureBecomesAnEntryAWarningAndALineOfTheReport) {
  const std::string good = write("good.eml", kTokyo);
  const std::string noDate = write("no-date.eml", "Subject: s\r\n\r\nDate: in the body\r\n");
  const std::string emptyDate = write("empty-date.eml", "Date:   \r\n\r\n");
  const std::string garbage = write("garbage.eml", message("garbage"));
  const std::string old = write("old.eml", message("Mon, 31 Dec 1979 12:00:00 +0000"));
  const std::string future = write("future.eml", message("Sat, 1 Jan 2108 12:00:00 +0000"));
  const std::string zero = write("zero.eml", message("0"));
  const std::string vanishing = write("vanishing.eml", kTokyo);
  const std::string refused = write("refused.eml", kTokyo);
  testing::RefusingFileSystem files;
  // Produces the EACCES row without permission bits, which would not stop a run as root.
  files.RefuseWriting = {refused};
  // Named files are checked in phase 1; this one goes before phase 3 reaches it.
  frontEnd.OnEvent = [&](const std::string& event) {
    if (event == "status ファイルの日付を変更します。") {
      std::error_code error;
      EXPECT_TRUE(std::filesystem::remove(vanishing, error)) << error.message();
    }
  };
  const auto before = tree.Snapshot();
  run({good, noDate, emptyDate, garbage, old, future, zero, vanishing, refused}, {}, &files);

  // The detail for dates that are understood but cannot be set: here the years 1979 and 2108 and
  // the text "0". These fail at the stamping step, not while the date is read.
  const std::u16string invalid = u"ファイルのタイムスタンプの変更に失敗しました。\n" +
                                 common::SystemErrorText(platform::kErrorInvalidArgument);
  struct Row {
    std::string file;
    std::u16string detail;
  };
  // In the order of the run, with the good file left out, so that row i matches entry i of each
  // list. A missing Date header and an empty one give the same text, and a Date line in the body
  // does not count as a header.
  const std::vector<Row> rows = {
      {noDate, u"''は日付または時刻ではありません。"},
      {emptyDate, u"''は日付または時刻ではありません。"},
      {garbage, u"\"garbage\"は日付または時刻ではありません。"},
      {old, invalid},
      {future, invalid},
      {zero, invalid},
      {vanishing, u"ファイルの読み込みに失敗しました。\nCannot load message from file " +
                      TextFromUtf8(vanishing)},
      {refused,
       u"ファイルのタイムスタンプの変更に失敗しました。\n" + common::SystemErrorText(EACCES)},
  };
  ASSERT_EQ(frontEnd.Failed.size(), rows.size());
  ASSERT_EQ(frontEnd.Warnings.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].file);
    const std::u16string file = TextFromUtf8(rows[i].file);
    EXPECT_EQ(frontEnd.Failed[i], std::make_pair(file, rows[i].detail));
    // A file that cannot be loaded shows its detail alone; the others the seven-line box.
    const std::u16string box = rows[i].file == vanishing
                                   ? rows[i].detail
                                   : u"エラーが発生しました。\r\n\r\n[ファイル名]\r\n" + file +
                                         u"\r\n\r\n[エラーの詳細]\r\n" + rows[i].detail + u"\r\n";
    EXPECT_EQ(frontEnd.Warnings[i], box);
    // The vanished file has no time left to compare.
    if (rows[i].file != vanishing) {
      EXPECT_EQ(TempTree::ModificationTime(rows[i].file), kUntouched);
    }
    EXPECT_EQ(frontEnd.Report[2 + 5 * i + 1], file);
    EXPECT_EQ(frontEnd.Report[2 + 5 * i + 3], rows[i].detail);
  }
  EXPECT_EQ(frontEnd.Stamped, texts({good}));
  EXPECT_EQ(TempTree::ModificationTime(good), kTokyoUtc);
  auto after = tree.Snapshot();
  auto expected = before;
  // The snapshot names files with the system's separator.
  std::erase_if(expected, [](const auto& file) { return file.first.ends_with("vanishing.eml"); });
  // Apart from the file the test itself removed, every name and content must be as before, for the
  // failed files too.
  EXPECT_EQ(after, expected);
}

TEST_F(BatchRunTest, IgnoringErrorsShowsNoWarningButStillReports) {
  const std::string bad = write("bad.eml", message("garbage"));
  run({bad}, settings(true));
  EXPECT_TRUE(frontEnd.Warnings.empty());
  EXPECT_EQ(frontEnd.Failed.size(), 1u);
  // One failure: 2 + 5 lines.
  EXPECT_EQ(frontEnd.Report.size(), 7u);
}

// Files whose Date is a megabyte of text that is no date: each failure quotes its first 1,000
// characters with a mark, so the entries, the report and the log stay small.
TEST_F(BatchRunTest, HugeDatesKeepTheErrorListSmall) {
  // The lines added below begin with a space, which makes them continuations of the same header.
  // The result is a single Date value of at least 1,048,576 bytes.
  std::string date = "Someday, after the rains";
  while (date.size() < (1 << 20)) date += "\r\n x" + std::string(998, 'x');
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i)
    files.push_back(write("huge-" + std::to_string(i) + ".eml", message(date)));
  const std::string log = tree.Path("errors.log");
  run(files, settings(true, log));

  ASSERT_EQ(frontEnd.Failed.size(), files.size());
  std::string unfolded = date;
  // Unfolding removes the line ends and keeps the space after each. The first 1,000 characters are
  // thus the 24 of the opening phrase, one space and 975 times x.
  for (size_t at; (at = unfolded.find("\r\n")) != std::string::npos;) unfolded.erase(at, 2);
  const std::u16string detail =
      u"\"" + TextFromUtf8(unfolded.substr(0, 1000)) + u" (…)\"は日付または時刻ではありません。";
  size_t kept = 0;
  for (const auto& [name, text] : frontEnd.Failed) {
    EXPECT_EQ(text, detail);
    kept += name.size() + text.size();
  }
  // A detail is 1,022 characters long: 1,000 quoted, 6 for the quotes and the mark, 16 for the
  // wording. The limit of 1,200 leaves 178 for the path.
  EXPECT_LE(kept, files.size() * 1200);
  size_t reported = 0;
  for (const std::u16string& line : frontEnd.Report) reported += line.size();
  EXPECT_LE(reported, files.size() * 1300);
  // The log is measured in UTF-8 bytes and the report in UTF-16 units, each of which takes at most
  // three bytes.
  EXPECT_LE(TempTree::ReadAll(log).size(), files.size() * 1300 * 3);
}

#ifndef _WIN32  // POSIX locks and permission bits, and names that are not UTF-8
TEST_F(BatchRunTest, FileLockedByAnotherWriterOrReaderFailsAtTheRightStep) {
  const std::string writing = write("held-for-writing.eml", kTokyo);
  const std::string reading = write("held-for-reading.eml", kTokyo);
  // Another program's open-file-description locks, as the file services honour them.
  auto hold = [](const std::string& path, int flags, short type) {
    const int fd = ::open(path.c_str(), flags);
    // Zeroed fields make the lock cover the file from its start to its end, whatever its length.
    // Such a lock belongs to the open descriptor and not to the process, so it conflicts with the
    // run's own opens even though both happen in this process.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    return fd;
  };
  // A write lock needs a descriptor open for writing and a read lock one open for reading. Both
  // descriptors stay open until the run is over, because closing them releases the locks.
  const int w = hold(writing, O_RDWR, F_WRLCK);
  const int r = hold(reading, O_RDONLY, F_RDLCK);
  run({writing, reading}, settings(true));
  ::close(w);
  ::close(r);
  ASSERT_EQ(frontEnd.Failed.size(), 2u);
  // Held for writing: the load fails (its message, whatever the reader words it as).
  EXPECT_EQ(frontEnd.Failed[0].first, TextFromUtf8(writing));
  // A search limited to position 0 tests how the message begins; the wording after the fixed parts
  // is left open.
  EXPECT_EQ(frontEnd.Failed[0].second.rfind(u"ファイル ", 0), 0u);
  EXPECT_NE(frontEnd.Failed[0].second.find(u" は開けません。 "), std::u16string::npos);
  // Held for reading: the load works, the exclusive open for the time stamp does not.
  EXPECT_EQ(frontEnd.Failed[1], std::make_pair(TextFromUtf8(reading),
                                               u"ファイルのタイムスタンプの変更に失敗しました。\n" +
                                                   common::SystemErrorText(EAGAIN)));
  EXPECT_EQ(TempTree::ModificationTime(writing), kUntouched);
  EXPECT_EQ(TempTree::ModificationTime(reading), kUntouched);
}

TEST_F(BatchRunTest, ReadOnlyFileKeepsItsTime) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "running as root: permission bits do not stop writes "
                    "(the refusing file system covers this row)";
  const std::string ro = write("read-only.eml", kTokyo);
  ::chmod(ro.c_str(), 0444);
  run({ro}, settings(true));
  ASSERT_EQ(frontEnd.Failed.size(), 1u);
  // The file can still be read, so the failure carries the message of the stamping step and not
  // that of loading.
  EXPECT_EQ(frontEnd.Failed[0].second,
            u"ファイルのタイムスタンプの変更に失敗しました。\n" + common::SystemErrorText(EACCES));
  EXPECT_EQ(TempTree::ModificationTime(ro), kUntouched);
}

// The byte E9 alone, and FF and FE anywhere, are not UTF-8. One such name belongs to a file that
// is stamped, the other to a file that fails and is written to the log.
TEST_F(BatchRunTest, NameThatIsNotUtf8IsStampedAndReportedWithAReplacementCharacter) {
  const std::string good = write("caf\xe9.eml", kTokyo);
  const std::string bad = write("m/\xff\xfe.eml", message("garbage"));
  const std::string log = tree.Path("e.log");
  run({good, tree.Path("m")}, settings(true, log));
  EXPECT_EQ(TempTree::ModificationTime(good), kTokyoUtc);
  ASSERT_EQ(frontEnd.Failed.size(), 1u);
  EXPECT_EQ(common::PathToBytes(frontEnd.Failed[0].first), bad);  // the name as found
  const std::string written = TempTree::ReadAll(log);
  // The log is valid UTF-8 text: each of the two bytes has become its own U+FFFD, written EF BF
  // BD. The original name survives only in the failure entry.
  EXPECT_NE(written.find(tree.Path("m/") + "\xef\xbf\xbd\xef\xbf\xbd.eml\r\n"), std::string::npos);
}
#endif

TEST_F(BatchRunTest, ReportAndLogByteForByte) {
  const std::string first = write("1.eml", message("garbage"));
  const std::string second = write("2.eml", "Subject: no date\r\n\r\n");
  const std::string log = tree.Path("errors.log");
  run({first, second}, settings(true, log));
  // The same log again: the second record must follow the first and not replace it.
  run({second}, settings(true, log));
  // Each failure ends with an empty line and the record with one more, hence the three line ends
  // after the last detail.
  const std::string record1 =
      "エラーが発生したファイルがあります。\r\n[ファイル名]\r\n" + first +
      "\r\n[エラーの詳細]\r\n\"garbage\"は日付または時刻ではありません。\r\n\r\n[ファイル名]\r\n" +
      second + "\r\n[エラーの詳細]\r\n''は日付または時刻ではありません。\r\n\r\n\r\n";
  const std::string record2 =
      "エラーが発生したファイルがあります。\r\n[ファイル名]\r\n" + second +
      "\r\n[エラーの詳細]\r\n''は日付または時刻ではありません。\r\n\r\n\r\n";
  // The time of the run is not known beforehand, so only its form is checked.
  const std::string stamp = "\\d{4}年\\d{2}月\\d{2}日\\d{2}時\\d{2}分\\d{2}秒\r\n";
  // Puts a backslash before each character that has a meaning in a pattern. The records need it
  // for their square brackets and for the dots in the file names.
  auto quote = [](const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  };
  // regex_match has to cover the whole file, so nothing may stand before, between or after the two
  // records.
  EXPECT_TRUE(std::regex_match(TempTree::ReadAll(log),
                               std::regex(stamp + quote(record1) + stamp + quote(record2))))
      << TempTree::ReadAll(log);
  EXPECT_EQ(TempTree::ReadAll(log).substr(0, 3).find('\xef'), std::string::npos);  // no BOM
}

TEST_F(BatchRunTest, RunWithoutFailuresNeitherCreatesNorTouchesTheLog) {
  const std::string good = write("good.eml", kTokyo);
  const std::string log = tree.Path("e.log");
  run({good}, settings(false, log));
  // -1 is the answer expected for a file that does not exist.
  EXPECT_EQ(TempTree::ModificationTime(log), -1);
  EXPECT_EQ(std::count(frontEnd.Events.begin(), frontEnd.Events.end(), "report"), 0);
}

TEST_F(BatchRunTest, LogThatCannotBeCreatedEndsTheRunAfterTheReport) {
  const std::string bad = write("bad.eml", message("garbage"));
  std::string log = tree.Path("no/such/e.log");
  try {
    run({bad}, settings(true, log));
    // Reached only when the run returns without throwing.
    ADD_FAILURE() << "no failure";
  } catch (const common::Exception& e) {
#ifdef _WIN32
    std::replace(log.begin(), log.end(), '/', '\\');  // named as the system resolves it
#endif
    EXPECT_EQ(e.Message(), u"ファイル \"" + TextFromUtf8(log) + u"\" を作成できません。" +
                               common::SystemErrorText(kPathNotFound));
  }
  // The report was already shown when opening the log failed, so the list of failures is not lost
  // with it.
  EXPECT_EQ(frontEnd.Report.size(), 7u);
}

TEST_F(BatchRunTest, FolderThatCannotBeSearchedEndsTheRunBeforeAnyFileIsStamped) {
  const std::string named = write("named.eml", kTokyo);
  write("gone/a.eml", kTokyo);
  // The folder still exists when the targets are sorted into files and folders, and goes when the
  // search phase announces itself. Removed any earlier, it would be skipped as a path that was not
  // found.
  frontEnd.OnEvent = [&](const std::string& event) {
    if (event == "status フォルダー内のファイルを検索します。") {
      // The file goes first, because remove does not delete a folder that still holds something.
      std::filesystem::remove(tree.Path("gone/a.eml"));
      std::filesystem::remove(tree.Path("gone"));
    }
  };
  try {
    run({named, tree.Path("gone")});
    ADD_FAILURE() << "no failure";
  } catch (const common::Exception& e) {
    EXPECT_EQ(e.Message(), u"指定されたパスが見つかりません");
  }
  // Stamping starts only after every folder has been searched, so even the file named first keeps
  // its time.
  EXPECT_EQ(TempTree::ModificationTime(named), kUntouched);
  EXPECT_TRUE(frontEnd.Report.empty());
}

TEST_F(BatchRunTest, DryRunWorksOutTimesAndFailuresButChangesNothing) {
  const std::string good = write("good.eml", kTokyo);
  const std::string old = write("old.eml", message("Mon, 31 Dec 1979 12:00:00 +0000"));
  const std::string log = tree.Path("e.log");
  const auto before = tree.Snapshot();
  run({good, old}, settings(true, log, true));
  // A dry run reports the good file as stamped although its time stays as it was; the date that
  // cannot be set is found just as in a real run.
  EXPECT_EQ(frontEnd.Stamped, texts({good}));
  ASSERT_EQ(frontEnd.Failed.size(), 1u);
  EXPECT_EQ(frontEnd.Failed[0].second,
            u"ファイルのタイムスタンプの変更に失敗しました。\n" +
                common::SystemErrorText(platform::kErrorInvalidArgument));
  EXPECT_EQ(TempTree::ModificationTime(good), kUntouched);
  // No log is created either, although a path was given and there is a failure to record.
  EXPECT_EQ(TempTree::ModificationTime(log), -1);
  EXPECT_EQ(tree.Snapshot(), before);
}

// Every check point in turn: the run stops right there, nothing after it is stamped, and no
// report or log is made although errors were collected.
TEST(BatchCancelTest, StopsAtEachCheckPointWithoutReport) {
  // The bad file is the first to be stamped, so an error has already been collected at every stop
  // after check 5.
  auto build = [](TempTree& tree) {
    tree.Write("bad.eml", message("garbage"));
    tree.Write("named.eml", kTokyo);
    tree.Write("m/a.eml", kTokyo);
    tree.Write("n/b.eml", kTokyo);
    for (const char* f : {"bad.eml", "named.eml", "m/a.eml", "n/b.eml"})
      TempTree::SetTimes(tree.Path(f), kUntouched, kUntouched);
  };
  platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  const auto locale = platform::MakeDateLocale("en_US");
  auto runWith = [&](TempTree& tree, RecordingFrontEnd& frontEnd) {
    std::deque<std::u16string> targets = {
        TextFromUtf8(tree.Path("bad.eml")), TextFromUtf8(tree.Path("named.eml")),
        TextFromUtf8(tree.Path("m")), TextFromUtf8(tree.Path("n"))};
    batch::RunBatch(targets, settings(true, tree.Path("e.log")), frontEnd,
                    {platform::SystemFileSystem(), zone, *locale});
  };

  // A full run counts the checks first, and the loop then stops a new run at each of them, on a
  // new tree every time.
  int checks = 0;
  {
    TempTree tree;
    build(tree);
    RecordingFrontEnd full;
    runWith(tree, full);
    checks = full.Queries;
    // Checks 1 to 4 belong to the search, two for each folder with its one file; 5 to 8 come
    // before the four files are stamped.
    EXPECT_EQ(checks, 2 + 2 + 4);  // per folder, per found file, per file
    EXPECT_EQ(full.Report.size(), 7u);
  }
  for (int stopAt = 1; stopAt <= checks; ++stopAt) {
    SCOPED_TRACE("stop at check " + std::to_string(stopAt));
    TempTree tree;
    build(tree);
    const auto before = tree.Snapshot();
    RecordingFrontEnd frontEnd(stopAt);
    runWith(tree, frontEnd);
    ASSERT_FALSE(frontEnd.Events.empty());
    EXPECT_EQ(frontEnd.Events.back(), "check: stop");  // nothing at all after the check
    EXPECT_EQ(frontEnd.Queries, stopAt);
    EXPECT_TRUE(frontEnd.Report.empty());
    EXPECT_EQ(TempTree::ModificationTime(tree.Path("e.log")), -1);
    // Files before the stop are stamped (the phase-3 checks are 5..8), the rest are not.
    const int stampedBefore = std::max(0, stopAt - 5);
    const char* order[] = {"bad.eml", "named.eml", "m/a.eml", "n/b.eml"};
    // Starts at 1 because bad.eml is never stamped, whatever the stop.
    for (int i = 1; i < 4; ++i)
      EXPECT_EQ(TempTree::ModificationTime(tree.Path(order[i])) != kUntouched, i < stampedBefore)
          << order[i];
    EXPECT_EQ(tree.Snapshot(), before);
  }
}

// No check follows the last file, so a request that arrives while it is being handled comes too
// late: the run ends normally and reports.
TEST(BatchCancelTest, CancelWhileTheLastFileIsStampedStillReports) {
  TempTree tree;
  tree.Write("bad.eml", message("garbage"));
  platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  const auto locale = platform::MakeDateLocale("en_US");
  bool cancel = false;
  struct Late : RecordingFrontEnd {
    bool* Flag;
    bool CancellationRequested() override { return *Flag; }
  } late;
  // Set before the run, since each check reads through this pointer.
  late.Flag = &cancel;
  late.OnEvent = [&](const std::string& event) {
    // The only file fails, and its failure event raises the flag after the last check was
    // answered.
    if (event.rfind("failed ", 0) == 0) cancel = true;
  };
  std::deque<std::u16string> targets = {TextFromUtf8(tree.Path("bad.eml"))};
  batch::RunBatch(targets, settings(true), late, {platform::SystemFileSystem(), zone, *locale});
  EXPECT_EQ(late.Report.size(), 7u);
}

}  // namespace
}  // namespace quillmark
