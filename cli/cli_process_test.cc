// The real program as a process: exit statuses as the shell sees them, a tree stamped and
// logged alike on every platform, and signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/run_summary.h"
#include "common/message_catalog.h"
#include "common/text_convert.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

#ifdef _WIN32
#include <shellapi.h>
#else
#include <signal.h>

#include "tests/support/pty_process.h"
#include "tests/support/terminal_checks.h"
#endif

namespace quillmark::cli {
namespace {

using testing::ChildProcess;
using testing::TempTree;

// The console's words as the child says them: in English on Linux, where the tests that read
// them give it LANG=en_US.UTF-8; on Windows in the user's display language, the test's own.
std::string said(const common::UserText& text) {
#ifdef _WIN32
  static const common::MessageCatalog texts = common::UserCatalog();
#else
  const common::MessageCatalog& texts = common::SourceLanguage();
#endif
  return common::TextToUtf8(text.In(texts));
}

std::string skipped(const char16_t* path, const common::UserText& reason) {
  return "quillmark-cli: " +
         said(common::UserText(common::N_(u"cannot stamp '%1': %2"),
                               {common::UserText::Outside(path), reason}));
}

std::vector<std::string> command(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), QUILLMARK_CLI_PROGRAM);
  return arguments;
}

TEST(CliProcessTest, ExitStatuses) {
  TempTree tree;
  const std::string good =
      tree.Write("a.eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\nbody\r\n");
  const std::string bad = tree.Write("b.eml", "Subject: none\r\n\r\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{}, 2},
      {{"--bogus", good}, 2},
      {{good}, 0},
      {{"-i", good, bad}, 1},
      {{tree.Path("missing")}, 1},  // named, and not stamped
      {{"-i", "--error-log", tree.Path("no/such/e.log"), bad}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ChildProcess child(command(c.arguments));
    EXPECT_EQ(child.Wait(), c.status) << child.Err;
  }
}

std::string sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string result;
  for (const std::string& line : lines) result += line + "\n";
  return result;
}

// The same tree, run the same way in the same zone, gives the same times, the same output and
// the same error log on Linux and on Windows: names given relative to the tree, so that they are
// written as given; a folder's files are joined with the system's separator.
TEST(CliProcessTest, StampsATreeAndLogsItAlikeOnEveryPlatform) {
#ifdef _WIN32
  const std::string separator = "\\";
#else
  const std::string separator = "/";
#endif
  TempTree tree;
  const std::string a = tree.Write("mail/a.eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\n");
  const std::string zoneless =
      tree.Write("mail/sub/zoneless.EML", "Date: Wed, 12 Jan 2011 10:00:00\r\n\r\n");
  const std::string japanese =
      tree.Write("mail/日本語フォルダー/メール.eml", "Date: Sat, 1 Jul 2023 23:59:59 GMT\r\n\r\n");
  const std::string today = tree.Write("mail/日本語フォルダー/今日.eml", "Date: 今日\r\n\r\n");
  tree.Write("bad/no-date.eml", "Subject: none\r\n\r\n");
  tree.Write("bad/日本語.eml", "Date: abc\r\n\r\n");
  tree.Write("bad/notes.txt", "not mail\r\n");
  for (const std::string& f : {a, zoneless, japanese, today})
    TempTree::SetTimes(f, 1000000000, 1000000000);

  // The child's zone: on Linux the TZ given here. Under Wine a child keeps the zone of the Wine
  // session, whatever TZ it is handed, so ctest runs this program itself in New York's zone
  // (cli/CMakeLists.txt); Windows itself ignores TZ and takes the machine's zone.
  ChildProcess child({QUILLMARK_CLI_PROGRAM, "-i", "-v", "--error-log=errors.log", "mail",
                      "bad/no-date.eml", "bad/日本語.eml", "bad/missing.eml", "bad/notes.txt"},
                     {"TZ=America/New_York", "XDG_STATE_HOME=" + tree.Path("state"),
                      "LOCALAPPDATA=" + tree.Path("state"), "LANG=en_US.UTF-8"},
                     tree.Root());
  EXPECT_EQ(child.Wait(), 1) << child.Err;

  // UTC seconds: the odd second rounded down; a Date without a zone read as UTC.
  EXPECT_EQ(TempTree::ModificationTime(a), 1300152030);
  EXPECT_EQ(TempTree::ModificationTime(zoneless), 1294826400);
  EXPECT_EQ(TempTree::ModificationTime(japanese), 1688255998);
  EXPECT_EQ(TempTree::ModificationTime(today), 1000000000);
  // Local times with New York's summer and winter offsets.
  const std::string folder = "mail" + separator + "日本語フォルダー" + separator;
  EXPECT_EQ(sortedLines(child.Out), sortedLines("2011-03-14 21:20:30 -0400  mail" + separator +
                                                "a.eml\n"
                                                "2011-01-12 05:00:00 -0500  mail" +
                                                separator + "sub" + separator +
                                                "zoneless.EML\n"
                                                "2023-07-01 19:59:58 -0400  " +
                                                folder + "メール.eml\n"));
  // Named paths that are missing or not messages are skipped with a word each (the reason for
  // a missing one is the system's own text).
  EXPECT_NE(child.Err.find(skipped(u"bad/missing.eml", {})), std::string::npos) << child.Err;
  EXPECT_NE(child.Err.find(skipped(u"bad/notes.txt",
                                   common::UserText(common::N_(u"not a message file (*.eml)"))) +
                           "\n"),
            std::string::npos)
      << child.Err;
  EXPECT_NE(child.Err.find(said(RunSummary({6, 3, 3, 2, false, false, false}, ""))),
            std::string::npos)
      << child.Err;

  // The log byte for byte after its first line, the moment of the run. The header's 8-bit text
  // is read as Latin-1, on both systems.
  const std::string log = TempTree::ReadAll(tree.Path("errors.log"));
  const size_t firstLine = log.find("\r\n");
  ASSERT_NE(firstLine, std::string::npos) << log;
  EXPECT_EQ(
      log.substr(firstLine + 2),
      "エラーが発生したファイルがあります。\r\n"
      "[ファイル名]\r\nbad/no-date.eml\r\n"
      "[エラーの詳細]\r\n''は日付または時刻ではありません。\r\n\r\n"
      "[ファイル名]\r\nbad/日本語.eml\r\n"
      "[エラーの詳細]\r\n\"abc\"は日付または時刻ではありません。\r\n\r\n"
      "[ファイル名]\r\n" +
          folder +
          "今日.eml\r\n"
          "[エラーの詳細]"
          "\r\n\"\xc3\xa4\xc2\xbb\xc2\x8a\xc3\xa6\xc2\x97\xc2\xa5\"は日付または時刻ではありません。"
          "\r\n\r\n\r\n");
}

// A file listed again (named twice, and found in a named folder) is stamped at each listing, with
// and without -i, journal and all: on Windows the program's own read of one listing must not keep
// its stamp of another out.
TEST(CliProcessTest, StampsAFileAtEachOfItsListings) {
  TempTree tree;
  const std::string a = tree.Write("mail/a.eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\n");
  for (const char* option : {"-i", "-q"}) {
    SCOPED_TRACE(option);
    TempTree::SetTimes(a, 1000000000, 1000000000);
    ChildProcess child({QUILLMARK_CLI_PROGRAM, option, "mail/a.eml", "mail/a.eml", "mail/a.eml",
                        "mail", "mail"},
                       {"TZ=UTC", "XDG_STATE_HOME=" + tree.Path("state"),
                        "LOCALAPPDATA=" + tree.Path("state"), "LANG=en_US.UTF-8"},
                       tree.Root());
    EXPECT_EQ(child.Wait(), 0) << child.Err;
    EXPECT_EQ(TempTree::ModificationTime(a), 1300152030);
    if (std::string(option) == "-i") {
      EXPECT_NE(child.Err.find(said(RunSummary({5, 5, 0, 0, false, false, false}, ""))),
                std::string::npos)
          << child.Err;
    }
  }
}

#ifdef _WIN32
// The command line the child gets splits back into the very arguments it was made from.
TEST(ChildProcessTest, CommandLineSplitsBackIntoTheArguments) {
  const std::vector<std::wstring> arguments = {L"program",
                                               L"plain",
                                               L"",
                                               L"two words",
                                               L"tab\there",
                                               L"say \"hi\"",
                                               L"C:\\dir\\",
                                               L"C:\\dir with space\\",
                                               L"a\\\\\"b",
                                               L"\\\\server\\share",
                                               L"日本語 フォルダー"};
  std::wstring line;
  for (const std::wstring& a : arguments) line += ChildProcess::QuotedArgument(a) + L" ";
  int count = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(std::vector<std::wstring>(split, split + count), arguments) << line;
  LocalFree(split);
}
#endif

#ifndef _WIN32

// POSIX only from here: Windows has no signals to send a child (Ctrl-C reaches only a console
// the test does not have) and no pseudo-terminals.

// Each failure warns on standard error. With standard error not read, the pipe fills and the
// program waits in the middle of the run: signals sent then find it busy, deterministically.
class CliSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 1500; ++i)
      tree.Write("m/f" + std::to_string(i) + ".eml", "Subject: x\r\n\r\n");
  }
  TempTree tree;
};

TEST_F(CliSignalTest, TermStopsAtTheNextCheckAndListsTheFailuresSoFar) {
  ChildProcess child(command({tree.Path("m")}));
  child.WaitUntilErrPipeIsFull();  // running, the handlers in place, and stuck writing
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_NE(child.Err.find("quillmark-cli: キャンセルされました。\n"), std::string::npos);
  // Stopped early: far fewer failures than files, each warned of and then listed once more.
  size_t details = 0;
  for (size_t at = 0; (at = child.Err.find("[エラーの詳細]", at)) != std::string::npos; ++at)
    ++details;
  const size_t report = child.Err.find("エラーが発生したファイルがあります。");
  ASSERT_NE(report, std::string::npos);
  size_t listed = 0;
  for (size_t at = report; (at = child.Err.find("[エラーの詳細]", at)) != std::string::npos; ++at)
    ++listed;
  EXPECT_LT(details, 3000u);
  EXPECT_EQ(listed * 2, details);
  // How far it got: as many failed as were listed, of 1,500.
  const std::string failed = Thousands(static_cast<int64_t>(listed));
  EXPECT_NE(child.Err.find("1,500 件中 " + failed + " 件で中断: 変更 0 件、失敗 " + failed + " 件\n"),
            std::string::npos)
      << child.Err.substr(child.Err.size() > 300 ? child.Err.size() - 300 : 0);
}

TEST_F(CliSignalTest, SecondInterruptEndsAtOnce) {
  ChildProcess child(command({tree.Path("m")}));
  child.WaitUntilErrPipeIsFull();
  child.Signal(SIGINT);
  child.WaitUntilNoSignalPending();  // two signals sent at once could merge into one
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_EQ(child.Err.find("キャンセルされました。"), std::string::npos);
}

// At a real terminal (a pseudo-terminal, not a pipe), with a name and a Date that hold escape
// sequences: one that sets the window's title, one that clears the screen, the 8-bit CSI.
TEST(CliTerminalTest, NoEscapeSequenceFromANameOrADateReachesTheTerminal) {
  TempTree tree;
  const std::string evil =
      "m/title\x1b]0;owned\x07-clear\x1b[2J\x1b[H-csi\xc2\x9b"
      "1m";
  tree.Write(evil + "-good.eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\n");
  tree.Write(evil + "-bad.eml", "Date: Tue\x1b]2;owned\x07\x1b[2J\r\n\r\n");
  testing::PtyProcess child({QUILLMARK_CLI_PROGRAM, "-v", tree.Path("m")}, {"TERM=xterm", "TZ=UTC"},
                            80);
  EXPECT_EQ(child.Wait(), 1);
  // Our own progress line is the only thing that may send an escape sequence: erase to the end
  // of the line.
  std::string screen = child.Screen;
  for (size_t at; (at = screen.find("\x1b[K")) != std::string::npos;) screen.erase(at, 3);
  EXPECT_TRUE(testing::SafeForTerminal(screen, true)) << screen;
  EXPECT_NE(screen.find("title\\x1b]0;owned\\x07-clear\\x1b[2J\\x1b[H-csi\\u009b1m-good.eml"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Tue\\x1b]2;owned\\x07\\x1b[2J"), std::string::npos) << screen;
}

// Each drawing of the progress line goes from a carriage return to an erase-to-end-of-line;
// none may reach the last column, where the terminal would wrap it onto a new line.
TEST(CliTerminalTest, ProgressLineNeverWrapsOnANarrowTerminal) {
  TempTree tree;
  for (int i = 0; i < 300; ++i)
    tree.Write("m/f" + std::to_string(i) + ".eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\n");
  testing::PtyProcess child({QUILLMARK_CLI_PROGRAM, tree.Path("m")},
                            {"TERM=xterm", "XDG_STATE_HOME=" + tree.Path("state")}, 36);
  EXPECT_EQ(child.Wait(), 0);
  int drawn = 0;
  for (size_t end = 0; (end = child.Screen.find("\x1b[K", end)) != std::string::npos; end += 3) {
    const size_t start = child.Screen.rfind('\r', end);
    ASSERT_NE(start, std::string::npos);
    const std::string line = child.Screen.substr(start + 1, end - start - 1);
    EXPECT_LE(testing::WideTextColumns(line), 35) << line;
    drawn += line.empty() ? 0 : 1;
  }
  EXPECT_GE(drawn, 2);  // at least both phases' status lines
  // Nothing but the progress line, and the summary after it.
  const size_t summary = child.Screen.rfind("\x1b[K") + 3;
  EXPECT_EQ(child.Screen.find('\n'), child.Screen.size() - 1);
  EXPECT_EQ(child.Screen.find(
                "ファイル 300 件: 変更 300 件、失敗 0 件。元に戻すには: quillmark-cli --undo"),
            summary)
      << child.Screen;
}

#endif  // _WIN32

}  // namespace
}  // namespace quillmark::cli
