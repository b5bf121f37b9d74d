// The console program in the user's language: the same run under an English, a Japanese, a
// German and the C locale. English only under the first; the texts as written (Japanese) under
// the others, byte for byte the same; the error log the same Japanese bytes under all four.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_tree.h"

namespace quillmark {
namespace {

using testing::ChildProcess;
using testing::TempTree;

// Kana, kanji, the full-width forms and the Japanese punctuation, as UTF-8.
bool holdsJapanese(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((lead == 0xE3 && next <= 0x83) || (lead >= 0xE4 && lead <= 0xE9) ||
        (lead == 0xEF && next >= 0xBC))
      return true;
  }
  return false;
}

// The report's first line, the time of the run, as a mark.
std::string withoutTimes(const std::string& text) {
  static const std::regex times(
      "\\d{4}年\\d\\d月\\d\\d日\\d\\d時\\d\\d分\\d\\d秒|\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
  return std::regex_replace(text, times, "TIME");
}

struct Outcome {
  int Status = -1;
  std::string Err;
  std::string Log;
};

// Without -i: a warning per failure, then the report, on standard error (where the console
// shows a CR LF as a line feed); the log beside. Each run keeps its journal in a state folder
// of its own: the report names the journal in full when a newer one lies beside it, as one
// from a test running at the same time would.
Outcome runIn(const TempTree& tree, const std::string& lang) {
  const std::string log = tree.Path("logs/" + lang + ".log");
  ChildProcess child({QUILLMARK_CLI_PROGRAM, "--error-log", log, tree.Path("m"),
                      tree.Path("no-such-folder-or-file")},
                     {"LANG=" + lang, "TZ=UTC", "XDG_STATE_HOME=" + tree.Path("state/" + lang)});
  Outcome outcome;
  outcome.Status = child.Wait();
  outcome.Err = withoutTimes(child.Err);
  outcome.Log = withoutTimes(TempTree::ReadAll(log));
  return outcome;
}

TEST(LanguageTest, EnglishOnlyUnderAnEnglishLocaleAndTheLogAlwaysAsWritten) {
  TempTree tree;
  tree.Write("logs/.keep", "");
  tree.Write("m/good.eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\nbody\r\n");
  tree.Write("m/undated.eml", "Subject: none\r\n\r\n");
  tree.Write("m/garbled.eml", "Date: next week\r\n\r\n");

  const Outcome english = runIn(tree, "en_US.UTF-8");
  const Outcome japanese = runIn(tree, "ja_JP.UTF-8");
  const Outcome german = runIn(tree, "de_DE.UTF-8");
  const Outcome c = runIn(tree, "C.UTF-8");

  for (const Outcome* outcome : {&english, &japanese, &german, &c}) {
    EXPECT_EQ(outcome->Status, 1) << outcome->Err;
    EXPECT_EQ(outcome->Log, japanese.Log);
  }
  EXPECT_NE(
      japanese.Log.find("[エラーの詳細]\r\n\"next week\"は日付または時刻ではありません。\r\n"),
      std::string::npos)
      << japanese.Log;

  EXPECT_FALSE(holdsJapanese(english.Err)) << english.Err;
  const std::string undated = tree.Path("m/undated.eml");
  const std::string garbled = tree.Path("m/garbled.eml");
  for (const std::string& expected : {
           "An error occurred.\n\n[File name]\n" + undated +
               "\n\n[Error details]\n'' is not a date or time.\n\n",
           "[File name]\n" + garbled + "\n[Error details]\n\"next week\" is not a date or time.\n",
           std::string("TIME\nSome files could not be processed.\n"),
       })
    EXPECT_NE(english.Err.find(expected), std::string::npos) << expected << "\nin\n" << english.Err;

  EXPECT_EQ(german.Err, japanese.Err);
  EXPECT_EQ(c.Err, japanese.Err);
  for (const std::string& expected : {
           "エラーが発生しました。\n\n[ファイル名]\n" + undated +
               "\n\n[エラーの詳細]\n''は日付または時刻ではありません。\n\n",
           "[ファイル名]\n" + garbled +
               "\n[エラーの詳細]\n\"next week\"は日付または時刻ではありません。\n",
           std::string("TIME\nエラーが発生したファイルがあります。\n"),
       })
    EXPECT_NE(japanese.Err.find(expected), std::string::npos) << expected << "\nin\n"
                                                              << japanese.Err;
}

// The undo of a run speaks the language as the run does: a file gone since the run is named in
// a warning and in the report.
TEST(LanguageTest, UndoFollowsTheLanguage) {
  TempTree tree;
  struct Case {
    std::string Lang;
    std::string Warning;
    std::string Heading;
  };
  const Case cases[] = {
      {"en_US.UTF-8", "An error occurred.\n\n[File name]\n", "Some files could not be processed."},
      {"C.UTF-8", "エラーが発生しました。\n\n[ファイル名]\n",
       "エラーが発生したファイルがあります。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lang);
    const std::string mail =
        tree.Write(c.Lang + "/m/good.eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\nbody\r\n");
    const std::vector<std::string> environment = {"LANG=" + c.Lang, "TZ=UTC",
                                                  "XDG_STATE_HOME=" + tree.Path(c.Lang + "/state")};
    ChildProcess run({QUILLMARK_CLI_PROGRAM, "-q", mail}, environment);
    ASSERT_EQ(run.Wait(), 0) << run.Err;
    ASSERT_EQ(::unlink(mail.c_str()), 0);

    ChildProcess undo({QUILLMARK_CLI_PROGRAM, "--undo"}, environment);
    EXPECT_EQ(undo.Wait(), 1);
    EXPECT_NE(undo.Err.find(c.Warning + mail + "\n"), std::string::npos) << undo.Err;
    EXPECT_NE(undo.Err.find(c.Heading), std::string::npos) << undo.Err;
    if (c.Lang == "en_US.UTF-8") {
      EXPECT_FALSE(holdsJapanese(undo.Err)) << undo.Err;
    }
  }
}

// The progress line and the word on a cancel come in the language too; LANGUAGE may ask for
// English when the locale is not C, and cannot when it is.
TEST(LanguageTest, ProgressLineFollowsTheLanguage) {
  TempTree tree;
  tree.Write("m/good.eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\nbody\r\n");
  struct Case {
    std::vector<std::string> Environment;
    const char* Shown;
  };
  const Case cases[] = {
      {{"LANG=en_US.UTF-8"}, "Changing the files' dates."},
      {{"LANG=de_DE.UTF-8", "LANGUAGE=en"}, "Changing the files' dates."},
      {{"LANG=C.UTF-8", "LANGUAGE=en"}, "ファイルの日付を変更します。"},
      {{"LC_ALL=ja_JP.UTF-8", "LANG=en_US.UTF-8"}, "ファイルの日付を変更します。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Environment));
    std::vector<std::string> environment = c.Environment;
    environment.push_back("TERM=xterm");
    testing::PtyProcess child({QUILLMARK_CLI_PROGRAM, tree.Path("m")}, environment, 200);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_NE(child.Screen.find(c.Shown), std::string::npos) << child.Screen;
  }
}

}  // namespace
}  // namespace quillmark
