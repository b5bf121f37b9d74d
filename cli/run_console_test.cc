#include "cli/run_console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/temp_tree.h"

namespace quillmark::cli {
namespace {

using testing::TempTree;

constexpr char kGood[] = "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\nSubject: x\r\n\r\nbody\r\n";
constexpr char kNoDate[] = "Subject: no date\r\n\r\nbody\r\n";

class RunConsoleTest : public ::testing::Test {
 protected:
  int run(const std::vector<std::string>& arguments, bool terminal = false) {
    out.str("");
    err.str("");
    return RunConsole(arguments, out, err, terminal, cancel, services);
  }

  TempTree tree;
  std::ostringstream out, err;
  std::atomic<bool> cancel{false};
  platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  std::unique_ptr<platform::DateLocale> locale = platform::MakeIcuDateLocale("en_US");
  platform::Services services{platform::SystemFileSystem(), zone, *locale};
};

TEST_F(RunConsoleTest, StampsQuietlyAndSaysNothingOnSuccess) {
  const std::string a = tree.Write("m/a.eml", kGood);
  EXPECT_EQ(run({tree.Path("m")}), kExitStamped);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(TempTree::ModificationTime(a), 1300152030);  // 2011-03-15 01:20:30 UTC
}

TEST_F(RunConsoleTest, VerbosePrintsEachStampedFileUnlessQuiet) {
  const std::string a = tree.Write("a.eml", kGood);
  EXPECT_EQ(run({"-v", a}), kExitStamped);
  EXPECT_EQ(out.str(), "2011-03-15 10:20:30  " + a + "\n");
  EXPECT_EQ(run({"-v", "-q", a}), kExitStamped);
  EXPECT_EQ(out.str(), "");
}

TEST_F(RunConsoleTest, FailuresWarnAsTheyHappenAndEndWithTheReport) {
  const std::string good = tree.Write("a.eml", kGood);
  const std::string bad = tree.Write("b.eml", kNoDate);
  EXPECT_EQ(run({good, bad}), kExitSomeFailed);
  const std::string warning = "エラーが発生しました。\n\n[ファイル名]\n" + bad +
                              "\n\n[エラーの詳細]\n''は日付または時刻ではありません。\n";
  const std::string reportTail = "エラーが発生したファイルがあります。\n[ファイル名]\n" + bad +
                                 "\n[エラーの詳細]\n''は日付または時刻ではありません。\n\n";
  ASSERT_EQ(err.str().find(warning), 0u) << err.str();
  EXPECT_EQ(err.str().substr(err.str().size() - reportTail.size()), reportTail);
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
  EXPECT_EQ(run({"-i", "--error-log=" + log, bad}), kExitSomeFailed);
  const std::string record = TempTree::ReadAll(log);
  const std::string tail = "エラーが発生したファイルがあります。\r\n[ファイル名]\r\n" + bad +
                           "\r\n[エラーの詳細]\r\n''は日付または時刻ではありません。\r\n\r\n\r\n";
  ASSERT_GT(record.size(), tail.size());
  EXPECT_EQ(record.substr(record.size() - tail.size()), tail);
}

TEST_F(RunConsoleTest, DryRunChangesNothingAndWritesNoLog) {
  const std::string good = tree.Write("a.eml", kGood);
  const std::string bad = tree.Write("b.eml", kNoDate);
  TempTree::SetTimes(good, 1000, 2000);
  const auto before = tree.Snapshot();
  const std::string log = tree.Path("e.log");
  EXPECT_EQ(run({"-n", "-q", "-i", "--error-log", log, good, bad}), kExitSomeFailed);
  EXPECT_EQ(out.str(), "2011-03-15 10:20:30  " + good + "\nfailed               " + bad +
                           ": ''は日付または時刻ではありません。\n");
  EXPECT_EQ(TempTree::ModificationTime(good), 2000);
  EXPECT_EQ(TempTree::ModificationTime(log), -1);
  EXPECT_EQ(tree.Snapshot(), before);
}

TEST_F(RunConsoleTest, UsageHelpVersionAndUnexpectedErrors) {
  EXPECT_EQ(run({}), kExitUsage);
  EXPECT_EQ(err.str(),
            "quillmark-cli: missing path operand\n"
            "Try 'quillmark-cli --help' for more information.\n");
  EXPECT_EQ(run({"--help"}), kExitStamped);
  EXPECT_EQ(out.str().rfind("Usage: quillmark-cli [OPTION]... [--] PATH...\n", 0), 0u);
  EXPECT_NE(out.str().find("write no error log"), std::string::npos);
  EXPECT_EQ(run({"--version"}), kExitStamped);
  EXPECT_EQ(out.str().rfind("quillmark-cli ", 0), 0u);
  // A log that cannot be created ends the run after the report.
  const std::string bad = tree.Write("b.eml", kNoDate);
  EXPECT_EQ(run({"-i", "--error-log", tree.Path("no/such/e.log"), bad}), kExitUnexpected);
  EXPECT_NE(err.str().find("エラーが発生したファイルがあります。"), std::string::npos);
  EXPECT_NE(err.str().find("quillmark-cli: ファイル \"" + tree.Path("no/such/e.log") +
                           "\" を作成できません。No such file or directory\n"),
            std::string::npos);
}

TEST_F(RunConsoleTest, CancelledRunStampsNothingFurtherAndReportsNothing) {
  const std::string bad = tree.Write("b.eml", kNoDate);
  cancel = true;
  EXPECT_EQ(run({"-i", tree.Root()}), kExitCancelled);
  EXPECT_EQ(err.str(), "quillmark-cli: キャンセルされました。\n");
}

// The error stream of a run whose interrupt comes while its report is being written, after
// the last file: the flag is raised by the first write.
class RaisingOnWrite : public std::stringbuf {
 public:
  explicit RaisingOnWrite(std::atomic<bool>& flag) : FFlag(flag) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    FFlag = true;
    return std::stringbuf::xsputn(s, n);
  }
  int overflow(int c) override {
    FFlag = true;
    return std::stringbuf::overflow(c);
  }

 private:
  std::atomic<bool>& FFlag;
};

TEST_F(RunConsoleTest, InterruptAfterTheLastFileLeavesAFinishedRun) {
  const std::string bad = tree.Write("b.eml", kNoDate);
  const std::string log = tree.Path("e.log");
  RaisingOnWrite raising(cancel);
  std::ostream lateErr(&raising);
  EXPECT_EQ(
      RunConsole({"-i", "--error-log", log, tree.Root()}, out, lateErr, false, cancel, services),
      kExitSomeFailed);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(raising.str().find("キャンセル"), std::string::npos) << raising.str();
  EXPECT_NE(TempTree::ReadAll(log).find(bad), std::string::npos);
}

TEST_F(RunConsoleTest, ProgressOnlyOnATerminalAndClearedAtTheEnd) {
  tree.Write("a.eml", kGood);
  EXPECT_EQ(run({tree.Root()}, true), kExitStamped);
  const std::string shown = err.str();
  EXPECT_EQ(shown.rfind("\rフォルダー内のファイルを検索します。", 0), 0u) << shown;
  EXPECT_NE(shown.find("\rファイルの日付を変更します。"), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K");
  EXPECT_EQ(run({"-q", tree.Root()}, true), kExitStamped);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace quillmark::cli
