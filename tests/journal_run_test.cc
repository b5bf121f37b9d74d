// Runs that keep an undo journal, on real temporary trees: the journal holds every change before
// it is made, also when the run is killed at any moment or its journal cannot be written, and
// taking the run back gives every file the time it had, to the nanosecond. Also the run's other
// safety options: the strict Date reading and the Received fallback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>

#include "batch/run_batch.h"
#include "batch/undo_run.h"
#include "common/text_convert.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_times.h"
#include "tests/support/full_file_system.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/refusing_file_system.h"
#include "tests/support/temp_tree.h"

namespace quillmark {
namespace {

using common::TextFromUtf8;
using platform::FileTime;
using testing::RecordingFrontEnd;
using testing::TempTree;

FileTime modified(const std::string& path) { return testing::ModifiedTime(path); }
void setModified(const std::string& path, FileTime time) {
  ASSERT_TRUE(testing::SetModifiedTime(path, time)) << path;
}

std::string message(const std::string& headers) { return headers + "\r\n\r\nbody\r\n"; }

class JournalRunTest : public ::testing::Test {
 protected:
  JournalRunTest() {
    journal.Folder = tree.Path("state/quillmark");
    journal.Program = "quillmark-cli";
    journal.Clock = &clock;
  }

  // count messages in mail/ (a few in a subfolder, one that fails), each with a time of its own
  // to the nanosecond; returns every file's time.
  std::map<std::string, FileTime> makeTree(int count) {
    std::map<std::string, FileTime> times;
    for (int i = 0; i < count; ++i) {
      const std::string name = (i % 5 == 0 ? "mail/sub/" : "mail/") + std::to_string(i) +
                               (i == 3 ? " \\ odd\nname.eml" : ".eml");
      const std::string date =
          i == 7 ? "no date at all"
                 : "Tue, " + std::to_string(1 + i % 28) + " Mar 2011 10:20:31 +0900";
      const std::string path = tree.Write(name, message("Date: " + date));
      const FileTime time{1600000000 + i * 1000, 100000000 + i * 7};
      setModified(path, time);
      times[path] = time;
    }
    return times;
  }

  std::map<std::string, FileTime> timesNow(const std::map<std::string, FileTime>& of) const {
    std::map<std::string, FileTime> now;
    for (const auto& [path, time] : of) now[path] = modified(path);
    return now;
  }

  void run(const batch::RunSettings& settings, const platform::FileSystem& files,
           const std::vector<std::string>& paths = {}) {
    std::deque<std::u16string> targets;
    for (const std::string& p : paths.empty() ? std::vector<std::string>{tree.Path("mail")} : paths)
      targets.push_back(TextFromUtf8(p));
    batch::RunBatch(targets, settings, frontEnd, {files, zone, *locale});
  }

  batch::RunSettings journaled() {
    batch::RunSettings settings;
    settings.IgnoreErrors = true;
    settings.Journal = journal;
    return settings;
  }

  batch::UndoCounts undoLatest(bool withJournal = true) {
    const std::string latest = batch::LatestJournal(journal.Folder, files);
    EXPECT_NE(latest, "");
    const batch::Journal read = batch::ReadJournal(latest, files, true);
    std::unique_ptr<batch::JournalWriter> own;
    if (withJournal)
      own = std::make_unique<batch::JournalWriter>(journal, std::vector<std::u16string>{}, latest,
                                                   files);
    RecordingFrontEnd undoFrontEnd;
    const batch::UndoCounts counts = batch::UndoJournal(
        read, own.get(), true, undoFrontEnd, {files, zone, *locale}, common::SourceLanguage());
    if (own) own->Finish({counts.Files, counts.Restored, counts.LeftAlone + counts.Gone, false});
    undoFailures = undoFrontEnd.Failed;
    return counts;
  }

  // Runs runAndDie in a child process and kill with its process id; returns how many files had
  // been changed by then.
  int killRun(const std::map<std::string, FileTime>& before, const std::function<void()>& runAndDie,
              const std::function<void(pid_t)>& kill) {
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        runAndDie();
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    kill(child);
    int status = 0;
    ::waitpid(child, &status, 0);
    int changed = 0;
    for (const auto& [path, time] : timesNow(before)) changed += time != before.at(path);
    return changed;
  }

  TempTree tree;
  const platform::FileSystem& files = platform::SystemFileSystem();
  platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  std::unique_ptr<platform::DateLocale> locale = platform::MakeDateLocale("en_US");
  platform::FixedClock clock{{1714558830, 0}};
  platform::FixedClock laterClock{{1714558900, 0}};
  batch::JournalSettings journal;
  RecordingFrontEnd frontEnd;
  std::vector<std::pair<std::u16string, std::u16string>> undoFailures;
};

TEST_F(JournalRunTest, UndoPutsBackEveryTimeToTheNanosecond) {
  const std::map<std::string, FileTime> before = makeTree(12);
  run(journaled(), files);
  ASSERT_EQ(frontEnd.Stamped.size(), 11u);
  int changed = 0;
  for (const auto& [path, time] : timesNow(before)) changed += time != before.at(path);
  EXPECT_EQ(changed, 11);

  const batch::UndoCounts counts = undoLatest();
  EXPECT_EQ(counts.Restored, 11);
  EXPECT_TRUE(undoFailures.empty());
  EXPECT_EQ(timesNow(before), before);

  // The undo is a run with a journal of its own: taking it back stamps the files again.
  journal.Clock = &laterClock;
  EXPECT_EQ(undoLatest().Restored, 11);
  int stampedAgain = 0;
  for (const auto& [path, time] : timesNow(before))
    stampedAgain += time.Nanoseconds == 0 && time != before.at(path);
  EXPECT_EQ(stampedAgain, 11);
}

// The real files, where no message file is opened for its new time before so many message files
// have been opened for reading (or a minute has passed): with a pool, every file is then loaded
// before the first is stamped, however the threads are scheduled.
class StampsAfterLoads : public testing::RefusingFileSystem {
 public:
  explicit StampsAfterLoads(size_t loads) : FLoads(loads) {}
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override {
    if (isMessage(path)) {
      std::lock_guard<std::mutex> lock(FMutex);
      if (FLoads > 0 && --FLoads == 0) FLoaded.notify_all();
    }
    return RefusingFileSystem::OpenForReading(path, error);
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    if (isMessage(path)) {
      std::unique_lock<std::mutex> lock(FMutex);
      FLoaded.wait_for(lock, std::chrono::minutes(1), [&] { return FLoads == 0; });
    }
    return RefusingFileSystem::OpenExistingForWriting(path, append, error);
  }

 private:
  static bool isMessage(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".eml") == 0;
  }
  mutable std::mutex FMutex;
  mutable std::condition_variable FLoaded;
  mutable size_t FLoads;
};

// A file the run reaches more than once (named twice, by a hard link, in a folder named twice)
// has each record's time before taken after the change before it, however far ahead the files
// are read: the journal is that of the run one file at a time, and undo, newest change first,
// puts back each file's first time.
TEST_F(JournalRunTest, UndoOfAFileReachedSeveralTimesPutsBackItsFirstTime) {
  const std::map<std::string, FileTime> before = makeTree(12);
  const std::string twice = tree.Path("mail/1.eml");
  const std::string hardLink = tree.Path("mail/sub/hard.eml");
  ASSERT_EQ(::link(twice.c_str(), hardLink.c_str()), 0);
  const std::vector<std::string> targets = {
      twice, twice, hardLink, tree.Path("mail"), tree.Path("mail/"), twice};
  struct Shape {
    const char* what;
    bool ignoreErrors;
    batch::ReadAhead ahead;
  };
  const Shape shapes[] = {
      {"one file at a time", false, {}},
      {"read ahead", false, {4, 64, false}},
      {"read ahead, errors ignored", true, {4, 64, false}},
      {"read and stamped ahead", true, {4, 64, true}},
  };
  constexpr size_t kListed = 2 * 13 + 4;       // the folder twice, the file named four times
  std::vector<std::string> sequentialRecords;  // the journal of the run one file at a time
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    for (const auto& [path, time] : before) setModified(path, time);
    batch::RunSettings settings = journaled();
    settings.IgnoreErrors = shape.ignoreErrors;
    settings.Ahead = shape.ahead;
    frontEnd = RecordingFrontEnd();
    // Read ahead, all are loaded before the first is stamped.
    const StampsAfterLoads loadedFirst(shape.ahead.Threads > 0 ? kListed : 0);
    run(settings, loadedFirst, targets);
    ASSERT_EQ(frontEnd.Stamped.size(), kListed - 2);  // 7.eml has no date
    std::vector<std::string> records;
    for (const batch::JournalRecord& record :
         batch::ReadJournal(batch::LatestJournal(journal.Folder, files), files, true).Records)
      records.push_back(record.Path + " " + std::to_string(record.Before.Seconds) + "." +
                        std::to_string(record.Before.Nanoseconds) + " " +
                        std::to_string(record.After.Seconds));
    if (sequentialRecords.empty()) sequentialRecords = records;
    EXPECT_EQ(records, sequentialRecords);
    ASSERT_NE(timesNow(before), before);

    const batch::UndoCounts counts = undoLatest();
    // Each file's first change is put back; every later one finds the time it set, which is
    // also the time it recorded as there before.
    EXPECT_EQ(counts.Restored, 11);
    EXPECT_EQ(counts.AlreadyBack, static_cast<int>(kListed) - 2 - 11);
    EXPECT_EQ(counts.LeftAlone, 0);
    EXPECT_TRUE(undoFailures.empty());
    EXPECT_EQ(timesNow(before), before);
  }
}

TEST_F(JournalRunTest, UndoLeavesATouchedFileAloneAndReportsADeletedOne) {
  const std::map<std::string, FileTime> before = makeTree(6);
  run(journaled(), files);
  const std::string touched = tree.Path("mail/1.eml");
  const std::string deleted = tree.Path("mail/2.eml");
  setModified(touched, {1700000000, 5});
  ASSERT_EQ(::unlink(deleted.c_str()), 0);

  const batch::UndoCounts counts = undoLatest();
  EXPECT_EQ(counts.Restored, 4);
  EXPECT_EQ(counts.LeftAlone, 1);
  EXPECT_EQ(counts.Gone, 1);
  EXPECT_EQ(modified(touched), (FileTime{1700000000, 5}));
  for (const auto& [path, time] : before)
    if (path != touched && path != deleted) {
      EXPECT_EQ(modified(path), time) << path;
    }
  std::sort(undoFailures.begin(), undoFailures.end());
  EXPECT_EQ(undoFailures,
            (std::vector<std::pair<std::u16string, std::u16string>>{
                {TextFromUtf8(touched),
                 u"Its last-write time has changed since the run; it is left as it is."},
                {TextFromUtf8(deleted), u"The file is gone: No such file or directory"}}));
}

// The record is made from the opened file: a file that cannot be opened for its change is not
// changed and has none, and undo puts back every other file.
TEST_F(JournalRunTest, AFileThatCannotBeOpenedHasNoRecordAndKeepsItsTime) {
  const std::map<std::string, FileTime> before = makeTree(6);
  const std::string readOnly = tree.Path("mail/1.eml");
  testing::RefusingFileSystem refusing;
  refusing.RefuseWriting.insert(readOnly);
  run(journaled(), refusing);
  EXPECT_EQ(modified(readOnly), before.at(readOnly));
  const std::string latest = batch::LatestJournal(journal.Folder, files);
  const batch::Journal read = batch::ReadJournal(latest, files, true);
  ASSERT_EQ(read.Records.size(), before.size() - 1);
  for (const batch::JournalRecord& record : read.Records) {
    EXPECT_NE(record.Path, readOnly);
    EXPECT_EQ(record.Before, before.at(record.Path));
  }
  EXPECT_EQ(read.Counts.Failed, 1);

  RecordingFrontEnd undoFrontEnd;
  const batch::UndoCounts counts = batch::UndoJournal(
      read, nullptr, true, undoFrontEnd, {refusing, zone, *locale}, common::SourceLanguage());
  EXPECT_EQ(counts.Restored, static_cast<int>(before.size()) - 1);
  EXPECT_TRUE(undoFrontEnd.Failed.empty());
  EXPECT_EQ(timesNow(before), before);
}

TEST_F(JournalRunTest, AJournalThatCannotBeWrittenStopsTheRunBeforeAnyChange) {
  const std::map<std::string, FileTime> before = makeTree(6);
  testing::FullFileSystem readOnly(files);
  readOnly.CreateError = EROFS;
  EXPECT_NE(testing::FailureOf<batch::EJournalError>([&] {
              run(journaled(), readOnly);
            }).find(u"Read-only file system"),
            std::u16string::npos);
  EXPECT_EQ(timesNow(before), before);

  testing::FullFileSystem full(files);
  full.SpaceLeft = 0;
  EXPECT_NE(testing::FailureOf<batch::EJournalError>([&] {
              run(journaled(), full);
            }).find(u"No space left on device"),
            std::u16string::npos);
  EXPECT_EQ(timesNow(before), before);
  EXPECT_TRUE(batch::JournalFiles(journal.Folder, files).empty());
}

TEST_F(JournalRunTest, ADiskThatFillsUpStopsTheRunBeforeTheFileItCannotRecord) {
  const std::map<std::string, FileTime> before = makeTree(12);
  testing::FullFileSystem full(files);
  // The head and a few records fit; then the disk is full.
  full.SpaceLeft = 700;
  EXPECT_NE(testing::FailureOf<batch::EJournalError>([&] {
              run(journaled(), full);
            }).find(u"Cannot write the undo journal"),
            std::u16string::npos);
  const batch::Journal written =
      batch::ReadJournal(batch::LatestJournal(journal.Folder, files), files, true);
  ASSERT_GT(written.Records.size(), 0u);
  EXPECT_FALSE(written.Ended);
  // Exactly the recorded files were changed.
  std::map<std::string, bool> recorded;
  for (const batch::JournalRecord& record : written.Records) recorded[record.Path] = true;
  for (const auto& [path, time] : timesNow(before))
    EXPECT_EQ(time != before.at(path), recorded.count(path) != 0) << path;
  undoLatest(false);
  EXPECT_EQ(timesNow(before), before);
}

// The real file system with a disk whose write of the journal fails once (EIO), at its n-th
// write; the writes after it go through.
class FailingOnceFileSystem : public testing::FullFileSystem {
 public:
  FailingOnceFileSystem(const platform::FileSystem& inner, int at)
      : FullFileSystem(inner), FLeft(at) {}
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string& path,
                                                    int& error) const override {
    std::unique_ptr<platform::WritableFile> file = FullFileSystem::CreateNew(path, error);
    if (!file) return nullptr;
    return std::make_unique<Failing>(std::move(file), FLeft);
  }

 private:
  class Failing final : public platform::WritableFile {
   public:
    Failing(std::unique_ptr<platform::WritableFile> inner, int& left)
        : FFile(std::move(inner)), FLeft(left) {}
    int GetLastWriteTime(FileTime& time) const override { return FFile->GetLastWriteTime(time); }
    int SetLastWriteTime(int64_t seconds, int32_t nanoseconds) override {
      return FFile->SetLastWriteTime(seconds, nanoseconds);
    }
    int Write(const void* data, size_t count) override {
      return --FLeft == 0 ? EIO : FFile->Write(data, count);
    }
    int Close() override { return FFile->Close(); }
    platform::FileIdentity Identity() const override { return FFile->Identity(); }

   private:
    std::unique_ptr<platform::WritableFile> FFile;
    int& FLeft;
  };
  mutable int FLeft;
};

// The files whose records fail end the run there, also when the pool stamps several files at
// once and their records go in one write: the files after them, already opened, are neither
// recorded nor changed, and the records written come in the list's order.
TEST_F(JournalRunTest, ARecordThatFailsOnceEndsARunStampingOnAPoolAtThatFile) {
  const std::map<std::string, FileTime> before = makeTree(40);
  std::vector<std::string> listOrder;
  run(journaled(), files);
  for (const batch::JournalRecord& record :
       batch::ReadJournal(batch::LatestJournal(journal.Folder, files), files, true).Records)
    listOrder.push_back(record.Path);
  undoLatest(false);
  ASSERT_EQ(timesNow(before), before);

  batch::RunSettings onPool = journaled();
  onPool.Ahead = {8, 16, true};
  for (const batch::RunSettings& settings : {journaled(), onPool}) {
    SCOPED_TRACE(settings.Ahead.Threads == 0 ? "file by file" : "stamped on a pool");
    // The head's write and the first records' write go through; the next write fails.
    const FailingOnceFileSystem failing(files, 3);
    EXPECT_NE(testing::FailureOf<batch::EJournalError>([&] {
                run(settings, failing);
              }).find(TextFromUtf8(std::strerror(EIO))),
              std::u16string::npos);
    const batch::Journal written =
        batch::ReadJournal(batch::LatestJournal(journal.Folder, files), files, true);
    std::vector<std::string> records;
    for (const batch::JournalRecord& record : written.Records) records.push_back(record.Path);
    ASSERT_GE(records.size(), 1u);
    ASSERT_LT(records.size(), listOrder.size());
    if (settings.Ahead.Threads == 0) {
      EXPECT_EQ(records.size(), 1u);
    }
    EXPECT_EQ(records,
              std::vector<std::string>(listOrder.begin(), listOrder.begin() + records.size()));
    for (const auto& [path, time] : timesNow(before))
      EXPECT_EQ(time != before.at(path),
                std::find(records.begin(), records.end(), path) != records.end())
          << path;
    undoLatest(false);
    EXPECT_EQ(timesNow(before), before);
  }
}

TEST_F(JournalRunTest, ADryRunOrARunWithoutChangesLeavesNoJournal) {
  makeTree(3);
  batch::RunSettings dry = journaled();
  dry.DryRun = true;
  run(dry, files);
  EXPECT_TRUE(batch::JournalFiles(journal.Folder, files).empty());
  run(journaled(), files, {tree.Path("mail/7.eml")});  // no such file: nothing to stamp
  EXPECT_TRUE(batch::JournalFiles(journal.Folder, files).empty());
}

// The real file system, with a process that kills itself with SIGKILL right before or right
// after it changes the time of its n-th file.
class KillingFileSystem : public testing::FullFileSystem {
 public:
  KillingFileSystem(const platform::FileSystem& inner, int at, bool afterTheChange)
      : FullFileSystem(inner), FAt(at), FAfter(afterTheChange) {}
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    std::unique_ptr<platform::WritableFile> file =
        FullFileSystem::OpenExistingForWriting(path, append, error);
    if (!file) return nullptr;
    // Only the messages count; the journal folder's lock file is opened for writing too.
    const bool message = path.size() > 4 && path.compare(path.size() - 4, 4, ".eml") == 0;
    return std::make_unique<Killing>(std::move(file), message && ++FOpened == FAt, FAfter);
  }

 private:
  class Killing final : public platform::WritableFile {
   public:
    Killing(std::unique_ptr<platform::WritableFile> inner, bool kill, bool after)
        : FFile(std::move(inner)), FKill(kill), FAfter(after) {}
    int GetLastWriteTime(FileTime& time) const override { return FFile->GetLastWriteTime(time); }
    int SetLastWriteTime(int64_t seconds, int32_t nanoseconds) override {
      if (FKill && !FAfter) ::raise(SIGKILL);
      const int error = FFile->SetLastWriteTime(seconds, nanoseconds);
      if (FKill && FAfter) ::raise(SIGKILL);
      return error;
    }
    int Write(const void* data, size_t count) override { return FFile->Write(data, count); }
    int Close() override { return FFile->Close(); }
    platform::FileIdentity Identity() const override { return FFile->Identity(); }

   private:
    std::unique_ptr<platform::WritableFile> FFile;
    bool FKill, FAfter;
  };
  int FAt;
  bool FAfter;
  mutable int FOpened = 0;
};

TEST_F(JournalRunTest, ARunKilledRightBeforeOrAfterAChangeLeavesAJournalThatUndoesIt) {
  const std::map<std::string, FileTime> before = makeTree(40);
  for (const int at : {1, 2, 17, 39}) {
    for (const bool afterTheChange : {false, true}) {
      SCOPED_TRACE("killed at file " + std::to_string(at) +
                   (afterTheChange ? " after" : " before") + " the change");
      const int changed = killRun(
          before,
          [&] {
            const KillingFileSystem killing(files, at, afterTheChange);
            run(journaled(), killing);
          },
          [](pid_t) {});
      EXPECT_EQ(changed, afterTheChange ? at : at - 1);
      const batch::Journal written =
          batch::ReadJournal(batch::LatestJournal(journal.Folder, files), files, true);
      EXPECT_EQ(written.RecordCount, at) << "the record comes before the change";
      EXPECT_FALSE(written.Ended);
      undoLatest(false);
      EXPECT_EQ(timesNow(before), before);
      for (const std::string& path : batch::JournalFiles(journal.Folder, files))
        files.RemoveFile(path);
    }
  }
}

// Killed at random moments, file by file and stamping on a pool of the programs' shape (the
// pool opens files and reads their times, the run records them in groups, the pool sets them).
TEST_F(JournalRunTest, ARunKilledAtRandomMomentsLeavesAJournalThatUndoesIt) {
  std::mt19937 random(11);
  const std::map<std::string, FileTime> before = makeTree(300);
  batch::RunSettings onPool = journaled();
  onPool.Ahead = batch::kProgramReadAhead;
  onPool.Ahead.Stamps = true;
  for (const batch::RunSettings& settings : {journaled(), onPool}) {
    SCOPED_TRACE(settings.Ahead.Threads == 0 ? "file by file" : "stamped on a pool");
    // How long a whole run takes here, so that the kills fall anywhere in it.
    const auto start = std::chrono::steady_clock::now();
    killRun(
        before, [&] { run(settings, files); }, [](pid_t) {});
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    undoLatest(false);
    ASSERT_EQ(timesNow(before), before);
    for (int round = 0; round < 10; ++round) {
      const auto delay = static_cast<useconds_t>(random() % static_cast<uint64_t>(whole + 1));
      SCOPED_TRACE("killed after " + std::to_string(delay) + " of " + std::to_string(whole) +
                   " µs");
      for (const std::string& path : batch::JournalFiles(journal.Folder, files))
        files.RemoveFile(path);
      const int changed = killRun(
          before, [&] { run(settings, files); },
          [delay](pid_t child) {
            ::usleep(delay);
            ::kill(child, SIGKILL);
          });
      if (batch::LatestJournal(journal.Folder, files).empty()) {
        EXPECT_EQ(changed, 0) << "files changed without a record";
        continue;
      }
      undoLatest(false);
      EXPECT_EQ(timesNow(before), before) << changed << " files had been changed";
    }
  }
}

TEST_F(JournalRunTest, StrictRunStampsOnlyRfcDatesWithTheRfcZones) {
  const std::string est =
      tree.Write("mail/est.eml", message("Date: Wed, 12 Jan 2011 10:00:00 EST"));
  const std::string pm =
      tree.Write("mail/pm.eml", message("Date: Wed, 12 Jan 2011 10:00:00 PM +0900"));
  setModified(pm, {1000, 0});
  batch::RunSettings settings;
  settings.IgnoreErrors = true;
  settings.Strict = true;
  run(settings, files);
  EXPECT_EQ(modified(est).Seconds, 1294844400);  // 15:00 UTC: EST is five hours behind
  EXPECT_EQ(modified(pm), (FileTime{1000, 0}));
  ASSERT_EQ(frontEnd.Failed.size(), 1u);
  EXPECT_EQ(frontEnd.Failed[0].second,
            u"\"Wed, 12 Jan 2011 10:00:00 PM +0900\"はRFC 5322形式の日時ではありません: "
            u"タイムゾーンが +hhmm, -hhmm, UT, GMT, EST, EDT, CST, CDT, MST, MDT, PST, PDT, 軍用の "
            u"1 文字のいずれでもありません");
}

TEST_F(JournalRunTest, FallbackReadsTheTopmostReceivedHeaderOfAMessageWithoutDate) {
  const std::string draft = tree.Write(
      "mail/draft.eml",
      message("Received: from a (b [1.2.3.4]) by c; Wed, 12 Jan 2011 10:00:00 +0900 (JST)\r\n"
              "Received: from d by e; Tue, 11 Jan 2011 10:00:00 +0000\r\nSubject: s"));
  const std::string dated =
      tree.Write("mail/dated.eml", message("Received: by c; Wed, 12 Jan 2011 10:00:00 +0900\r\n"
                                           "Date: Tue, 11 Jan 2011 10:00:00 +0000"));
  const std::string bare = tree.Write("mail/bare.eml", message("Received: by c\r\nSubject: s"));
  for (const std::string& path : {draft, dated, bare}) setModified(path, {1000, 0});

  batch::RunSettings settings;
  settings.IgnoreErrors = true;
  run(settings, files);
  EXPECT_EQ(modified(draft), (FileTime{1000, 0})) << "no fallback without the option";
  EXPECT_EQ(modified(dated).Seconds, 1294740000);

  settings.FallbackReceived = true;
  frontEnd = RecordingFrontEnd();
  run(settings, files);
  EXPECT_EQ(modified(draft).Seconds, 1294794000);  // 01:00 UTC on the 12th
  EXPECT_EQ(modified(dated).Seconds, 1294740000) << "a Date still wins";
  ASSERT_EQ(frontEnd.Failed.size(), 1u);
  EXPECT_EQ(frontEnd.Failed[0].first, TextFromUtf8(bare));
  EXPECT_EQ(frontEnd.Failed[0].second, u"''は日付または時刻ではありません。");

  // Under the strict reading the Received date must be an RFC 5322 date-time too.
  tree.Write("mail/draft.eml", message("Received: by c; Wed, 12 Jan 2011 10:00:00 JST"));
  settings.Strict = true;
  frontEnd = RecordingFrontEnd();
  run(settings, files, {draft});
  ASSERT_EQ(frontEnd.Failed.size(), 1u);
  EXPECT_NE(frontEnd.Failed[0].second.find(u"はRFC 5322形式の日時ではありません"), std::u16string::npos);
}

}  // namespace
}  // namespace quillmark
