// The real program as a process: exit statuses as the shell sees them, and signals.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/support/child_process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_checks.h"

namespace quillmark::cli {
namespace {

using testing::ChildProcess;
using testing::PtyProcess;
using testing::TempTree;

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
  EXPECT_NE(child.Err.find("interrupted after " + std::to_string(listed) +
                           " of 1,500 files: 0 stamped, " + std::to_string(listed) + " failed\n"),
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
  PtyProcess child({QUILLMARK_CLI_PROGRAM, "-v", tree.Path("m")}, {"TERM=xterm", "TZ=UTC"}, 80);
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
  PtyProcess child({QUILLMARK_CLI_PROGRAM, tree.Path("m")},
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
  EXPECT_EQ(child.Screen.find("300 files: 300 stamped, 0 failed; undo with: quillmark-cli --undo"),
            summary)
      << child.Screen;
}

}  // namespace
}  // namespace quillmark::cli
