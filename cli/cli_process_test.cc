// The real program as a process: exit statuses as the shell sees them, and signals.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace quillmark::cli {
namespace {

using testing::ChildProcess;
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
      {{tree.Path("missing")}, 0},  // dropped without a word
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

TEST_F(CliSignalTest, TermStopsAtTheNextCheckWithoutReport) {
  ChildProcess child(command({tree.Path("m")}));
  child.WaitUntilErrPipeIsFull();  // running, the handlers in place, and stuck writing
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(), 130);
  EXPECT_NE(child.Err.find("quillmark-cli: キャンセルされました。\n"), std::string::npos);
  EXPECT_EQ(child.Err.find("エラーが発生したファイルがあります。"), std::string::npos);
  // Stopped early: far fewer warnings than files.
  size_t warnings = 0;
  for (size_t at = 0; (at = child.Err.find("[エラーの詳細]", at)) != std::string::npos; ++at)
    ++warnings;
  EXPECT_LT(warnings, 1500u);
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

}  // namespace
}  // namespace quillmark::cli
