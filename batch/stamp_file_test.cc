/*
 * Checks the stamping of one message file on real temporary files: writing a packed local time,
 * reading the Date, and opening a file only when it may take the value read. Zones are fixed, so
 * each expected time can be worked out by hand. Reading is compared with a plain model that always
 * converts the header value, which guards the shortcut in ReadFileDate. The open and the finish
 * are called apart, so the test can replace the file before the open and look at its time before
 * the finish. Failures are compared as message texts, and the warning box text is checked last.
 */
#include "batch/stamp_file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "batch/journal.h"
#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text.h"
#include "common/text_convert.h"
#include "maildate/mail_date.h"
#include "maildate/rfc5322_date.h"
#include "message/message.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "tests/support/counting_zone.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_times.h"
#include "tests/support/refusing_file_system.h"
#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

using common::TextFromUtf8;
using testing::CountingZone;
using testing::FailureOf;
using testing::TempTree;

// 2011-03-15 10:20:30, packed.
constexpr FileDate kPacked =
    (31u << 25) | (3u << 21) | (15u << 16) | (10u << 11) | (20u << 5) | 15u;
// The packed clock time read as if it were UTC; each expected stamp is this number plus the zone's
// offset. In kPacked the year counts from 1980 (31 is 2011) and the seconds are halved (15 is 30).
constexpr int64_t kLocalAsUtc = 1300184430;  // 2011-03-15 10:20:30 UTC

class WriteFileTimeStampTest : public ::testing::Test {
 protected:
  void write(const std::string& path, FileDate packed, const platform::TimeZone& zone,
             JournalWriter* journal = nullptr) {
    const auto locale = platform::MakeDateLocale("en_US");
    WriteFileTimeStamp(TextFromUtf8(path), packed, {files, zone, *locale}, journal);
  }
  // The failure a write ends with, as text.
  std::u16string failureOf(const std::string& path, FileDate packed,
                           const platform::TimeZone& zone, JournalWriter* journal = nullptr) {
    // Gives "no failure" when nothing is thrown, so success and failure can both be checked by one
    // text comparison.
    return FailureOf<common::Exception>([&] { write(path, packed, zone, journal); });
  }
  static std::u16string timeStampFailure(int error) {
    return u"ファイルのタイムスタンプの変更に失敗しました。\n" + common::SystemErrorText(error);
  }
  TempTree tree;
  testing::RefusingFileSystem files;
};

TEST_F(WriteFileTimeStampTest, TurnsLocalTimeIntoUtcWithTheOffsetInForceNow) {
  const std::string file = tree.Write("a.eml", "x");
  TempTree::SetTimes(file, 1000, 2000);
  struct Case {
    const char* what;
    platform::TimeZoneInformation zone;
    int64_t expected;
  };
  // The offsets are minutes to add to local time to get UTC. With daylight time in force 300 - 60
  // = 240 minutes, so 1300184430 becomes 1300198830; in standard time the full 300 minutes are
  // added.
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
  // A packed 0 is no date, yet the missing file is what gets reported, because the open comes
  // before the date is judged.
  EXPECT_EQ(failureOf(tree.Path("missing.eml"), 0, zone), timeStampFailure(ENOENT));
  EXPECT_EQ(failureOf(file, 0, zone), timeStampFailure(platform::kErrorInvalidArgument));
  // The lowest five bits hold the halved seconds: 15 | 31 is 31, which stands for 62 seconds.
  EXPECT_EQ(failureOf(file, kPacked | 31u, zone), timeStampFailure(platform::kErrorInvalidArgument));  // second 62
  EXPECT_EQ(TempTree::ModificationTime(file), 2000);
  EXPECT_EQ(TempTree::ReadAll(file), "x");
}

TEST_F(WriteFileTimeStampTest, ZoneThatCannotBeReadLeavesAsAnException) {
  const std::string file = tree.Write("a.eml", "x");
  TempTree::SetTimes(file, 1000, 2000);
  // The zone is read after the open but before the time is set, so this failure finds the file
  // already open. OpenForStamp then closes it and passes the exception on unchanged, and the old
  // time stays.
  const platform::FixedTimeZone broken({platform::TimeZoneStatus::Invalid, 0, 0, 0});
  EXPECT_THROW(write(file, kPacked, broken), common::EQmFailedToRetreiveTimeZoneInfo);
  EXPECT_EQ(TempTree::ModificationTime(file), 2000);
}

// A journal's record is made from the file opened: a file that cannot be opened says so first,
// whatever else is wrong with its stamp, and gets no record.
TEST_F(WriteFileTimeStampTest, WithAJournalTheOpenStillComesFirst) {
  const std::string file = tree.Write("a.eml", "x");
  TempTree::SetTimes(file, 1000, 2000);
  const std::string locked = tree.Write("locked.eml", "x");
  files.RefuseWriting.insert(locked);
  tree.Write("folder.eml/b.eml", "x");
  const platform::FixedTimeZone fine = platform::FixedTimeZone::AtOffset(0);
  const platform::FixedTimeZone broken({platform::TimeZoneStatus::Invalid, 0, 0, 0});
  const platform::FixedClock clock({1714558830, 0});
  JournalSettings settings;
  settings.Folder = tree.Path("state");
  settings.Program = "quillmark-cli";
  settings.Clock = &clock;
  // The journal works through the real file system, so the refusal set on the fixture's files
  // touches only the stamp's open, not the journal.
  JournalWriter journal(settings, {}, "", platform::SystemFileSystem());
  struct Case {
    const char* what;
    std::string path;
    const platform::TimeZone& zone;
  };
  const Case cases[] = {
      {"missing", tree.Path("missing.eml"), fine},
      {"missing, zone unreadable", tree.Path("missing.eml"), broken},
      {"a folder, zone unreadable", tree.Path("folder.eml"), broken},
      {"refused, zone unreadable", locked, broken},
      {"zone unreadable", file, broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The run without a journal sets the expected text. As every case fails before the time is
    // set, the second run meets the same file, and a different text can only come from the journal
    // being there.
    const std::u16string without = failureOf(c.path, kPacked, c.zone);
    EXPECT_NE(without, u"no failure");
    EXPECT_EQ(failureOf(c.path, kPacked, c.zone, &journal), without);
  }
  EXPECT_EQ(journal.RecordCount(), 0);
  EXPECT_EQ(TempTree::ModificationTime(file), 2000);
}

// What ReadFileDate gives for a file, as text: the packed value, or the failure's message.
std::u16string outcomeOf(const std::function<FileDate()>& read) {
  FileDate packed = 0;
  const std::u16string failure = FailureOf<common::Exception>([&] { packed = read(); });
  // Folding value and failure into one text lets a single comparison catch a value on one side and
  // a failure on the other.
  if (failure != u"no failure") return failure;
  return u"packed " + TextFromUtf8(std::to_string(packed));
}

// ReadFileDate as a plain model: the loaded list's Date value (or the Received date) converted
// by ConvertMailDate (or strictly), whatever the load read.
FileDate modelReadFileDate(const std::u16string& fileName, const platform::Services& services,
                           const StampOptions& options) {
  message::TQmMessage message(services);
  message.LoadFromFile(fileName, true);
  std::u16string value = message.Headers().ValueOf(u"Date");
  if (value.empty() && options.FallbackReceived) {
    value = message.Headers().ValueOf(u"Received");
    const size_t semicolon = value.rfind(u';');
    // Without the npos check, npos + 1 would wrap to 0 and the whole header would be taken as the
    // date.
    value = semicolon == std::u16string::npos ? u"" : common::Trim(value.substr(semicolon + 1));
  }
  // The text is what ENoDate gives with an empty value filled in. Only messages are compared, so
  // the base class is enough here.
  if (value.empty()) throw common::EConvertError(u"''は日付または時刻ではありません。");
  return ToFileDate(options.Strict
                        ? maildate::ConvertStrictMailDate(value, services.Zone)
                        : maildate::ConvertMailDate(value, services.Zone, services.Locale));
}

// The load reads the Date too; whatever ReadFileDate takes from that reading must be the moment
// the conversion of the Date value gives, for every header block, zone and option.
TEST(ReadFileDateTest, GivesWhatConvertingTheDateValueGives) {
  // ReadFileDate takes the load's date only when it is above 1.0 and the header value is neither
  // empty nor "0". The blocks lie on both sides of each condition: dates around 1.0, values only
  // the locale reads, empty and "0" values. Repeated Date headers check that the load and the
  // header lookup settle on the same one, and folded or padded values that both see the same text.
  const char* const blocks[] = {
      "Date: Wed, 12 Jan 2011 10:20:31 +0900",
      "Date: 12 Jan 2011 10:20 EST",  // the zone table's EST is +1100
      "Date: Wed, 12 Jan 2011 10:20:31 JST",
      "Date: Wed, 12 Jan 2011 10:20:31 +09:00",
      "Date: Wed, 12 Jan 2011 10:20:31 PM -0500",
      "Date: Wed, 12 Jan 2011 10.20.31 +0100 (C.E.T.)",
      "Date: 1/12/2011 10:20:31 AM",  // only the locale reads these two
      "Date: 2011-01-12",
      "Date: 0",
      "Date:",
      "Date: no date at all",
      "Date: Sat, 30 Dec 1899 23:00:00 +0000",  // below 1.0 in UTC, above it at UTC+9
      "Date: Sun, 31 Dec 1899 00:00:00 +0000",  // exactly 1.0 in UTC
      "Date: Mon, 1 Jan 1900 00:00:00 +0000",
      "Date: Fri, 31 Dec 9999 23:59:59 -1200",
      "Date: nonsense\r\nDate: Wed, 12 Jan 2011 10:20:31 +0900",
      "Date: Wed, 12 Jan 2011 10:20:31 +0900\r\nDate: Thu, 13 Jan 2011 11:00:00 +0000",
      "Date: 0\r\nDate: Wed, 12 Jan 2011 10:20:31 +0900",
      "Date:\r\nDate: Wed, 12 Jan 2011 10:20:31 +0900",
      "Date: Wed, 12 Jan 2011\r\n 10:20:31\r\n\t+0900",
      "Subject: x\r\ndate:   Wed, 12 Jan 2011 10:20:31 +0900  ",
      "Received: from a; Wed, 12 Jan 2011 10:20:31 +0900",
      "Received: from a; 1/12/2011 10:20:31 AM\r\nDate: ",
  };
  const platform::TimeZoneInformation zones[] = {
      {platform::TimeZoneStatus::Unknown, 0, 0, 0},
      {platform::TimeZoneStatus::Unknown, -540, 0, 0},
      {platform::TimeZoneStatus::Daylight, 300, 0, -60},
  };
  StampOptions strict;
  strict.Strict = true;
  StampOptions received;
  received.FallbackReceived = true;
  // Strict turns the shortcut off, and the fallback matters only for blocks whose Date is missing
  // or empty.
  const StampOptions optionSets[] = {{}, strict, received};
  const auto locale = platform::MakeDateLocale("en_US");
  TempTree tree;
  for (const char* block : blocks) {
    const std::u16string file =
        TextFromUtf8(tree.Write("a.eml", block + std::string("\r\n\r\nbody")));
    for (const platform::TimeZoneInformation& info : zones) {
      for (const StampOptions& options : optionSets) {
        SCOPED_TRACE(::testing::Message()
                     << block << " / bias " << info.Bias << " / strict " << options.Strict
                     << " / received " << options.FallbackReceived);
        // Each side gets its own counter, so the calls can be compared: the shortcut may save a
        // question to the zone but must never add one.
        const CountingZone modelZone(info);
        const CountingZone zone(info);
        const std::u16string expected = outcomeOf([&] {
          return modelReadFileDate(file, {platform::SystemFileSystem(), modelZone, *locale},
                                   options);
        });
        const std::u16string actual = outcomeOf([&] {
          platform::FileIdentity read;
          return ReadFileDate(file, {platform::SystemFileSystem(), zone, *locale}, options, read);
        });
        EXPECT_EQ(actual, expected);
        EXPECT_LE(zone.Calls(), modelZone.Calls());
      }
    }
  }
}

// A Date the load has read as a moment is not read again: the zone is asked once.
TEST(ReadFileDateTest, ZoneIsAskedOnceForADateTheLoadRead) {
  TempTree tree;
  const std::u16string file =
      TextFromUtf8(tree.Write("a.eml", "Date: Wed, 12 Jan 2011 10:20:31 +0900\r\n\r\n"));
  const auto locale = platform::MakeDateLocale("en_US");
  // The counting zone is passed directly, not wrapped in a ZoneAskedOnce, so a second conversion
  // would show as a second call instead of being answered from the kept value.
  const CountingZone zone({platform::TimeZoneStatus::Unknown, -540, 0, 0});
  platform::FileIdentity read;
  ReadFileDate(file, {platform::SystemFileSystem(), zone, *locale}, {}, read);
  EXPECT_EQ(zone.Calls(), 1);
}

// The stamp's open must find the file whose Date was read. A file read ahead of its turn is
// stamped only when that is shown, and is otherwise left to be read again; one read at its turn
// is refused when it is shown to be another file. The record is made from the file opened.
TEST(OpenForStampTest, StampsOnlyTheFileWhoseDateWasRead) {
  enum class Then { Kept, RenamedOver, Folder };
  enum class Outcome { Stamped, ReadAgain, Replaced };
  struct Case {
    const char* what;
    Then then;
    bool readAhead;
    bool identityKnown;  // whether the read could tell the identity
    Outcome expected;
  };
  // An unknown identity is treated in opposite ways. Ahead of its turn the file must be proved the
  // same, so an unknown one gives ReadAgain; at its turn it must be proved different to be
  // refused, so an unknown one is stamped.
  const Case cases[] = {
      {"read ahead, the same file", Then::Kept, true, true, Outcome::Stamped},
      {"read ahead, another file renamed over it", Then::RenamedOver, true, true,
       Outcome::ReadAgain},
      {"read ahead, a folder in its place", Then::Folder, true, true, Outcome::ReadAgain},
      {"read ahead, identity unknown", Then::Kept, true, false, Outcome::ReadAgain},
      {"read at its turn, another file renamed over it", Then::RenamedOver, false, true,
       Outcome::Replaced},
      {"read at its turn, identity unknown", Then::Kept, false, false, Outcome::Stamped},
  };
  const platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(0);
  const auto locale = platform::MakeDateLocale("en_US");
  const platform::Services services{platform::SystemFileSystem(), zone, *locale};
  const platform::FixedClock clock({1714558830, 0});
  // The odd fractions of a second show that the record keeps the earlier time in full, and the two
  // values tell which file is at the path.
  constexpr platform::FileTime kRead = {1000, 123456700};
  constexpr platform::FileTime kOther = {3000, 700};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    const std::string file = tree.Write("a.eml", "Date: Tue, 15 Mar 2011 10:20:30 +0000\r\n\r\n");
    ASSERT_TRUE(testing::SetModifiedTime(file, kRead));
    platform::FileIdentity read;
    const FileDate packed = ReadFileDate(TextFromUtf8(file), services, {}, read);
    ASSERT_TRUE(read.Known());
    // A default identity is the unknown one, as a system that cannot tell it would give.
    if (!c.identityKnown) read = {};
    std::error_code error;
    if (c.then == Then::RenamedOver) {
      const std::string other = tree.Write("b.eml", "Date: Sat, 1 Feb 2020 00:00:00 +0000\r\n\r\n");
      ASSERT_TRUE(testing::SetModifiedTime(other, kOther));
      // The rename puts another file under the same path, so the open succeeds and only the
      // identity tells the two apart.
      std::filesystem::rename(other, file, error);
    } else if (c.then == Then::Folder) {
      std::filesystem::remove(file, error);
      std::filesystem::create_directory(file, error);
    }
    ASSERT_FALSE(error) << error.message();
    JournalSettings settings;
    settings.Folder = tree.Path("state");
    settings.Program = "quillmark-cli";
    settings.Clock = &clock;
    JournalWriter journal(settings, {}, "", platform::SystemFileSystem());
    StampOptions options;
    options.Journal = &journal;
    OpenedStamp opened;
    StampOpen open = StampOpen::Opened;
    const std::u16string failure = FailureOf<common::Exception>([&] {
      open = OpenForStamp(TextFromUtf8(file), packed, read, c.readAhead, services, options, opened);
    });
    const platform::FileTime there = c.then == Then::RenamedOver ? kOther : kRead;
    switch (c.expected) {
      case Outcome::Stamped: {
        ASSERT_EQ(failure, u"no failure");
        ASSERT_EQ(open, StampOpen::Opened);
        ASSERT_TRUE(opened.Record);
        EXPECT_EQ(opened.Record->Before, kRead);
        EXPECT_EQ(opened.Record->After, (platform::FileTime{kLocalAsUtc, 0}));
        EXPECT_TRUE(opened.Record->Identity.Known());
        if (c.identityKnown) EXPECT_EQ(opened.Record->Identity, read);
        // OpenForStamp makes the record but neither writes it nor sets the time. That gap is where
        // a caller must write the record, so the old time has to be intact here.
        EXPECT_EQ(testing::ModifiedTime(file), kRead) << "changed before its record was written";
        FinishStamp(opened);
        // The zone is at offset 0 and 30 seconds is even, so packing loses nothing and the stamp
        // equals the Date.
        EXPECT_EQ(testing::ModifiedTime(file), (platform::FileTime{kLocalAsUtc, 0}));
        break;
      }
      case Outcome::ReadAgain:
        EXPECT_EQ(failure, u"no failure");
        EXPECT_EQ(open, StampOpen::ReadAgain);
        // The file must have been let go as well, since the caller may go on to open it again.
        EXPECT_FALSE(opened.File);
        EXPECT_FALSE(opened.Record);
        break;
      case Outcome::Replaced:
        EXPECT_EQ(failure, u"ファイルが読み込まれた後で別のファイルに置き換えられたため、タイムスタン"
                           u"プを変更しませんでした。");
        EXPECT_FALSE(opened.File);
        break;
    }
    // A refused file keeps the time it had, which after a rename is that of the newcomer. The
    // stamped case is checked above, and the new folder has a time the test did not set.
    if (c.expected != Outcome::Stamped && c.then != Then::Folder)
      EXPECT_EQ(testing::ModifiedTime(file), there);
  }
}

TEST(WarningBoxTextTest, SevenLinesEachEndingWithCrLf) {
  // The lines are counted by CR LF: message, blank, heading, name, blank, heading, detail. The
  // bare line feed inside the detail stays as it is and does not add to the seven.
  EXPECT_EQ(WarningBoxText(u"m/a.eml", common::UserText::Plain(u"first\nsecond")).Source(),
            u"エラーが発生しました。\r\n\r\n[ファイル名]\r\nm/"
            u"a.eml\r\n\r\n[エラーの詳細]\r\nfirst\nsecond\r\n");
}

}  // namespace
}  // namespace quillmark::batch
