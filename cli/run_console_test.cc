/*
 * Runs RunConsole from argument list to exit status and compares what it leaves behind: the
 * status, the text on both streams, the modification times and the undo journals. The fixture
 * supplies a temporary tree, string streams, a fake terminal, a fixed clock and a fixed time zone,
 * so that whole output texts can be compared. Most tests go through run(), which empties the
 * streams first; a test that needs its own stream, file system or time zone calls RunConsole
 * directly and empties the streams itself where it matters. The journals of one test gather in one
 * folder of its tree, so the order of runs within a test decides what --undo and --redo act on.
 */
#include "cli/run_console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "batch/journal.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "platform/clock.h"
#include "platform/time_zone.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/full_file_system.h"
#include "tests/support/refusing_file_system.h"
#include "tests/support/system_errors.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_checks.h"

#ifndef _WIN32
#include "tests/support/file_times.h"
#include "tests/support/scoped_env.h"
#endif

namespace quillmark::cli {
namespace {

using testing::FakeTerminal;
using testing::TempTree;

// The seconds are odd on purpose of no single test, but they matter to the numbers: 10:20:31 +0900
// is 1300152031, while the tests expect 1300152030, the even second below it.
constexpr char kGood[] = "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\nSubject: x\r\n\r\nbody\r\n";
// With no Date header the text that fails to parse is empty, which is why the failure messages
// expected below quote ''.
constexpr char kNoDate[] = "Subject: no date\r\n\r\nbody\r\n";
#ifdef _WIN32
constexpr char kSeparator[] = "\\";  // between a searched folder and what it holds
#else
constexpr char kSeparator[] = "/";
#endif

// The members are initialised in the order they are declared. journal takes a path from tree and
// the address of clock, and services takes files, zone and *locale, so each of these has to stand
// above the member that uses it.
class RunConsoleTest : public ::testing::Test {
 protected:
  // Empties both streams, so that an expectation sees the text of the latest run alone. It does
  // not reset cancel, the terminal, the clock or the tree: a test that changes one of them carries
  // the change into its next run.
  int run(const std::vector<std::string>& arguments) {
    out.str("");
    err.str("");
    return RunConsole(arguments, out, err, terminal, cancel, services, journal,
                      common::SourceLanguage());
  }

  TempTree tree;
  std::ostringstream out, err;
  std::atomic<bool> cancel{false};
  FakeTerminal terminal;  // pipes, unless a test says otherwise
  testing::RefusingFileSystem files;
  // 540 minutes east of UTC, hence the +0900 in the expected lines: 01:20:30 UTC is printed as
  // 10:20:30.
  platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  std::unique_ptr<platform::DateLocale> locale = platform::MakeDateLocale("en_US");
  platform::Services services{files, zone, *locale};
  // 2024-05-01 10:20:30 UTC. journal holds the address of this object, so a test that assigns a
  // new FixedClock to it moves the time for the journals of the runs that follow.
  platform::FixedClock clock{{1714558830, 0}};
  batch::JournalSettings journal{tree.Path("state/quillmark"), kProgramName, &clock};
};

TEST_F(RunConsoleTest, StampsAndEndsWithTheSummaryUnlessQuiet) {
  const std::string a = tree.Write("m/a.eml", kGood);
  EXPECT_EQ(run({tree.Path("m")}), kExitStamped);
  EXPECT_EQ(out.str(), "");
  // The undo hint needs both a journal and at least one stamped file; the file was new to the run,
  // so its time did change and a journal was kept.
  EXPECT_EQ(err.str(), "1 file: 1 stamped, 0 failed; undo with: quillmark-cli --undo\n");
  EXPECT_EQ(TempTree::ModificationTime(a), 1300152030);  // 2011-03-15 01:20:30 UTC
  EXPECT_EQ(run({"-q", tree.Path("m")}), kExitStamped);
  EXPECT_EQ(err.str(), "");
}

TEST_F(RunConsoleTest, VerbosePrintsEachStampedFileUnlessQuiet) {
  const std::string a = tree.Write("a.eml", kGood);
  EXPECT_EQ(run({"-v", a}), kExitStamped);
  EXPECT_EQ(out.str(), "2011-03-15 10:20:30 +0900  " + a + "\n");
  // Quiet wins over verbose: stamped files are printed for a dry run, or for -v without -q.
  EXPECT_EQ(run({"-v", "-q", a}), kExitStamped);
  EXPECT_EQ(out.str(), "");
}

TEST_F(RunConsoleTest, FailuresWarnAsTheyHappenAndEndWithTheReport) {
  const std::string good = tree.Write("a.eml", kGood);
  const std::string bad = tree.Write("b.eml", kNoDate);
  // One failure among the files is enough for status 1, although the other file was stamped.
  EXPECT_EQ(run({good, bad}), kExitSomeFailed);
  const std::string warning = "エラーが発生しました。\n\n[ファイル名]\n" + bad +
                              "\n\n[エラーの詳細]\n''は日付または時刻ではありません。\n";
  const std::string reportTail = "エラーが発生したファイルがあります。\n[ファイル名]\n" + bad +
                                 "\n[エラーの詳細]\n''は日付または時刻ではありません。\n\n";
  const std::string summary = "2 files: 1 stamped, 1 failed; undo with: quillmark-cli --undo\n";
  // Position 0 shows that the warning comes before all other text on standard error.
  ASSERT_EQ(err.str().find(warning), 0u) << err.str();
  // Compares the end of the text alone: the report's tail directly followed by the summary. What
  // stands between the first warning and that tail is left open.
  EXPECT_EQ(err.str().substr(err.str().size() - reportTail.size() - summary.size()),
            reportTail + summary);
  // With -i only the report.
  EXPECT_EQ(run({"-i", good, bad}), kExitSomeFailed);
  EXPECT_EQ(err.str().find("エラーが発生しました。"), std::string::npos);
  EXPECT_NE(err.str().find(reportTail), std::string::npos);
}

TEST_F(RunConsoleTest, ErrorLogGetsTheRecordOnlyWhenSomethingFailed) {
  const std::string good = tree.Write("a.eml", kGood);
  const std::string bad = tree.Write("b.eml", kNoDate);
  const std::string log = tree.Path("e.log");
  EXPECT_EQ(run({"-i", "--error-log", log, good}), kExitStamped);
  EXPECT_EQ(TempTree::ModificationTime(log), -1);  // not even created
  // Gives the log's path in the other form, joined with an equals sign, so both spellings are
  // covered.
  EXPECT_EQ(run({"-i", "--error-log=" + log, bad}), kExitSomeFailed);
  const std::string record = TempTree::ReadAll(log);
  // The log holds the same report as standard error, but with CRLF line ends and one more empty
  // line after it.
  const std::string tail = "エラーが発生したファイルがあります。\r\n[ファイル名]\r\n" + bad +
                           "\r\n[エラーの詳細]\r\n''は日付または時刻ではありません。\r\n\r\n\r\n";
  // Must stop the test here: with a shorter record the unsigned subtraction below would wrap
  // round, and substr would throw instead of showing a readable mismatch.
  ASSERT_GT(record.size(), tail.size());
  EXPECT_EQ(record.substr(record.size() - tail.size()), tail);
}

TEST_F(RunConsoleTest, DryRunChangesNothingAndWritesNoLog) {
  const std::string good = tree.Write("a.eml", kGood);
  const std::string bad = tree.Write("b.eml", kNoDate);
  // The second number is the modification time, the one expected unchanged below. It differs from
  // the message's own date, so a stamp made by mistake would show.
  TempTree::SetTimes(good, 1000, 2000);
  const auto before = tree.Snapshot();
  const std::string log = tree.Path("e.log");
  // A dry run prints its lines in spite of -q, and a file that would fail gives status 1 just as a
  // real failure does.
  EXPECT_EQ(run({"-n", "-q", "-i", "--error-log", log, good, bad}), kExitSomeFailed);
  // The 21 spaces line up the paths: a printed date takes 25 columns and two spaces follow it, 27
  // in all, and "failed" takes 6 of these.
  EXPECT_EQ(out.str(), "2011-03-15 10:20:30 +0900  " + good + "\nfailed" + std::string(21, ' ') +
                           bad + ": no Date header\n");
  EXPECT_EQ(TempTree::ModificationTime(good), 2000);
  EXPECT_EQ(TempTree::ModificationTime(log), -1);
  // The snapshot is taken after SetTimes and covers the whole tree, which also holds the journal
  // folder, so a journal left by the dry run would count as a change.
  EXPECT_EQ(tree.Snapshot(), before);
}

TEST_F(RunConsoleTest, UsageHelpVersionAndUnexpectedErrors) {
  // An empty argument list is a usage error, reported before any file or journal is looked at.
  EXPECT_EQ(run({}), kExitUsage);
  EXPECT_EQ(err.str(),
            "quillmark-cli: missing path operand\n"
            "Try 'quillmark-cli --help' for more information.\n");
  EXPECT_EQ(run({"--help"}), kExitStamped);
  // rfind with start position 0 can match at the very beginning only, so this is a test for a
  // prefix. The same form is used further down.
  EXPECT_EQ(out.str().rfind("Usage: quillmark-cli [OPTION]... [--] PATH...\n", 0), 0u);
  EXPECT_NE(out.str().find("write no error log"), std::string::npos);
  EXPECT_EQ(run({"--version"}), kExitStamped);
  EXPECT_EQ(out.str().rfind("quillmark-cli ", 0), 0u);
  // A log that cannot be created ends the run after the report.
  const std::string bad = tree.Write("b.eml", kNoDate);
  // The files have been gone through by the time the log fails, so the report is still shown, but
  // the status is 3 and not the 1 that the failed file alone would give.
  EXPECT_EQ(run({"-i", "--error-log", tree.Path("no/such/e.log"), bad}), kExitUnexpected);
  EXPECT_NE(err.str().find("エラーが発生したファイルがあります。"), std::string::npos);
#ifdef _WIN32  // the name as the system resolves it, and the system's own words
  EXPECT_NE(err.str().find("\" を作成できません。"), std::string::npos) << err.str();
#else
  EXPECT_NE(err.str().find("quillmark-cli: ファイル \"" + tree.Path("no/such/e.log") +
                           "\" を作成できません。No such file or directory\n"),
            std::string::npos);
#endif
}

TEST_F(RunConsoleTest, CancelledRunStampsNothingFurtherAndReportsNothing) {
  const std::string bad = tree.Write("b.eml", kNoDate);
  // Raised before the run begins, so the search of the folder is already interrupted. The bad file
  // is not met, which is why the summary counts 0 failed.
  cancel = true;
  EXPECT_EQ(run({"-i", tree.Root()}), kExitCancelled);
  EXPECT_EQ(err.str(),
            "interrupted while searching folders: 0 stamped, 0 failed\n"
            "quillmark-cli: キャンセルされました。\n");
}

// The error stream of a run whose interrupt comes while its report is being written, after
// the last file: the flag is raised by the first write.
class RaisingOnWrite : public std::stringbuf {
 public:
  explicit RaisingOnWrite(std::atomic<bool>& flag) : FFlag(flag) {}

 protected:
  // Text may reach the buffer as a block or as a single character, so both entry points raise the
  // flag. It is raised before the text is stored, and the text is kept for the test to read.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    FFlag = true;
    return std::stringbuf::xsputn(s, n);
  }
  int overflow(int c) override {
    FFlag = true;
    return std::stringbuf::overflow(c);
  }

 private:
  // The very flag that RunConsole is given as cancelFlag. It is held by reference, so it has to
  // outlive the buffer.
  std::atomic<bool>& FFlag;
};

TEST_F(RunConsoleTest, InterruptAfterTheLastFileLeavesAFinishedRun) {
  const std::string bad = tree.Write("b.eml", kNoDate);
  const std::string log = tree.Path("e.log");
  RaisingOnWrite raising(cancel);
  std::ostream lateErr(&raising);
  // With -i there is no warning while files are being worked on, and with a pipe there is no
  // progress line. The first write to this stream is therefore the report, after the last file;
  // without -i the warning for b.eml would raise the flag earlier.
  EXPECT_EQ(RunConsole({"-i", "-q", "--error-log", log, tree.Root()}, out, lateErr, terminal,
                       cancel, services, journal, common::SourceLanguage()),
            kExitSomeFailed);
  // Proves that the interrupt did arrive. Without this check the test would also pass if nothing
  // had been written to the stream.
  EXPECT_TRUE(cancel);
  EXPECT_EQ(raising.str().find("キャンセル"), std::string::npos) << raising.str();
  EXPECT_NE(TempTree::ReadAll(log).find(tree.Root() + kSeparator + "b.eml"), std::string::npos);
}

TEST_F(RunConsoleTest, ProgressOnlyOnATerminalAndClearedAtTheEnd) {
  tree.Write("a.eml", kGood);
  // A terminal of 80 columns, wide enough for both status texts to appear uncut.
  terminal = FakeTerminal(true, 80);
  EXPECT_EQ(run({tree.Root()}), kExitStamped);
  const std::string shown = err.str();
  EXPECT_EQ(shown.rfind("\rフォルダー内のファイルを検索します。", 0), 0u) << shown;
  EXPECT_NE(shown.find("\rファイルの日付を変更します。"), std::string::npos);
  const std::string summary = "1 file: 1 stamped, 0 failed; undo with: quillmark-cli --undo\n";
  // The 4 is the length of the erasing sequence: carriage return, escape, bracket and K. The line
  // has to be gone before the summary is written, or the rest of it would stand beside the
  // summary.
  EXPECT_EQ(shown.substr(shown.size() - 4 - summary.size()), "\r\x1b[K" + summary);
  EXPECT_EQ(run({"-q", tree.Root()}), kExitStamped);
  EXPECT_EQ(err.str(), "");
  terminal.Dumb = true;  // a terminal that cannot redraw a line gets no progress
  EXPECT_EQ(run({tree.Root()}), kExitStamped);
  // The file had its time already: the run changed nothing, and there is nothing to undo.
  EXPECT_EQ(err.str(), "1 file: 1 stamped, 0 failed\n");
}

#ifndef _WIN32  // a FIFO, and Linux's error texts
TEST_F(RunConsoleTest, NamesEachPathItDoesNotStampAndEndsWithStatusOne) {
  const std::string good = tree.Write("good.eml", kGood);
  tree.Write("notes.txt", "x");
  tree.Fifo("pipe.eml");
  tree.Write("locked/x.eml", kGood);
  tree.Write("m/locked/y.eml", kGood);
  tree.Write("m/z.eml", kGood);
  // One folder is named on the command line itself, the other is met while walking m. Both have to
  // be reported, and neither may end the run.
  files.RefuseListing = {tree.Path("locked"), tree.Path("m/locked")};
  struct Case {
    std::string path;
    std::string line;
    // Files the run finds and stamps: good.eml alone, or 2 when the walk of m adds z.eml. The path
    // that is skipped is not counted among them.
    int files;
  };
  const Case cases[] = {
      {tree.Path("missing.eml"),
       "quillmark-cli: cannot stamp '" + tree.Path("missing.eml") +
           "': No such file or directory\n",
       1},
      {tree.Path("notes.txt"),
       "quillmark-cli: cannot stamp '" + tree.Path("notes.txt") + "': not a message file (*.eml)\n",
       1},
      {tree.Path("pipe.eml"),
       "quillmark-cli: cannot stamp '" + tree.Path("pipe.eml") + "': not a regular file\n", 1},
      {tree.Path("locked"),
       "quillmark-cli: cannot search '" + tree.Path("locked") + "': Permission denied\n", 1},
      // Met on the walk of a named folder whose other files are stamped.
      {tree.Path("m"),
       "quillmark-cli: cannot search '" + tree.Path("m/locked") + "': Permission denied\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Puts the old time back before each case. If good.eml kept its stamp, a later run would
    // change nothing, and the summary would lack the undo hint expected below.
    TempTree::SetTimes(good, 1000, 1000);
    // The status is 1 although the summary says 0 failed: RunConsole adds the skipped paths to the
    // failed files when it chooses the status.
    EXPECT_EQ(run({good, c.path}), kExitSomeFailed);
    const std::string n = std::to_string(c.files);
    EXPECT_EQ(err.str(),
              c.line + n + (c.files == 1 ? " file: " : " files: ") + n +
                  " stamped, 0 failed, 1 path skipped; undo with: quillmark-cli --undo\n");
    EXPECT_EQ(TempTree::ModificationTime(good), 1300152030);  // the rest of the run goes on
  }
  EXPECT_EQ(TempTree::ModificationTime(tree.Path("m/z.eml")), 1300152030);
}
#endif

#ifndef _WIN32  // symbolic links
TEST_F(RunConsoleTest, LinkWhoseTargetIsMissingFailsToLoad) {
  const std::string link = tree.Link(tree.Path("gone.eml"), "link.eml");
  // A link with a missing target counts as a failed file and not as a skipped path: it gets a
  // warning and an entry in the report, both under the link's own name.
  EXPECT_EQ(run({link}), kExitSomeFailed);
  const std::string detail =
      "ファイルの読み込みに失敗しました。\nCannot load message from file " + link + "\n";
  EXPECT_EQ(err.str().rfind(detail + "\n", 0), 0u) << err.str();  // the warning, first
  EXPECT_NE(err.str().find("[ファイル名]\n" + link + "\n[エラーの詳細]\n" + detail),
            std::string::npos);
}
#endif

#ifndef _WIN32  // a name with a byte that is no UTF-8, which a Windows name cannot hold
// Names and Date texts from other people's files with escape sequences: one that sets the
// terminal's title (OSC ... BEL), one that clears the screen and moves the cursor (CSI), the
// 8-bit CSI (U+009B) and a byte that is no UTF-8.
TEST_F(RunConsoleTest, OutsideTextIsEscapedOnATerminalAndExactElsewhere) {
  // The literal is split before 2J because a hexadecimal escape takes in every hex digit that
  // follows: \x9b2 would be read as one number too large for a char.
  const std::string evil =
      "evil\x1b]0;owned\x07\xc2\x9b"
      "2J\xe9";
  const std::string good = tree.Write(evil + "-good.eml", kGood);
  const std::string bad =
      tree.Write(evil + "-bad.eml", "Date: Mon\x1b[2J\x1b[1;1Hgone\r\n\r\nbody\r\n");
  const std::string shownEvil = "evil\\x1b]0;owned\\x07\\u009b2J\\xe9";
  const std::string shownDate = "Mon\\x1b[2J\\x1b[1;1Hgone";

  terminal = FakeTerminal(true, 80);
  terminal.Dumb = true;  // no progress line: its own escape sequences are not under test here
  // Three routes by which outside text reaches the screen: the stamped line on standard output,
  // the warning and report with the path and the Date text, and the complaint about a path that is
  // missing.
  EXPECT_EQ(run({"-v", good, bad, tree.Path(evil + "-missing.eml")}), kExitSomeFailed);
  EXPECT_TRUE(testing::SafeForTerminal(out.str())) << out.str();
  EXPECT_TRUE(testing::SafeForTerminal(err.str())) << err.str();
  EXPECT_NE(out.str().find(shownEvil + "-good.eml\n"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find(shownEvil + "-bad.eml\n"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(shownDate), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("cannot stamp '" + tree.Root() + "/" + shownEvil + "-missing.eml'"),
            std::string::npos);

  // No terminal now, and the new object also drops the Dumb setting. A program reading the pipe
  // needs the exact bytes of the name, so nothing is escaped.
  terminal = FakeTerminal(false, 0);
  EXPECT_EQ(run({"-v", good, bad}), kExitSomeFailed);
  EXPECT_NE(out.str().find("  " + good + "\n"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find(bad + "\n"), std::string::npos);
  EXPECT_NE(err.str().find("Mon\x1b[2J\x1b[1;1Hgone"), std::string::npos);
}
#endif

TEST_F(RunConsoleTest, UsageComplaintQuotesTheArgumentEscapedOnATerminal) {
  terminal = FakeTerminal(true, 80);
  // The options are parsed before any path is looked at, so a.eml need not exist.
  EXPECT_EQ(run({"--\x1b]0;x\x07", "a.eml"}), kExitUsage);
  EXPECT_EQ(err.str().rfind("quillmark-cli: unrecognized option '--\\x1b]0;x\\x07'\n", 0), 0u)
      << err.str();
}

#ifndef _WIN32  // TZ changed inside the test program: under Wine the zone is the session's
// The time a file carries, shown as ls shows it: the offset of that date, not of today, on
// either side of a daylight-saving change.
TEST_F(RunConsoleTest, VerboseShowsTheStampAsTheSystemShowsItAcrossDaylightSaving) {
  // Has to be in place before the zone is made and the runs print. New York is at -0400 in July
  // and -0500 in January, so 12:00 UTC shows as 08:00 and as 07:00.
  testing::ScopedEnv tz("TZ", "America/New_York");
  const std::string july = tree.Write("july.eml", "Date: Mon, 15 Jul 2019 12:00:00 +0000\r\n\r\n");
  const std::string january =
      tree.Write("january.eml", "Date: Tue, 15 Jan 2019 12:00:00 +0000\r\n\r\n");
  const platform::Services system{files, platform::SystemTimeZone(), *locale};
  const std::string shown =
      "2019-07-15 08:00:00 -0400  " + july + "\n" + "2019-01-15 07:00:00 -0500  " + january + "\n";
  // The stamped line and the dry run's line have to agree. The dry run comes second and shows the
  // same times although both files carry them by then.
  for (const char* option : {"-v", "-n"}) {
    SCOPED_TRACE(option);
    out.str("");
    EXPECT_EQ(RunConsole({option, july, january}, out, err, terminal, cancel, system, journal,
                         common::SourceLanguage()),
              kExitStamped);
    EXPECT_EQ(out.str(), shown);
  }
  EXPECT_EQ(TempTree::ModificationTime(july), 1563192000);
  EXPECT_EQ(TempTree::ModificationTime(january), 1547553600);
}
#endif

// The safety net as a console user meets it: the summary counts, the journal, --undo and
// --list-runs, the strict reading and the Received fallback.
TEST_F(RunConsoleTest, SummaryCountsATreeWithKnownOutcomes) {
  for (int i = 0; i < 3; ++i) tree.Write("m/good" + std::to_string(i) + ".eml", kGood);
  tree.Write("m/sub/bad1.eml", kNoDate);
  tree.Write("m/sub/bad2.eml", "Date: not a date at all\r\n\r\n");
  // Met on the walk of a folder, a file that is no message is passed over without a word or a
  // count; the one skipped path is missing.eml. Named directly, such a file would be skipped with
  // a complaint.
  tree.Write("m/notes.txt", "x");
  EXPECT_EQ(run({"-i", "-n", tree.Path("m"), tree.Path("missing.eml")}), kExitSomeFailed);
  // Takes the last line of the text. The search starts at size - 2, before the final newline, and
  // so finds the one that ends the line before. If there is none, npos + 1 is 0 and the whole text
  // is taken.
  EXPECT_EQ(err.str().substr(err.str().rfind('\n', err.str().size() - 2) + 1),
            "5 files: 3 would be stamped, 2 would fail, 1 path skipped\n");
  // The same arguments without -n: the forecast of 3 and 2 has to come true.
  EXPECT_EQ(run({"-i", tree.Path("m"), tree.Path("missing.eml")}), kExitSomeFailed);
  EXPECT_EQ(err.str().substr(err.str().rfind('\n', err.str().size() - 2) + 1),
            "5 files: 3 stamped, 2 failed, 1 path skipped; undo with: quillmark-cli --undo\n");
}

#ifndef _WIN32  // times to the nanosecond (Windows keeps 100 ns) and Linux's error texts
TEST_F(RunConsoleTest, UndoPutsBackWhatTheLastRunChangedAndRedoTakesItBack) {
  const std::string a = tree.Write("m/a.eml", kGood), b = tree.Write("m/b.eml", kGood),
                    c = tree.Write("m/c.eml", kGood);
  for (const std::string& path : {a, b, c})
    ASSERT_TRUE(testing::SetModifiedTime(path, {1600000000, 123456789}));
  ASSERT_EQ(run({tree.Path("m")}), kExitStamped);
  ASSERT_EQ(TempTree::ModificationTime(a), 1300152030);
  ASSERT_TRUE(testing::SetModifiedTime(c, {1700000000, 0}));  // touched since the run

  // Moves the clock 70 seconds on, so that the undo's own journal is dated after the journal of
  // the run it takes back.
  clock = platform::FixedClock({1714558900, 0});
  // Status 1 because c was left alone: its time is no longer the one the run gave it, and putting
  // back the earlier time would lose the later change.
  EXPECT_EQ(run({"--undo", "-i"}), kExitSomeFailed);
  EXPECT_EQ(testing::ModifiedTime(a), (platform::FileTime{1600000000, 123456789}));
  EXPECT_EQ(testing::ModifiedTime(b), (platform::FileTime{1600000000, 123456789}));
  EXPECT_EQ(testing::ModifiedTime(c), (platform::FileTime{1700000000, 0}));
  EXPECT_NE(err.str().find("[ファイル名]\n" + c +
                           "\n[エラーの詳細]\nIts last-write time has "
                           "changed since the run; it is left as it is.\n"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(err.str().substr(err.str().rfind('\n', err.str().size() - 2) + 1),
            "3 files: 2 put back, 1 left alone (changed since the run), 0 gone; redo with: "
            "quillmark-cli --redo\n");

  // The undo was a run with a journal: --redo takes it back and stamps a and b again, and a
  // plain --undo then takes the run back once more.
  clock = platform::FixedClock({1714558950, 0});
  // Only 2 files: the undo changed a and b, and its journal is what --redo takes back. c plays no
  // part, so the status is 0.
  EXPECT_EQ(run({"--redo"}), kExitStamped);
  EXPECT_EQ(err.str(),
            "2 files: 2 put back, 0 left alone (changed since the run), 0 gone; undo "
            "with: quillmark-cli --undo\n");
  EXPECT_EQ(TempTree::ModificationTime(a), 1300152030);
  EXPECT_EQ(TempTree::ModificationTime(b), 1300152030);
  clock = platform::FixedClock({1714559000, 0});
  // This takes back the stamping run with its three files again, so c is left alone once more and
  // the status is 1 as before.
  EXPECT_EQ(run({"--undo", "-q", "-i"}), kExitSomeFailed);
  EXPECT_EQ(testing::ModifiedTime(a), (platform::FileTime{1600000000, 123456789}));
  // Having nothing to undo is no failure: the reason is told, and the status is 0.
  EXPECT_EQ(run({"--undo"}), kExitStamped);
  EXPECT_EQ(err.str(),
            "quillmark-cli: every kept run that changed a file is taken back already; "
            "there is nothing to undo\n");
}

// The history as a person meets it: the same command twice, then --undo, takes back the run that
// changed the times; each --undo steps one run further back; --redo takes back the newest undo.
TEST_F(RunConsoleTest, UndoStepsBackOneRunAtATimeAndRedoTakesBackTheNewestUndo) {
  const std::string a = tree.Write("m/a.eml", kGood);
  const std::string b = tree.Write("n/b.eml", kGood);
  const std::string c = tree.Write("o/c.eml", kGood);
  for (const std::string& path : {a, b, c})
    ASSERT_TRUE(testing::SetModifiedTime(path, {1600000000, 5}));
  int second = 0;
  // Each call sets the clock a minute further on, beginning at 1714558890, so that every run in
  // this test has a start time of its own.
  const auto later = [&] { clock = platform::FixedClock({1714558830 + 60 * ++second, 0}); };
  for (const char* folder : {"m", "n", "o"}) {
    later();
    ASSERT_EQ(run({"-q", tree.Path(folder)}), kExitStamped);
  }
  later();
  // This run stamps o again without changing its time. The first --undo below must pass over it
  // and take back the earlier run on o, or the first step would change nothing.
  ASSERT_EQ(run({tree.Path("o")}), kExitStamped);  // the same again: it changes nothing
  EXPECT_EQ(err.str(), "1 file: 1 stamped, 0 failed\n");
  const auto times = [&] {
    return std::vector<int64_t>{testing::ModifiedTime(a).Seconds, testing::ModifiedTime(b).Seconds,
                                testing::ModifiedTime(c).Seconds};
  };
  constexpr int64_t kBefore = 1600000000, kStamped = 1300152030;
  struct Step {
    const char* option;
    std::vector<int64_t> expected;
  };
  // The expected times stand for the files in m, n and o. Two undos take back o and then n; the
  // redo brings n back, and the next undo takes n back again before another reaches m. The three
  // redos at the end return m, n and o in that order, the newest undo first.
  const Step steps[] = {
      {"--undo", {kStamped, kStamped, kBefore}}, {"--undo", {kStamped, kBefore, kBefore}},
      {"--redo", {kStamped, kStamped, kBefore}}, {"--undo", {kStamped, kBefore, kBefore}},
      {"--undo", {kBefore, kBefore, kBefore}},   {"--redo", {kStamped, kBefore, kBefore}},
      {"--redo", {kStamped, kStamped, kBefore}}, {"--redo", {kStamped, kStamped, kStamped}},
  };
  for (const Step& step : steps) {
    // The distance of the element from the start of the array is its index, which tells apart
    // steps with the same option.
    SCOPED_TRACE(std::to_string(&step - steps) + ": " + step.option);
    later();
    EXPECT_EQ(run({step.option, "-q"}), kExitStamped) << err.str();
    EXPECT_EQ(times(), step.expected);
  }
  later();
  EXPECT_EQ(run({"--redo"}), kExitStamped);
  EXPECT_EQ(err.str(), "quillmark-cli: no undo to take back; there is nothing to redo\n");
}

// An undo that stops early (interrupted, or its journal cannot be written) says how to finish
// it; a plain --undo then finishes it, counting the files already back as such.
TEST_F(RunConsoleTest, AnUndoThatStoppedEarlyIsFinishedByAPlainUndo) {
  const std::string a = tree.Write("m/a.eml", kGood), b = tree.Write("m/b.eml", kGood),
                    c = tree.Write("m/c.eml", kGood);
  // The two ways to stop share one tree, so the second pass also finds the first pass's journals
  // in the folder. Its clock values lie 1000 seconds later, which keeps the passes in order.
  for (const bool fullDisk : {false, true}) {
    SCOPED_TRACE(fullDisk ? "full disk" : "interrupted");
    for (const std::string& path : {a, b, c})
      ASSERT_TRUE(testing::SetModifiedTime(path, {1600000000, 5}));
    clock = platform::FixedClock({1714558830 + (fullDisk ? 1000 : 0), 0});
    ASSERT_EQ(run({"-q", tree.Path("m")}), kExitStamped);
    const std::vector<std::string> journals = batch::JournalFiles(journal.Folder, files);
    // The last journal listed is the one of the stamping run just made. It has to be read off
    // here, before the undo adds a journal of its own.
    const std::string stamping = journals.back();
    clock = platform::FixedClock({1714558900 + (fullDisk ? 1000 : 0), 0});
    int status = 0;
    if (fullDisk) {
      // The head and the record of the first file fit (undone newest first; its record is as
      // long as the run's), the second record does not.
      const std::string text = TempTree::ReadAll(stamping);
      // The search finds the newline before the last record, and the 1 steps over it to the
      // record's first character. The length below includes the record's closing newline.
      const size_t lastRecord = text.rfind("\nfile ") + 1;
      const size_t recordLength = text.find('\n', lastRecord) + 1 - lastRecord;
      // Only the length of this text counts. It stands for the head of the undo's journal, whose
      // last line names the journal being undone, hence the added size of that path. A run number
      // of one digit leaves a single byte over, far too little for another record.
      const size_t headLength = std::string(
                                    "quillmark-journal 2\nrun 99\nprogram quillmark-cli\n"
                                    "started 1714559900.000000000\nundoes \n")
                                    .size() +
                                stamping.size();
      testing::FullFileSystem full(files);
      // Room for the head and one record, so the write for the second file is the one that fails.
      full.SpaceLeft = static_cast<int64_t>(headLength + recordLength);
      const platform::Services onFullDisk{full, zone, *locale};
      err.str("");
      status = RunConsole({"--undo", "-i"}, out, err, terminal, cancel, onFullDisk, journal,
                          common::SourceLanguage());
      EXPECT_EQ(status, kExitUnexpected);
      EXPECT_NE(err.str().find("stopped after 1 of 3 files: 1 put back, 0 left alone (changed "
                               "since the run), 0 gone; finish with: quillmark-cli --undo\n"
                               "quillmark-cli: Cannot write the undo journal"),
                std::string::npos)
          << err.str();
    } else {
      // Here the flag is raised through standard output: with -v the line for the first file put
      // back is the first write, and the undo stops before the second file.
      RaisingOnWrite raising(cancel);
      std::ostream interruptingOut(&raising);
      err.str("");
      status = RunConsole({"--undo", "-v"}, interruptingOut, err, terminal, cancel, services,
                          journal, common::SourceLanguage());
      // The flag would otherwise stay up and cancel the runs that follow in this pass and the
      // next, since run() does not lower it.
      cancel = false;
      EXPECT_EQ(status, kExitCancelled);
      EXPECT_NE(err.str().find("interrupted after 1 of 3 files: 1 put back, 0 left alone (changed "
                               "since the run), 0 gone; finish with: quillmark-cli --undo\n"),
                std::string::npos)
          << err.str();
    }
    int back = 0;
    for (const std::string& path : {a, b, c})
      back += testing::ModifiedTime(path) == platform::FileTime{1600000000, 5};
    // Exactly one file is back in both cases. On the full disk this shows that a file whose record
    // could not be written was not changed either.
    EXPECT_EQ(back, 1);
    ASSERT_EQ(run({"--list-runs"}), kExitStamped);
    // The interrupted undo could still close its journal with its counts; the one on the full disk
    // could not, so only its records can be counted.
    EXPECT_NE(out.str().find(fullDisk ? "1 recorded (the run did not finish), unfinished"
                                      : "1 put back, 0 not (interrupted), unfinished"),
              std::string::npos)
        << out.str();

    clock = platform::FixedClock({1714558950 + (fullDisk ? 1000 : 0), 0});
    EXPECT_EQ(run({"--undo"}), kExitStamped);
    // The first file already has its earlier time from the undo that stopped, and counts neither
    // as put back now nor as changed since the run: 2 + 1 makes the 3 files.
    EXPECT_EQ(err.str(),
              "3 files: 2 put back, 1 had their earlier time already, 0 left alone "
              "(changed since the run), 0 gone; redo with: quillmark-cli --redo\n");
    for (const std::string& path : {a, b, c})
      EXPECT_EQ(testing::ModifiedTime(path), (platform::FileTime{1600000000, 5}));
    ASSERT_EQ(run({"--list-runs"}), kExitStamped);
    EXPECT_EQ(out.str().find("unfinished"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("taken back"), std::string::npos) << out.str();
  }
}

TEST_F(RunConsoleTest, UndoOfAGivenJournalAndWithNothingToUndo) {
  EXPECT_EQ(run({"--undo"}), kExitStamped);
  EXPECT_EQ(err.str(), "quillmark-cli: no run has changed a file yet; there is nothing to undo\n");
  const std::string a = tree.Write("a.eml", kGood);
  ASSERT_TRUE(testing::SetModifiedTime(a, {1600000000, 5}));
  ASSERT_EQ(run({"-q", a}), kExitStamped);
  const std::vector<std::string> journals = batch::JournalFiles(journal.Folder, files);
  // The test goes on to use the first element, so it has to stop here if the run left no journal.
  ASSERT_EQ(journals.size(), 1u);
  clock = platform::FixedClock({1714558900, 0});
  EXPECT_EQ(run({"--undo=" + journals[0], "--no-journal", "-v"}), kExitStamped);
  EXPECT_EQ(testing::ModifiedTime(a), (platform::FileTime{1600000000, 5}));
  // With -v an undo prints the time it put back: 1600000000 is 2020-09-13 12:26:40 UTC, nine hours
  // earlier than shown.
  EXPECT_EQ(out.str(), "2020-09-13 21:26:40 +0900  " + a + "\n");
  // Without a journal of its own this undo cannot be taken back, so the summary gives no redo
  // hint.
  EXPECT_EQ(err.str(), "1 file: 1 put back, 0 left alone (changed since the run), 0 gone\n");
  EXPECT_EQ(batch::JournalFiles(journal.Folder, files), journals) << "no journal of its own";
  EXPECT_EQ(run({"--undo=" + tree.Path("none.journal")}), kExitUnexpected);
  EXPECT_EQ(err.str(), "quillmark-cli: Cannot read the undo journal \"" +
                           tree.Path("none.journal") + "\": No such file or directory\n");
}
#endif

TEST_F(RunConsoleTest, NoJournalAndDryRunLeaveNoJournal) {
  const std::string a = tree.Write("a.eml", kGood);
  EXPECT_EQ(run({"--no-journal", a}), kExitStamped);
  EXPECT_EQ(err.str(), "1 file: 1 stamped, 0 failed\n");
  // A dry run keeps no journal even without --no-journal. The check below covers this run and the
  // one before it.
  EXPECT_EQ(run({"-n", a}), kExitStamped);
  EXPECT_TRUE(batch::JournalFiles(journal.Folder, files).empty());
}

#ifndef _WIN32  // Linux's error text
TEST_F(RunConsoleTest, AJournalThatCannotBeWrittenStopsTheRunBeforeAnyChange) {
  const std::string a = tree.Write("a.eml", kGood);
  TempTree::SetTimes(a, 1000, 1000);
  testing::FullFileSystem readOnly(files);
  // Lets the making of files and folders fail while existing files can still be stamped, as the
  // second run below shows.
  readOnly.CreateError = EROFS;
  const platform::Services withReadOnlyHome{readOnly, zone, *locale};
  EXPECT_EQ(RunConsole({a}, out, err, terminal, cancel, withReadOnlyHome, journal,
                       common::SourceLanguage()),
            kExitUnexpected);
  // There is no summary, as the run stopped with nothing stamped. The second complaint is added
  // because the error came from the journal and no file was stamped.
  EXPECT_EQ(err.str(), "quillmark-cli: Cannot make the folder for undo journals \"" +
                           journal.Folder +
                           "\": Read-only file system\n"
                           "quillmark-cli: no file was changed; give --no-journal to stamp "
                           "without an undo journal\n");
  EXPECT_EQ(TempTree::ModificationTime(a), 1000);
  // RunConsole is called directly here, so the text of the first run has to be cleared by hand.
  err.str("");
  EXPECT_EQ(RunConsole({"--no-journal", a}, out, err, terminal, cancel, withReadOnlyHome, journal,
                       common::SourceLanguage()),
            kExitStamped);
  EXPECT_EQ(TempTree::ModificationTime(a), 1300152030);
}
#endif

// A journal written while the clock was far ahead, by a version that did not number runs, stays
// behind every numbered run: --undo takes back the run started last, then the one before.
TEST_F(RunConsoleTest, AJournalNamedForTheFutureIsNotTheLastRun) {
  const std::string a = tree.Write("a.eml", kGood), x = tree.Write("x.eml", kGood);
  // Written by hand as a finished run started on 2099-01-01. It lacks the line with a run number
  // that other journals have. In its record 2000 is the time to go back to, and 3000 the time the
  // run set.
  tree.Write("state/quillmark/run-20990101T000000.000000000Z.journal",
             "quillmark-journal 2\nprogram quillmark-cli\nstarted 4070908800.000000000\n"
             "file 2000.000000000 3000.000000000 - " +
                 batch::EscapeJournalPath(x) + "\nend files=1 changed=1 failed=0\n");
  TempTree::SetTimes(x, 3000, 3000);  // as that run left it
  TempTree::SetTimes(a, 1000, 1000);
  ASSERT_EQ(run({"-q", a}), kExitStamped);
  // Takes back the run on a, which has a number, although the other journal has the later date. x
  // keeps its 3000 until the next undo.
  EXPECT_EQ(run({"--undo", "-q"}), kExitStamped) << err.str();
  EXPECT_EQ(TempTree::ModificationTime(a), 1000);
  EXPECT_EQ(TempTree::ModificationTime(x), 3000);
  EXPECT_EQ(run({"--undo", "-q"}), kExitStamped) << err.str();
  EXPECT_EQ(TempTree::ModificationTime(x), 2000);
}

// An undo whose own journal cannot be made changes nothing and says how to go on, as a run does.
TEST_F(RunConsoleTest, AnUndoWhoseJournalCannotBeMadeSaysHowToUndoWithoutOne) {
  const std::string a = tree.Write("a.eml", kGood);
  TempTree::SetTimes(a, 1000, 1000);
  ASSERT_EQ(run({"-q", a}), kExitStamped);
  testing::FullFileSystem readOnly(files);
  // Only making something new fails: the stamping run's journal can still be read, which the undo
  // without a journal below depends on.
  readOnly.CreateError = testing::kReadOnlyError;
  const platform::Services withReadOnlyHome{readOnly, zone, *locale};
  err.str("");
  EXPECT_EQ(RunConsole({"--undo"}, out, err, terminal, cancel, withReadOnlyHome, journal,
                       common::SourceLanguage()),
            kExitUnexpected);
  // The hint says "to undo" here, where a stamping run says "to stamp".
  EXPECT_EQ(err.str(),
            "quillmark-cli: Cannot make the folder for undo journals \"" + journal.Folder +
                "\": " + common::TextToUtf8(common::SystemErrorText(testing::kReadOnlyError)) +
                "\nquillmark-cli: no file was changed; give --no-journal to undo "
                "without an undo journal\n");
  // The file still has its stamp, so the undo failed before it changed a time.
  EXPECT_EQ(TempTree::ModificationTime(a), 1300152030);
  EXPECT_EQ(RunConsole({"--undo", "--no-journal", "-q"}, out, err, terminal, cancel,
                       withReadOnlyHome, journal, common::SourceLanguage()),
            kExitStamped);
  EXPECT_EQ(TempTree::ModificationTime(a), 1000);
}

TEST_F(RunConsoleTest, ListRunsShowsEachKeptJournal) {
  const std::string a = tree.Write("m/a.eml", kGood);
  tree.Write("m/b.eml", kNoDate);
  ASSERT_EQ(run({"-q", "-i", tree.Path("m")}), kExitSomeFailed);
  clock = platform::FixedClock({1714558900, 0});
  // Status 0 although the run had a failure: the file that failed was not changed, so there is
  // nothing to put back for it.
  ASSERT_EQ(run({"-q", "--undo"}), kExitStamped) << err.str();
  const std::vector<std::string> journals = batch::JournalFiles(journal.Folder, files);
  ASSERT_EQ(journals.size(), 2u);
  EXPECT_EQ(run({"--list-runs"}), kExitStamped);
  // The older run comes first and is marked as taken back; the undo names the journal it acted on.
  // The start times are the two clock values, 70 seconds apart, shown at +0900.
  EXPECT_EQ(out.str(),
            "2024-05-01 19:20:30 +0900  quillmark-cli  1 stamped, 1 failed, taken back  " +
                tree.Path("m") + "\n  journal: " + journals[0] +
                "\n"
                "2024-05-01 19:21:40 +0900  quillmark-cli  1 put back, 0 not  undo of " +
                journals[0] + "\n  journal: " + journals[1] + "\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(RunConsoleTest, StrictAndFallbackReachTheRun) {
  const std::string est = tree.Write("est.eml", "Date: Wed, 12 Jan 2011 10:00:00 EST\r\n\r\n");
  const std::string draft =
      tree.Write("draft.eml", "Received: by x; Wed, 12 Jan 2011 10:00:00 +0000\r\n\r\n");
  // The draft has no Date header and fails without the fallback, which gives the status 1; est.eml
  // is stamped in both runs, but with different times.
  EXPECT_EQ(run({"-q", "-i", est, draft}), kExitSomeFailed);
  EXPECT_EQ(TempTree::ModificationTime(est), 1294786800);  // EST as +1100
  // The time zone name EST is now read as -0500, so 10:00 becomes 15:00 UTC instead of 23:00 UTC
  // of the day before: 1294844400 - 1294786800 is 57600 seconds, or 16 hours.
  EXPECT_EQ(run({"-q", "-i", "--strict", "--fallback=received", est, draft}), kExitStamped);
  EXPECT_EQ(TempTree::ModificationTime(est), 1294844400);  // EST as -0500
  // The time comes from the Received header, from the date after its semicolon: 10:00 UTC.
  EXPECT_EQ(TempTree::ModificationTime(draft), 1294826400);
}

}  // namespace
}  // namespace quillmark::cli
