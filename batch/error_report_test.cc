/*
 * Checks the report's exact lines and text, then the log's exact bytes and failure messages. The
 * report tests need no file; the log tests work on real files in a temporary tree, except where a
 * file system that refuses writing or a device that is always full provokes the failure. Expected
 * messages take the system's part from SystemErrorText, so they do not fix its wording here.
 */
#include "batch/error_report.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "tests/support/refusing_file_system.h"
#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

using common::TextFromUtf8;

TEST(ErrorReportTest, BuildsTimeStampHeadingAndFiveLinesPerEntry) {
  common::DateTimeParts now;
  // One-digit fields show the zero padding: 9:07:02 must come out as 09時07分02秒.
  now.Year = 2011;
  now.Month = 3;
  now.Day = 5;
  now.Hour = 9;
  now.Minute = 7;
  now.Second = 2;
  const ErrorList errors = {
      {u"a.eml", common::UserText::Plain(
                     u"ファイルの読み込みに失敗しました。\nCannot load message from file a.eml")},
      {u"dir/b.eml", common::UserText::Plain(u"''は日付または時刻ではありません。")}};
  const ReportLines lines = BuildReport(errors, now, common::SourceLanguage());
  EXPECT_EQ(lines,
            (ReportLines{u"2011年03月05日09時07分02秒", u"エラーが発生したファイルがあります。",
                         u"[ファイル名]", u"a.eml", u"[エラーの詳細]",
                         u"ファイルの読み込みに失敗しました。\nCannot load message from file a.eml",
                         u"", u"[ファイル名]", u"dir/b.eml", u"[エラーの詳細]",
                         u"''は日付または時刻ではありません。", u""}));
  // The line feed inside the second line stays bare; only line ends become CR LF, and an empty
  // line gives just that.
  EXPECT_EQ(ReportText({u"a", u"b\nc", u""}), u"a\r\nb\nc\r\n\r\n");
}

TEST(ErrorReportTest, TimeStampHasFourDigitYearAndTwoDigitFields) {
  common::DateTimeParts now;
  now.Year = 2026;
  now.Month = 12;
  now.Day = 31;
  now.Hour = 23;
  now.Minute = 59;
  now.Second = 0;
  EXPECT_EQ(FormatReportTime(now).Source(), u"2026年12月31日23時59分00秒");
  // The clock is the real one here, so only a lower bound on the year and the line count, 2 + 5
  // for one entry, are checked.
  const common::DateTimeParts local = LocalTimeNow();
  EXPECT_GE(local.Year, 2024);
  EXPECT_EQ(BuildReport({{u"x", common::UserText::Plain(u"y")}}, common::SourceLanguage()).size(),
            7u);
}

class ErrorLogTest : public ::testing::Test {
 protected:
  testing::TempTree tree;
};

TEST_F(ErrorLogTest, CreatesThenAppendsUtf8WithoutBom) {
  const std::string log = tree.Path("e.log");
  AppendErrorLog(TextFromUtf8(log), u"一\r\n", platform::SystemFileSystem());
  AppendErrorLog(TextFromUtf8(log), u"b\nc\r\n", platform::SystemFileSystem());
  // Each report is followed by one more CR LF, and the second one starts right after the first.
  EXPECT_EQ(testing::TempTree::ReadAll(log), "\xe4\xb8\x80\r\n\r\nb\nc\r\n\r\n");
}

TEST_F(ErrorLogTest, AppendsToAnExistingFileInAnyEncoding) {
  // The bytes FF FE cannot occur in UTF-8, so their survival shows that the old content is neither
  // decoded nor converted.
  const std::string log = tree.Write("old.log", "\xff\xfeold");
  AppendErrorLog(TextFromUtf8(log), u"x\r\n", platform::SystemFileSystem());
  EXPECT_EQ(testing::TempTree::ReadAll(log), "\xff\xfeoldx\r\n\r\n");
}

TEST_F(ErrorLogTest, FailuresCarryTheAbsolutePathAndSystemText) {
  tree.MakeFolder("folder.log");
  tree.Link(tree.Path("nowhere/e.log"), "dangling.log");
  // Relative paths in the cases resolve against the tree's root. The current folder belongs to the
  // whole process, so it is moved out of the tree again at the end.
  ASSERT_EQ(::chdir(tree.Root().c_str()), 0);
  const std::u16string root = TextFromUtf8(tree.Root());
  struct Case {
    const char* what;
    std::u16string path;
    std::u16string message;
  };
  const Case cases[] = {
      {"missing folder", u"no/such/e.log",
       u"ファイル \"" + root + u"/no/such/e.log\" を作成できません。" +
           common::SystemErrorText(ENOENT)},
      {"a folder", u"./folder.log",
       u"ファイル " + root + u"/folder.log は開けません。 " + common::SystemErrorText(EISDIR) +
           u" "},
      // A link whose target is missing can be neither opened nor made; the system would say
      // "File exists".
      {"a dangling link", u"dangling.log",
       u"ファイル \"" + root + u"/dangling.log\" を作成できません。リンクの指す先がありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      AppendErrorLog(c.path, u"x\r\n", platform::SystemFileSystem());
      ADD_FAILURE() << "no failure";
    } catch (const common::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(ErrorLogTest, RefusedOpenOfAnExistingLogLeavesItAlone) {
  const std::string log = tree.Write("e.log", "kept");
  testing::RefusingFileSystem files;
  // Access denied is not "not found", so no new log is created and the open message is expected.
  files.RefuseAllWriting = true;
  files.WritingError = EACCES;
  try {
    AppendErrorLog(TextFromUtf8(log), u"x\r\n", files);
    ADD_FAILURE() << "no failure";
  } catch (const common::Exception& e) {
    EXPECT_EQ(e.Message(), u"ファイル " + TextFromUtf8(log) + u" は開けません。 " +
                               common::SystemErrorText(EACCES) + u" ");
  }
  EXPECT_EQ(testing::TempTree::ReadAll(log), "kept");
}

TEST_F(ErrorLogTest, WriteFailureEndsWithItsOwnMessage) {
  struct stat st;
  // Opening /dev/full succeeds and writing to it fails with ENOSPC, which reaches the write
  // message; systems without the device skip the test.
  if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full here";
  try {
    AppendErrorLog(u"/dev/full", u"x\r\n", platform::SystemFileSystem());
    ADD_FAILURE() << "no failure";
  } catch (const common::Exception& e) {
    EXPECT_EQ(e.Message(),
              u"ファイル \"/dev/full\" に書き込めません。" + common::SystemErrorText(ENOSPC));
  }
}

}  // namespace
}  // namespace quillmark::batch
