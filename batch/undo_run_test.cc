/*
 * Runs UndoJournal and LatestJournal on real files in a temporary tree and checks the times left
 * on disk, the counts and what the front end was told. The usual path is to write files, set their
 * times, get a journal from a finished or a cut-off run, change the files as the case needs, and
 * undo the journal with a recording front end. A journal is read only once its writer has finished
 * or is gone. Fixed clocks give the runs their order.
 */
#include "batch/undo_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/message_catalog.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "tests/support/file_times.h"
#include "tests/support/mo_file.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/system_errors.h"
#include "tests/support/temp_tree.h"

namespace quillmark::batch {
namespace {

using platform::FileTime;

FileTime modified(const std::string& path) { return testing::ModifiedTime(path); }
// ASSERT_TRUE needs a function that returns void, and its failure ends only this helper: the
// calling test goes on, with the failure recorded.
void setModified(const std::string& path, FileTime time) {
  ASSERT_TRUE(testing::SetModifiedTime(path, time)) << path;
}
// A time the file system keeps as it is (to the nanosecond on Linux, to 100 ns on Windows).
FileTime kept(FileTime time) { return testing::AtFileTimeStep(time); }

// Holds what the tests share: the tree, the journal settings, the clocks and the services.
// Journals go to the tree's state folder, away from the files being stamped. A test that needs a
// later run points settings.Clock at laterClock before it makes the next writer.
class UndoRunTest : public ::testing::Test {
 protected:
  // With a fixed zone, the local times worked out for restored files do not depend on the machine
  // the test runs on.
  UndoRunTest() : zone(platform::FixedTimeZone::AtOffset(9 * 60)) {
    settings.Folder = tree.Path("state");
    settings.Program = "quillmark-cli";
    settings.Clock = &clock;
  }

  // A journal as a run leaves it: each file recorded with its time (and, withIdentity, the
  // file's identity), then given the new one.
  std::string stampWithJournal(const std::vector<std::string>& paths, FileTime after,
                               bool withIdentity = false) {
    JournalWriter writer(settings, {}, "", files);
    for (const std::string& path : paths) {
      int error = 0;
      const platform::FileIdentity identity =
          withIdentity ? files.OpenExistingForWriting(path, false, error)->Identity()
                       : platform::FileIdentity{};
      // The old time has to be read before the new one is set. Otherwise Before would equal After,
      // and the undo would count the file as already back instead of restoring it.
      writer.Record({path, modified(path), after, identity});
      setModified(path, after);
    }
    writer.Finish({static_cast<int>(paths.size()), static_cast<int>(paths.size()), 0, false});
    return writer.Path();
  }

  // The journal of a run killed after what `records` does: no end line. Read once its writer is
  // gone, as an undo reads it (a journal still being written is not shared with readers that
  // keep writers out).
  std::string killedRun(const std::function<void(JournalWriter&)>& records) {
    JournalWriter writer(settings, {}, "", files);
    records(writer);
    // The returned string is built before writer is destroyed, so the caller gets a whole path and
    // a journal that is no longer open here.
    return writer.Path();
  }

  testing::TempTree tree;
  const platform::FileSystem& files = platform::SystemFileSystem();
  platform::FixedTimeZone zone;
  // The handwritten journal in the last test starts half a second after clock and half a second
  // before laterClock. Changing either value can upset the order that test relies on.
  platform::FixedClock clock{{1714558830, 0}};
  platform::FixedClock laterClock{{1714558831, 0}};
  JournalSettings settings;
  // Built from files and zone, so it has to stay declared after them: members are initialised in
  // the order of declaration.
  platform::Services services{files, zone, platform::UserDateLocale()};
};

TEST_F(UndoRunTest, PutsBackEveryTimeToTheNanosecondAndReportsTheRest) {
  const std::string a = tree.Write("m/a.eml", "a"), b = tree.Write("m/b.eml", "b"),
                    touched = tree.Write("m/touched.eml", "t"),
                    deleted = tree.Write("m/deleted.eml", "d");
  // The second time lies 365 days before 1970: its seconds are negative while its nanoseconds
  // still count forward. Both times pass through kept(), so that the exact comparisons below also
  // hold where the file system has coarser steps.
  const FileTime aBefore = kept({1714000000, 123456789}), bBefore = kept({-86400 * 365, 999999999});
  setModified(a, aBefore);
  setModified(b, bBefore);
  setModified(touched, kept({1700000000, 100}));
  setModified(deleted, kept({1700000000, 200}));
  const std::string journalPath = stampWithJournal({a, b, touched, deleted}, {1300152030, 0});
  // Two seconds past the run's time, so the file matches neither Before nor After in its record
  // and restore() leaves it alone.
  setModified(touched, {1300152032, 0});
  ASSERT_EQ(files.RemoveFile(deleted), 0);

  settings.Clock = &laterClock;
  // The third argument names the journal being undone; it is read back as Undoes further down.
  JournalWriter own(settings, {}, journalPath, files);
  testing::RecordingFrontEnd frontEnd;
  const UndoCounts counts = UndoJournal(ReadJournal(journalPath, files, true), &own, false,
                                        frontEnd, services, common::SourceLanguage());

  EXPECT_EQ(modified(a), aBefore);
  EXPECT_EQ(modified(b), bBefore);
  EXPECT_EQ(modified(touched), (FileTime{1300152032, 0}));
  EXPECT_EQ(counts.Files, 4);
  EXPECT_EQ(counts.Restored, 2);
  EXPECT_EQ(counts.LeftAlone, 1);
  EXPECT_EQ(counts.Gone, 1);
  // Newest change first; each problem as a warning and in the report.
  EXPECT_EQ(frontEnd.Stamped,
            (std::vector<std::u16string>{common::TextFromUtf8(b), common::TextFromUtf8(a)}));
  ASSERT_EQ(frontEnd.Failed.size(), 2u);
  EXPECT_EQ(frontEnd.Failed[0].first, common::TextFromUtf8(deleted));
  EXPECT_EQ(frontEnd.Failed[0].second,
            u"The file is gone: " + common::SystemErrorText(testing::kNoSuchFileError));
  EXPECT_EQ(frontEnd.Failed[1].first, common::TextFromUtf8(touched));
  EXPECT_EQ(frontEnd.Failed[1].second,
            u"Its last-write time has changed since the run; it is left as it is.");
  EXPECT_EQ(frontEnd.Warnings.size(), 2u);
  // Two lines open the report, then each error takes five: the file label, the name, the details
  // label, the reason and an empty line. Two errors make 12 lines.
  EXPECT_EQ(frontEnd.Report.size(), 2u + 2 * 5);

  // The undo's own journal holds what it changed, and taking it back stamps the files again.
  own.Finish({4, 2, 2, false});
  const Journal undone = ReadJournal(own.Path(), files, true);
  EXPECT_EQ(undone.Undoes, journalPath);
  ASSERT_EQ(undone.Records.size(), 2u);
  // b comes first because the undo reached it first. Before and After are the run's record turned
  // round, so undoing this journal brings the run's time back.
  EXPECT_EQ(undone.Records[0].Path, b);
  EXPECT_EQ(undone.Records[0].Before, (FileTime{1300152030, 0}));
  EXPECT_EQ(undone.Records[0].After, bBefore);
  testing::RecordingFrontEnd again;
  const UndoCounts redo =
      UndoJournal(undone, nullptr, true, again, services, common::SourceLanguage());
  EXPECT_EQ(redo.Restored, 2);
  EXPECT_EQ(modified(a), (FileTime{1300152030, 0}));
  EXPECT_TRUE(again.Warnings.empty());
}

// Only the file the run changed is put back. A path that names another file now is left alone
// and named, even when that file carries the run's time: one renamed over it (as mail programs
// save), or a link put in its place that leads to a file outside the run.
TEST_F(UndoRunTest, LeavesAloneAPathThatNowNamesAnotherFile) {
  const FileTime before = kept({1600000000, 500}), after{1300152030, 0};
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const std::string& other)> replace;
  };
  // Each case makes the path of mine lead to the file other, whose identity differs from the
  // recorded one.
  std::vector<Case> cases = {
      {"renamed over", [](const std::string& path, const std::string& other) {
         std::filesystem::rename(std::filesystem::u8path(other), std::filesystem::u8path(path));
       }}};
#ifndef _WIN32
  cases.push_back(
      {"a link to a file outside", [](const std::string& path, const std::string& other) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink(other, path);
       }});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From here on kept is a path and hides the kept() helper, so times that need the helper are
    // made outside the loop.
    const std::string mine = tree.Write("m/mine.eml", "mine"), kept = tree.Write("m/kept.eml", "k");
    setModified(mine, before);
    setModified(kept, before);
    // Identities are recorded here. Without them the time alone would decide, and since other
    // carries the run's time, it would wrongly be given the old time of mine. As mine is recorded
    // last, it is met first, and restoring kept shows that the undo goes on after a refusal.
    const std::string journalPath = stampWithJournal({kept, mine}, after, true);
    const std::string other = tree.Write("outside/other.eml", "another message");
    setModified(other, after);  // carries the run's time, as a file stamped since may
    c.replace(mine, other);

    testing::RecordingFrontEnd frontEnd;
    const UndoCounts counts = UndoJournal(ReadJournal(journalPath, files, true), nullptr, true,
                                          frontEnd, services, common::SourceLanguage());
    EXPECT_EQ(counts.Restored, 1);
    EXPECT_EQ(counts.LeftAlone, 1);
    EXPECT_EQ(modified(kept), before);
    // Read through the path, this is the time of the other file, which the undo must not have
    // touched.
    EXPECT_EQ(modified(mine), after);
    ASSERT_EQ(frontEnd.Failed.size(), 1u);
    EXPECT_EQ(frontEnd.Failed[0].first, common::TextFromUtf8(mine));
    EXPECT_EQ(frontEnd.Failed[0].second,
              u"It is not the file the run changed (it was replaced since, or is a link to "
              u"another); it is left as it is.");
    // Clears both folders so that the next case starts with new files, not with a renamed or
    // linked one.
    std::filesystem::remove_all(std::filesystem::u8path(tree.Path("m")));
    std::filesystem::remove_all(std::filesystem::u8path(tree.Path("outside")));
  }
}

// A time the file system cannot hold (here the year 3000 on ext4) is not put back: the file
// keeps the run's time, and the undo says why.
TEST_F(UndoRunTest, ATimeTheFileSystemCannotHoldIsAFailure) {
  const FileTime beyond{32503680000, 0}, after{1300152030, 0};
  const std::string probe = tree.Write("probe", "p");
  // Setting such a time may fail outright, or seem to work while another time is stored, so the
  // probe reads it back. Only a file system that really holds the time skips the test.
  if (testing::SetModifiedTime(probe, beyond) && modified(probe) == beyond)
    GTEST_SKIP() << "this file system holds the time";
  const std::string a = tree.Write("a.eml", "a");
  setModified(a, after);
  JournalWriter writer(settings, {}, "", files);
  // Written by hand, since no file here could have had this time. The file carries After, so
  // restore() gets as far as trying to set it.
  writer.Record({a, beyond, after, {}});
  writer.Finish({1, 1, 0, false});
  testing::RecordingFrontEnd frontEnd;
  const UndoCounts counts = UndoJournal(ReadJournal(writer.Path(), files, true), nullptr, true,
                                        frontEnd, services, common::SourceLanguage());
  EXPECT_EQ(counts.Restored, 0);
  EXPECT_EQ(counts.Failed, 1);
  // Where the file system stored some other time without an error, restore() has set the run's
  // time again; where setting failed, the time never changed.
  EXPECT_EQ(modified(a), after);
  ASSERT_EQ(frontEnd.Failed.size(), 1u);
  // Which message appears depends on the file system: the first when it quietly keeps another
  // time, the second when it refuses the call.
  EXPECT_TRUE(frontEnd.Failed[0].second.starts_with(u"The file system cannot hold the time") ||
              frontEnd.Failed[0].second.starts_with(u"The time cannot be put back"))
      << common::TextToUtf8(frontEnd.Failed[0].second);
}

TEST_F(UndoRunTest, AFileStampedTwiceGetsTheTimeItHadBeforeBoth) {
  const std::string a = tree.Write("a.eml", "a");
  // 500 ns is a whole number of 100 ns steps, so this time can be compared exactly without kept().
  setModified(a, {1000, 500});
  const std::string journalPath = killedRun([&](JournalWriter& writer) {
    writer.Record({a, {1000, 500}, {2000, 0}, {}});
    setModified(a, {2000, 0});
    // Before and After are both 2000 here. Newest first, this record finds 2000 and counts as
    // already back; the first record then finds its After of 2000 and puts back 1000 s and 500 ns.
    // Oldest first, this record would meet the restored time and be reported as left alone.
    writer.Record({a, {2000, 0}, {2000, 0}, {}});
  });
  testing::RecordingFrontEnd frontEnd;
  const UndoCounts counts = UndoJournal(ReadJournal(journalPath, files, true), nullptr, false,
                                        frontEnd, services, common::SourceLanguage());
  EXPECT_EQ(modified(a), (FileTime{1000, 500}));
  EXPECT_EQ(counts.AlreadyBack, 1);  // the second stamp changed nothing
  EXPECT_EQ(counts.Restored, 1);
  EXPECT_TRUE(frontEnd.Failed.empty());
}

TEST_F(UndoRunTest, AFileTheRunDidNotGetToChangeIsNoProblem) {
  const std::string a = tree.Write("a.eml", "a");
  setModified(a, {1000, 500});
  const std::string journalPath = killedRun([&](JournalWriter& writer) {
    writer.Record({a, {1000, 500}, {2000, 0}, {}});  // killed before the change
  });
  testing::RecordingFrontEnd frontEnd;
  const UndoCounts counts = UndoJournal(ReadJournal(journalPath, files, true), nullptr, false,
                                        frontEnd, services, common::SourceLanguage());
  // The file still has its Before time, which restore() sees from the status, so it returns
  // without opening the file and no error entry is made.
  EXPECT_EQ(counts.AlreadyBack, 1);
  EXPECT_EQ(counts.Restored, 0);
  EXPECT_TRUE(frontEnd.Failed.empty());
  EXPECT_EQ(modified(a), (FileTime{1000, 500}));
}

TEST_F(UndoRunTest, StopsBeforeTheNextFileWhenCancelled) {
  const std::string a = tree.Write("a.eml", "a"), b = tree.Write("b.eml", "b");
  setModified(a, {1000, 0});
  setModified(b, {1000, 0});
  const std::string journalPath = stampWithJournal({a, b}, {2000, 0});
  // The front end reports a cancellation the second time it is asked. The undo asks once before
  // each file, so b, the newer record, is put back and a keeps the run's time.
  testing::RecordingFrontEnd frontEnd(2);
  const UndoCounts counts = UndoJournal(ReadJournal(journalPath, files, true), nullptr, false,
                                        frontEnd, services, common::SourceLanguage());
  EXPECT_TRUE(counts.Cancelled);
  EXPECT_EQ(counts.Restored, 1);
  EXPECT_EQ(modified(b), (FileTime{1000, 0}));
  EXPECT_EQ(modified(a), (FileTime{2000, 0}));
}

TEST_F(UndoRunTest, SpeaksTheLanguageOfItsCatalog) {
  // Only the status, the headings and the labels are translated. The catalog has no entry for the
  // reason, so "The file is gone" is expected in its source wording.
  const common::MessageCatalog english = common::MessageCatalog::FromMo(quillmark::testing::MoFile({
      {"ファイルの日付を元に戻します。", "Putting back the dates."},
      {"エラーが発生しました。", "An error occurred."},
      {"エラーが発生したファイルがあります。", "Some files failed."},
      {"[ファイル名]", "[File]"},
      {"[エラーの詳細]", "[Details]"},
  }));
  const std::string gone = tree.Write("gone.eml", "g");
  const std::string journalPath = stampWithJournal({gone}, {2000, 0});
  ASSERT_EQ(files.RemoveFile(gone), 0);
  testing::RecordingFrontEnd frontEnd;
  UndoJournal(ReadJournal(journalPath, files, true), nullptr, false, frontEnd, services, english);
  const std::u16string goneText =
      u"The file is gone: " + common::SystemErrorText(testing::kNoSuchFileError);

  // The status text is set before the progress and before the first file, so it is the first
  // event.
  EXPECT_EQ(frontEnd.Events.front(), "status Putting back the dates.");
  const std::u16string name = common::TextFromUtf8(gone);
  EXPECT_EQ(frontEnd.Warnings,
            std::vector<std::u16string>{u"An error occurred.\r\n\r\n[File]\r\n" + name +
                                        u"\r\n\r\n[Details]\r\n" + goneText + u"\r\n"});
  // One error gives 2 + 5 lines. The size is asserted first because the next check steps past the
  // first line, which it does not compare.
  ASSERT_EQ(frontEnd.Report.size(), 2u + 5);
  EXPECT_EQ(std::vector<std::u16string>(frontEnd.Report.begin() + 1, frontEnd.Report.end()),
            (std::vector<std::u16string>{u"Some files failed.", u"[File]", name, u"[Details]",
                                         goneText, u""}));
}

TEST_F(UndoRunTest, LatestJournalIsTheNewestThatChangedSomething) {
  EXPECT_EQ(LatestJournal(settings.Folder, files), "");
  const std::string a = tree.Write("a.eml", "a");
  const std::string first = stampWithJournal({a}, {2000, 0});
  // A newer run killed before it recorded anything.
  tree.Write("state/run-20240501T102030.500000000Z.journal",
             "quillmark-journal 1\nprogram quillmark-cli\nstarted 1714558830.500000000\n");
  // The cut-off journal is newer by half a second but has no records, so the search passes over it
  // to the one before.
  EXPECT_EQ(LatestJournal(settings.Folder, files), first);
  settings.Clock = &laterClock;
  // This run has no end line either, but it recorded a change, and that is what LatestJournal goes
  // by.
  const std::string newest = killedRun([&](JournalWriter& writer) {
    writer.Record({a, {2000, 0}, {3000, 0}, {}});
  });
  EXPECT_EQ(LatestJournal(settings.Folder, files), newest);
}

}  // namespace
}  // namespace quillmark::batch
