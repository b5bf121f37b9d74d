#include "batch/stamp_file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "platform/error_text.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

using common::TextFromUtf8;
using testing::FailureOf;
using testing::TempTree;

// 2011-03-15 10:20:30, packed.
constexpr FileDate kPacked =
    (31u << 25) | (3u << 21) | (15u << 16) | (10u << 11) | (20u << 5) | 15u;
constexpr int64_t kLocalAsUtc = 1300184430;  // 2011-03-15 10:20:30 UTC

class WriteFileTimeStampTest : public ::testing::Test {
 protected:
  void write(const std::string& path, FileDate packed, const platform::TimeZone& zone) {
    const auto locale = platform::MakeDateLocale("en_US");
    WriteFileTimeStamp(TextFromUtf8(path), packed, {platform::SystemFileSystem(), zone, *locale},
                       nullptr);
  }
  // The failure a write ends with, as text.
  std::u16string failureOf(const std::string& path, FileDate packed,
                           const platform::TimeZone& zone) {
    return FailureOf<common::Exception>([&] { write(path, packed, zone); });
  }
  static std::u16string timeStampFailure(int error) {
    return u"ファイルのタイムスタンプの変更に失敗しました。\n" + common::SystemErrorText(error);
  }
  TempTree tree;
};

TEST_F(WriteFileTimeStampTest, TurnsLocalTimeIntoUtcWithTheOffsetInForceNow) {
  const std::string file = tree.Write("a.eml", "x");
  TempTree::SetTimes(file, 1000, 2000);
  struct Case {
    const char* what;
    platform::TimeZoneInformation zone;
    int64_t expected;
  };
  const Case cases[] = {
      {"UTC+9 without daylight rules",
       {platform::TimeZoneStatus::Unknown, -540, 0, 0},
       kLocalAsUtc - int64_t{9} * 3600},
      // Summer time in force now moves every date by the summer offset, whatever its season.
      {"daylight time in force",
       {platform::TimeZoneStatus::Daylight, 300, 0, -60},
       kLocalAsUtc + int64_t{4} * 3600},
      {"standard time in force",
       {platform::TimeZoneStatus::Standard, 300, 0, -60},
       kLocalAsUtc + int64_t{5} * 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failureOf(file, kPacked, platform::FixedTimeZone(c.zone)), u"no failure");
    EXPECT_EQ(TempTree::ModificationTime(file), c.expected);
    EXPECT_EQ(TempTree::AccessTime(file), 1000);
  }
}

TEST_F(WriteFileTimeStampTest, OpensFirstThenRefusesImpossibleValues) {
  const std::string file = tree.Write("a.eml", "x");
  TempTree::SetTimes(file, 1000, 2000);
  const platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(0);
  EXPECT_EQ(failureOf(tree.Path("missing.eml"), 0, zone), timeStampFailure(ENOENT));
  EXPECT_EQ(failureOf(file, 0, zone), timeStampFailure(platform::kErrorInvalidArgument));
  EXPECT_EQ(failureOf(file, kPacked | 31u, zone), timeStampFailure(platform::kErrorInvalidArgument));  // second 62
  EXPECT_EQ(TempTree::ModificationTime(file), 2000);
  EXPECT_EQ(TempTree::ReadAll(file), "x");
}

TEST_F(WriteFileTimeStampTest, ZoneThatCannotBeReadLeavesAsAnException) {
  const std::string file = tree.Write("a.eml", "x");
  TempTree::SetTimes(file, 1000, 2000);
  const platform::FixedTimeZone broken({platform::TimeZoneStatus::Invalid, 0, 0, 0});
  EXPECT_THROW(write(file, kPacked, broken), common::EQmFailedToRetreiveTimeZoneInfo);
  EXPECT_EQ(TempTree::ModificationTime(file), 2000);
}

TEST(WarningBoxTextTest, SevenLinesEachEndingWithCrLf) {
  EXPECT_EQ(WarningBoxText(u"m/a.eml", common::UserText::Plain(u"first\nsecond")).Source(),
            u"エラーが発生しました。\r\n\r\n[ファイル名]\r\nm/"
            u"a.eml\r\n\r\n[エラーの詳細]\r\nfirst\nsecond\r\n");
}

}  // namespace
}  // namespace quillmark::batch
