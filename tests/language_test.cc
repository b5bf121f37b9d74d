// The console program in the user's language: the same run under an English, a Japanese, a
// German and the C locale. English only under the first; the texts as written (Japanese) under
// the others, byte for byte the same; the error log the same Japanese bytes under all four.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// A tree with every outcome a run knows: a stamped file, files without a Date, Dates no reading
// understands (one of them UTF-8), dates outside the years a file time holds; twelve failures in
// all, so that the summary counts them by reason.
const char* const kDates[] = {"next week", "来週の水曜日", "Thu, 01 Jan 1970 00:00:00 +0000",
                              "Sun, 01 Jan 2108 00:00:00 +0000", "Wed, 12 Jan 2011 10:00:00 JST"};

const char* const kNames[] = {"m/good.eml", "m/garbled.eml", "m/utf8.eml", "m/old.eml",
                              "m/late.eml", "m/zone.eml",    "notes.txt",  "missing",
                              "m/undated1.eml", "m/undated2.eml", "m/undated3.eml",
                              "m/undated4.eml", "m/undated5.eml", "m/undated6.eml",
                              "m/undated7.eml", "m/undated8.eml"};

void writeEveryOutcome(const TempTree& tree) {
  tree.Write("m/good.eml", "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\nbody\r\n");
  for (int i = 1; i <= 8; ++i)
    tree.Write("m/undated" + std::to_string(i) + ".eml", "Subject: none\r\n\r\n");
  tree.Write("m/garbled.eml", "Date: next week\r\n\r\n");
  tree.Write("m/utf8.eml", "Date: 来週の水曜日\r\n\r\n");
  tree.Write("m/old.eml", "Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n\r\n");
  tree.Write("m/late.eml", "Date: Sun, 01 Jan 2108 00:00:00 +0000\r\n\r\n");
  tree.Write("m/zone.eml", "Date: Wed, 12 Jan 2011 10:00:00 JST\r\n\r\n");
  tree.Write("notes.txt", "not a message\n");
}

// Everything the console program writes in one language: a dry run, a strict one, a run that
// stamps, --list-runs, an undo and one with nothing left to undo; outside texts (the tree's
// paths, the state folder, the Date texts, the system's error text) taken out.
std::string everythingSaid(const TempTree& tree, const std::string& name,
                           const std::vector<std::string>& locale) {
  std::vector<std::string> environment = locale;
  environment.push_back("TZ=UTC");
  environment.push_back("XDG_STATE_HOME=" + tree.Path("state/" + name));
  const std::vector<std::vector<std::string>> commands = {
      {"-n", tree.Path("m"), tree.Path("notes.txt"), tree.Path("missing")},
      {"-n", "--strict", tree.Path("m/zone.eml"), tree.Path("m/garbled.eml")},
      {"-i", "-v", tree.Path("m"), tree.Path("notes.txt"), tree.Path("missing")},
      {"--list-runs"},
      {"-i", "--undo"},
      {"--no-journal", "--undo=" + tree.Path("missing")},
  };
  std::string said;
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> arguments = {QUILLMARK_CLI_PROGRAM};
    arguments.insert(arguments.end(), command.begin(), command.end());
    ChildProcess child(arguments, environment);
    child.Wait();
    said += child.Out + child.Err;
  }
  // The error log and its state folder, the tree's names and the Dates are outside texts.
  const auto erase = [&](const std::string& text) {
    for (size_t at; !text.empty() && (at = said.find(text)) != std::string::npos;)
      said.erase(at, text.size());
  };
  erase(tree.Path("state/" + name));
  erase(tree.Path(""));
  for (const char* name : kNames) erase(name);
  for (const std::string date : kDates) {
    erase(date);
    std::string asLatin1;  // as the report shows a Date's bytes
    for (const unsigned char byte : date)
      asLatin1 += byte < 0x80 ? std::string(1, static_cast<char>(byte))
                              : std::string{static_cast<char>(0xC0 | (byte >> 6)),
                                            static_cast<char>(0x80 | (byte & 0x3F))};
    erase(asLatin1);
  }
  erase(std::strerror(ENOENT));
  erase(std::strerror(EINVAL));
  return withoutTimes(said);
}

// Words an English text may leave in a Japanese one: the program's name and options, the header's
// name, the standard's and the forms it names, the file type, the zone of a time.
const std::set<std::string> kNamesInJapanese = {
    "quillmark", "cli", "undo", "redo", "journal", "Date", "RFC", "eml", "UTC", "run", "TIME",
    "Mon",       "Tue", "Sun",  "hhmm",    "UT",   "GMT", "EST", "EDT", "CST", "CDT",
    "MST",       "MDT", "PST",  "PDT"};

// The words of two or more ASCII letters in a text, other than those names.
std::set<std::string> englishWords(const std::string& text) {
  static const std::regex word("[A-Za-z]{2,}");
  std::set<std::string> words;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator();
       ++it)
    if (!kNamesInJapanese.contains(it->str())) words.insert(it->str());
  return words;
}

TEST(LanguageTest, ConsoleSpeaksOneLanguageThroughEveryOutcome) {
  TempTree tree;
  writeEveryOutcome(tree);
  const std::string english = everythingSaid(tree, "en", {"LANG=en_US.UTF-8"});
  writeEveryOutcome(tree);
  const std::string japanese = everythingSaid(tree, "ja", {"LANG=ja_JP.UTF-8"});
  writeEveryOutcome(tree);
  const std::string unset = everythingSaid(tree, "none", {"LANG"});

  EXPECT_FALSE(holdsJapanese(english)) << english;
  for (const char* expected : {
           "14 files: 2 would be stamped, 12 would fail, 2 paths skipped",
           "12 failed: 8 no Date header, 2 date not understood, 2 outside 1980–2107",
           "quillmark-cli: cannot stamp '': not a message file (*.eml)",
           "2 put back, 0 left alone (changed since the run), 0 gone",
       })
    EXPECT_NE(english.find(expected), std::string::npos) << expected << "\nin\n" << english;

  for (const std::string* said : {&japanese, &unset}) {
    EXPECT_TRUE(englishWords(*said).empty())
        << ::testing::PrintToString(englishWords(*said)) << "\nin\n"
        << *said;
    for (const char* expected : {
             "ファイル 14 件: 変更できるもの 2 件、失敗するもの 12 件、処理しなかったパス 2 件",
             "元に戻したもの 2 件、実行後に変更されていたためそのままにしたもの 0 件、なくなっていたもの 0 件",
             "失敗 12 件: Date ヘッダーなし 8 件、日付が解釈不能 2 件、1980～2107 年の範囲外 2 件",
         })
      EXPECT_NE(said->find(expected), std::string::npos) << expected << "\nin\n" << *said;
  }
}

// What a dry run says of each failure, in the console's own words where they say more: no Date,
// a date outside the years a file time holds (though nothing was tried), a UTF-8 Date shown as
// UTF-8, a date the locale's reading fails on.
TEST(LanguageTest, DryRunSaysPlainlyWhyEachFileWouldFail) {
  TempTree tree;
  struct Case {
    const char* Header;
    const char* English;
    const char* Japanese;
  };
  const Case cases[] = {
      {"Subject: none", "no Date header", "Date ヘッダーなし"},
      {"Date: Thu, 01 Jan 1970 00:00:00 +0000",
       "the date lies outside 1980–2107, which a file time holds here",
       "日付が、ここでファイルの日時にできる 1980～2107 年の範囲外です"},
      {"Date: Sun, 01 Jan 2108 00:00:00 +0000",
       "the date lies outside 1980–2107, which a file time holds here",
       "日付が、ここでファイルの日時にできる 1980～2107 年の範囲外です"},
      {"Date: 来週の水曜日", "\"来週の水曜日\" is not a date or time.",
       "\"来週の水曜日\"は日付または時刻ではありません。"},
      {"Date: 31/02/2011", "\"31/02/2011\" is not a date or time.",
       "\"31/02/2011\"は日付または時刻ではありません。"},
      // Bytes that are no UTF-8 keep the reading of one character per byte.
      {"Date: caf\xe9 time", "\"caf\xc3\xa9 time\" is not a date or time.",
       "\"caf\xc3\xa9 time\"は日付または時刻ではありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Header);
    const std::string mail = tree.Write("m.eml", std::string(c.Header) + "\r\n\r\n");
    for (const auto& [lang, reason] : {std::pair{"en_US.UTF-8", c.English},
                                       std::pair{"ja_JP.UTF-8", c.Japanese}}) {
      ChildProcess child({QUILLMARK_CLI_PROGRAM, "-n", "-q", mail}, {"LANG=" + std::string(lang)});
      EXPECT_EQ(child.Wait(), 1) << child.Err;
      EXPECT_NE(child.Out.find("  " + mail + ": " + reason + "\n"), std::string::npos)
          << lang << ": " << child.Out;
    }
  }
}

// The error log is Japanese whatever the language, --strict's reasons included.
TEST(LanguageTest, StrictReasonsInTheLogAreTheSameJapaneseUnderEveryLanguage) {
  TempTree tree;
  tree.Write("m/zone.eml", "Date: Wed, 12 Jan 2011 10:00:00 JST\r\n\r\n");
  tree.Write("logs/.keep", "");
  std::string logs[2];
  const char* languages[] = {"en_US.UTF-8", "ja_JP.UTF-8"};
  for (int i = 0; i < 2; ++i) {
    const std::string log = tree.Path(std::string("logs/") + languages[i] + ".log");
    ChildProcess child({QUILLMARK_CLI_PROGRAM, "--strict", "-i", "--no-journal", "--error-log",
                        log, tree.Path("m")},
                       {"LANG=" + std::string(languages[i]), "TZ=UTC"});
    EXPECT_EQ(child.Wait(), 1) << child.Err;
    logs[i] = withoutTimes(TempTree::ReadAll(log));
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_NE(logs[0].find("\"Wed, 12 Jan 2011 10:00:00 JST\"はRFC 5322形式の日時ではありません: "
                         "タイムゾーンが +hhmm"),
            std::string::npos)
      << logs[0];
}

// The first count the progress line shows while stamping is at most 1 of all the files, never
// the count the search ended with.
TEST(LanguageTest, StampingProgressCountsUpFromOne) {
  TempTree tree;
  for (int i = 0; i < 40; ++i)
    tree.Write("m/" + std::to_string(i) + ".eml",
               "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\nbody\r\n");
  testing::PtyProcess child({QUILLMARK_CLI_PROGRAM, "--no-journal", tree.Path("m")},
                            {"LANG=en_US.UTF-8", "TERM=xterm"}, 200);
  EXPECT_EQ(child.Wait(), 0);
  const std::string status = "Changing the files' dates.";
  const size_t begins = child.Screen.find(status);
  ASSERT_NE(begins, std::string::npos) << child.Screen;
  std::smatch first;
  const std::string after = child.Screen.substr(begins);
  ASSERT_TRUE(std::regex_search(after, first, std::regex("dates\\. (\\d+)/40"))) << after;
  EXPECT_LE(std::stoi(first[1]), 1) << after;
}

}  // namespace
}  // namespace quillmark
