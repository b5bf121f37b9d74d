#include "batch/own_stamps.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "batch/stamp_file.h"
#include "common/text_convert.h"
#include "platform/date_locale.h"
#include "platform/time_zone.h"
#include "tests/support/file_times.h"
#include "tests/support/refusing_file_system.h"
#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

using common::TextFromUtf8;
using testing::TempTree;

// The real files, with the status of chosen paths changed while ShowViews: the loads then see a
// time (and an identity, and a kind) other than the one a later look finds.
class LoadViewFileSystem : public testing::RefusingFileSystem {
 public:
  struct View {
    platform::FileKind Kind = platform::FileKind::Regular;
    std::optional<platform::FileTime> Time;
    uint64_t Device = 0;
    uint64_t Inode = 0;
  };
  std::map<std::string, View> Views;
  bool ShowViews = true;

  platform::FileStatus Status(const std::string& path, bool followLinks) const override {
    platform::FileStatus status = RefusingFileSystem::Status(path, followLinks);
    if (const auto view = Views.find(path); ShowViews && view != Views.end()) {
      status.Kind = view->second.Kind;
      status.LastWriteTime = view->second.Time;
      status.Device = view->second.Device;
      status.Inode = view->second.Inode;
    }
    return status;
  }
};

constexpr platform::FileTime kLoadTime = {1000, 500};  // what a load is shown
constexpr platform::FileTime kRealTime = {2000, 700};  // what the file really has

// Which time a file's journal record carries after the run has or has not stamped files between
// the file's load and its stamp: the load's where it still holds, otherwise the one read again by
// path.
TEST(OwnStampsTest, RecordCarriesTheLoadsTimeUnlessTheRunMayHaveStampedTheFileSince) {
  enum class Between { Nothing, OtherFile, SameFile, FileOfUnknownIdentity };
  enum class Carries { Load, Now };
  struct Case {
    const char* what;
    LoadViewFileSystem::View view;  // of the file whose record is looked at
    Between stamped;
    Carries expected;
  };
  const LoadViewFileSystem::View seen = {platform::FileKind::Regular, kLoadTime, 7, 100};
  const LoadViewFileSystem::View unknown = {platform::FileKind::Regular, kLoadTime, 0, 0};
  const Case cases[] = {
      {"nothing stamped since the load", seen, Between::Nothing, Carries::Load},
      {"another file stamped since", seen, Between::OtherFile, Carries::Load},
      {"the same file stamped since", seen, Between::SameFile, Carries::Now},
      {"a file of unknown identity stamped since", seen, Between::FileOfUnknownIdentity,
       Carries::Now},
      {"identity unknown, nothing stamped since", unknown, Between::Nothing, Carries::Load},
      {"identity unknown, another file stamped since", unknown, Between::OtherFile,
       Carries::Now},
      {"the load was not told the time", {platform::FileKind::Regular, std::nullopt, 7, 100},
       Between::Nothing, Carries::Now},
      {"the load could not read the status", {platform::FileKind::Unreadable, kLoadTime, 7, 100},
       Between::Nothing, Carries::Now},
  };
  const platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(0);
  const auto locale = platform::MakeDateLocale("en_US");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    const std::string message = "Date: Tue, 15 Mar 2011 10:20:30 +0000\r\n\r\nbody\r\n";
    const std::string file = tree.Write("a.eml", message);
    const std::string other = tree.Write("b.eml", message);
    ASSERT_TRUE(testing::SetModifiedTime(file, kRealTime));
    LoadViewFileSystem files;
    files.Views[file] = c.view;
    files.Views[other] = {platform::FileKind::Regular, kLoadTime,
                          c.stamped == Between::FileOfUnknownIdentity ? 0u : 7u,
                          c.stamped == Between::FileOfUnknownIdentity ? 0u : 101u};
    const platform::Services services{files, zone, *locale};
    OwnStamps stamps;
    StampOptions options;
    options.Stamps = &stamps;

    TimeAtLoad load;
    const FileDate packed = ReadFileDate(TextFromUtf8(file), services, options, load);
    // A stamp made by the run between that load and the file's own stamp, loaded after it.
    const auto stampBetween = [&](const std::string& path) {
      TimeAtLoad itsLoad;
      const FileDate itsDate = ReadFileDate(TextFromUtf8(path), services, options, itsLoad);
      WriteFileDate(TextFromUtf8(path), itsDate, itsLoad, services, options);
    };
    if (c.stamped == Between::SameFile) stampBetween(file);
    if (c.stamped == Between::OtherFile || c.stamped == Between::FileOfUnknownIdentity)
      stampBetween(other);
    const platform::FileTime now = testing::ModifiedTime(file);

    files.ShowViews = false;
    const std::optional<JournalRecord> record =
        RecordBeforeStamp(TextFromUtf8(file), packed, load, services, stamps);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Before, c.expected == Carries::Load ? kLoadTime : now)
        << record->Before.Seconds << "." << record->Before.Nanoseconds;
  }
}

}  // namespace
}  // namespace quillmark::batch
