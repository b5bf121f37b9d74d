// Reading ahead changes nothing but the waiting. One generated tree, with failing files of every
// kind, is run file by file and again with read-ahead pools of several shapes: with warnings
// shown and answered in chosen ways, with errors ignored, with the pool stamping too, and with a
// cancel at chosen check points. Everything the front end saw, the report, the log, and every
// file's time and bytes must be those of the run file by file; where warnings are shown, so must
// the tree's times at every check point and every warning (no file is stamped early). Then the
// window: reads never reach further ahead than it, and memory does not grow with the list.
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/journal.h"
#include "batch/run_batch.h"
#include "batch/undo_run.h"
#include "common/text_convert.h"
#include "platform/clock.h"
#include "platform/date_locale.h"
#include "platform/time_zone.h"
#include "tests/support/file_times.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/refusing_file_system.h"
#include "tests/support/scripted_file_system.h"
#include "tests/support/temp_tree.h"
#include "tests/support/watchdog.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using common::TextFromUtf8;
using testing::RecordingFrontEnd;
using testing::ScriptedFileSystem;
using testing::TempTree;
using testing::Watchdog;

constexpr int64_t kUntouched = 1000000000;

std::string message(const std::string& date) {
  return "From: a@example.jp\r\nSubject: s\r\nDate: " + date + "\r\n\r\nbody\r\n";
}

// A header block larger than the pool reads of one file: the run loads it itself.
std::string largeHeaderBlock() {
  std::string block;
  for (int line = 0; block.size() < (300u << 10); ++line)
    block += "Received: hop " + std::to_string(line) + " by relay.example.jp\r\n";
  return block;
}

enum class Fault { None, Vanishes, Locked, ReadOnly, TimeRefused, OutOfMemory };

struct Kind {
  const char* Name;
  std::string Content;
  Fault Trouble = Fault::None;
};

// Every way a file can fail, and a few ways it can succeed.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> list = {
      {"zone", message("Wed, 1 Jun 2005 23:59:59 -0700 (PDT)")},
      {"folded", "Subject: s\r\nDate: Mon,\r\n 3 Jan 2000 00:00:01 GMT\r\n\r\n"},
      {"locale", message("3/15/2011 10:20")},
      {"no-date", "Subject: s\r\n\r\nDate: Tue, 15 Mar 2011 10:20:31 +0900\r\n"},
      {"empty-date", "Date:   \r\n\r\n"},
      {"garbage", message("garbage")},
      {"before-1980", message("Mon, 31 Dec 1979 12:00:00 +0000")},
      {"after-2107", message("Sat, 1 Jan 2108 12:00:00 +0000")},
      {"zero", message("0")},
      {"line-too-long", "Subject: " + std::string(20000, 'x') + "\r\n\r\n"},
      {"empty", ""},
      {"blank-first", "\r\nDate: Tue, 15 Mar 2011 10:20:31 +0900\r\n"},
      {"vanishes", message("Tue, 15 Mar 2011 10:20:31 +0900"), Fault::Vanishes},
      {"locked", message("Tue, 15 Mar 2011 10:20:31 +0900"), Fault::Locked},
      {"read-only", message("Tue, 15 Mar 2011 10:20:31 +0900"), Fault::ReadOnly},
      {"time-refused", message("Tue, 15 Mar 2011 10:20:31 +0900"), Fault::TimeRefused},
      {"out-of-memory", message("Tue, 15 Mar 2011 10:20:31 +0900"), Fault::OutOfMemory},
      {"large", largeHeaderBlock() + message("Thu, 17 Mar 2011 08:00:00 +0000")},
  };
  return list;
}

// The tree: message files of every kind among good ones in nested folders, things that are no
// message files, links, and targets that name some files and folders twice.
class MixedTree {
 public:
  MixedTree() {
    for (int i = 0; i < 130; ++i) {
      const char* folder = i < 55 ? "inbox/" : i < 95 ? "archive/2010/" : "archive/2010/deep/x/";
      std::string name, content;
      Fault fault = Fault::None;
      if (i % 3 == 1) {
        const Kind& kind = kinds()[static_cast<size_t>(i / 3) % kinds().size()];
        name = kind.Name;
        content = kind.Content;
        fault = kind.Trouble;
      } else {
        name = "good";
        content = message("Tue, " + std::to_string(1 + i % 28) + " Mar 2011 10:" +
                          std::to_string(10 + i % 50) + ":31 +0900");
      }
      const std::string path =
          add(std::string(folder) + "m" + std::to_string(i) + "-" + name +
                  (i % 17 == 0 ? ".EML" : ".eml"),
              content);
      if (fault == Fault::Vanishes) Files.VanishAfterFirstLook.insert(path);
      if (fault == Fault::Locked) Files.RefuseReading.insert(path);
      if (fault == Fault::ReadOnly) Files.RefuseWriting.insert(path);
      if (fault == Fault::TimeRefused) Files.RefuseSetTime.insert(path);
      if (fault == Fault::OutOfMemory) Files.RunOutOfMemoryReading.insert(path);
    }
    add("inbox/notes.txt", "not a message");
    add("inbox/x.emlx", message("Tue, 15 Mar 2011 10:20:31 +0900"));
    add("archive/box.eml/inner.eml", message("Thu, 17 Mar 2011 08:00:00 +0000"));
#ifndef _WIN32  // no FIFOs or symbolic links there
    Tree.Fifo("inbox/pipe.eml");
    Tree.Link(Tree.Path("nowhere"), "inbox/gone.eml");
    Tree.Link(Tree.Path("inbox/m0-good.EML"), "archive/link.eml");
    // A second name of a file that is also listed by its first, in a folder walked later.
    std::filesystem::create_hard_link(Tree.Path("inbox/m3-good.eml"),
                                      Tree.Path("archive/2010/deep/hard.eml"));
#endif
    const std::string a = add("top/a.eml", message("Fri, 18 Mar 2011 12:00:00 +0100"));
    const std::string b = add("top/b.eml", message("garbage"));
    Targets = {a, Tree.Path("inbox"), b, Tree.Path("missing.eml"), Tree.Path("archive"),
               Tree.Path("inbox/"), a};
  }

  // Every file back to its old time, and the faults ready to be met again.
  void Reset() {
    for (const std::string& file : FFiles) TempTree::SetTimes(file, kUntouched, kUntouched);
    Files.Reset();
  }

  // The files whose time has changed, with their times, as one line.
  std::string StampedTimes() const {
    std::string text;
    for (const std::string& file : FFiles) {
      const int64_t time = TempTree::ModificationTime(file);
      if (time != kUntouched) text += file.substr(Tree.Root().size()) + "=" + std::to_string(time) + " ";
    }
    return text;
  }
  std::map<std::string, int64_t> Times() const {
    std::map<std::string, int64_t> times;
    for (const std::string& file : FFiles) times[file] = TempTree::ModificationTime(file);
    return times;
  }

  TempTree Tree;
  ScriptedFileSystem Files;
  std::vector<std::string> Targets;

 private:
  std::string add(const std::string& relative, const std::string& content) {
    FFiles.push_back(Tree.Write(relative, content));
    return FFiles.back();
  }
  std::vector<std::string> FFiles;
};

// The answers of a user: how long each warning stays open, and the warning during which the
// window is closed (which asks the run to stop, as a cancel does).
struct Answers {
  std::chrono::milliseconds Delay{0};
  int CloseAtWarning = 0;
};

class ObservingFrontEnd : public RecordingFrontEnd {
 public:
  ObservingFrontEnd(int cancelAtQuery, Answers answers, std::function<std::string()> times)
      : RecordingFrontEnd(cancelAtQuery), FAnswers(answers), FTimes(std::move(times)) {}

  // Nothing is stamped before the files' phase, so the times are looked at from there on.
  void SetStatusText(const std::u16string& text) override {
    RecordingFrontEnd::SetStatusText(text);
    FStamping = text == u"ファイルの日付を変更します。";
  }
  bool CancellationRequested() override {
    const bool stop = RecordingFrontEnd::CancellationRequested() || FClosed;
    if (FTimes && FStamping) Events.push_back("times " + FTimes());
    return stop;
  }
  void ShowWarning(const std::u16string& text) override {
    RecordingFrontEnd::ShowWarning(text);
    if (FTimes) Events.push_back("times " + FTimes());
    std::this_thread::sleep_for(FAnswers.Delay);
    if (static_cast<int>(Warnings.size()) == FAnswers.CloseAtWarning) {
      FClosed = true;
      Events.push_back("window closed");
    }
  }

 private:
  Answers FAnswers;
  std::function<std::string()> FTimes;
  bool FStamping = false;
  bool FClosed = false;
};

struct Outcome {
  std::vector<std::string> Events;
  std::vector<std::u16string> Warnings;
  std::vector<std::u16string> Stamped;
  std::vector<std::pair<std::u16string, std::u16string>> Failed;
  std::vector<std::u16string> Report;  // without its first line, the time of the run
  std::string Log;                     // the same
  std::map<std::string, int64_t> Times;
  std::map<std::string, std::string> Bytes;
  std::vector<std::string> JournalRecords;  // path, time before, time after; in their order
  std::string JournalEnd;
};

struct Scenario {
  std::string Name;
  bool IgnoreErrors = false;
  int CancelAtQuery = 0;
  Answers Answer;
};

class ReadAheadTest : public ::testing::Test {
 protected:
  Outcome run(const Scenario& scenario, const batch::ReadAhead& ahead) {
    tree.Reset();
    const std::string log = logFolder.Path("errors.log");
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    // The times at every check point and warning are part of what is compared, except when the
    // pool stamps: then they may run ahead of the positions by design.
    const bool watchTimes = !(ahead.Stamps && scenario.IgnoreErrors);
    ObservingFrontEnd frontEnd(scenario.CancelAtQuery, scenario.Answer,
                               watchTimes ? std::function<std::string()>(
                                                [this] { return tree.StampedTimes(); })
                                          : nullptr);
    batch::RunSettings settings;
    settings.IgnoreErrors = scenario.IgnoreErrors;
    settings.ErrorLogPath = TextFromUtf8(log);
    settings.Ahead = ahead;
    // Each run keeps its journal in a folder of its own.
    batch::JournalSettings journal;
    journal.Folder = logFolder.Path("journal-" + std::to_string(++runs));
    journal.Program = "read-ahead test";
    journal.Clock = &clock;
    settings.Journal = journal;
    std::deque<std::u16string> targets;
    for (const std::string& path : tree.Targets) targets.push_back(TextFromUtf8(path));
    const platform::Services services{tree.Files, zone, *locale};
    {
      Watchdog watchdog(60s, scenario.Name);
      batch::RunBatch(targets, settings, frontEnd, services);
    }
    Outcome outcome;
    outcome.Events = frontEnd.Events;
    outcome.Warnings = frontEnd.Warnings;
    outcome.Stamped = frontEnd.Stamped;
    outcome.Failed = frontEnd.Failed;
    if (!frontEnd.Report.empty())
      outcome.Report.assign(frontEnd.Report.begin() + 1, frontEnd.Report.end());
    const std::string text = TempTree::ReadAll(log);
    outcome.Log = text.substr(std::min(text.size(), text.find('\n') + 1));
    outcome.Times = tree.Times();
    outcome.Bytes = tree.Tree.Snapshot();
    // A run cancelled before its files' phase makes no journal, nor its folder.
    const std::string latest =
        std::filesystem::exists(journal.Folder, ignored)
            ? batch::LatestJournal(journal.Folder, platform::SystemFileSystem())
            : std::string();
    if (!latest.empty()) {
      const batch::Journal kept = batch::ReadJournal(latest, platform::SystemFileSystem(), true);
      for (const batch::JournalRecord& record : kept.Records)
        outcome.JournalRecords.push_back(record.Path + " " + std::to_string(record.Before.Seconds) +
                                         "." + std::to_string(record.Before.Nanoseconds) + " " +
                                         std::to_string(record.After.Seconds));
      outcome.JournalEnd = std::to_string(kept.Ended) + " " + std::to_string(kept.Counts.Files) +
                           " " + std::to_string(kept.Counts.Changed) + " " +
                           std::to_string(kept.Counts.Failed) + " " +
                           std::to_string(kept.Counts.Cancelled);
    }
    return outcome;
  }

  MixedTree tree;
  TempTree logFolder;
  int runs = 0;
  platform::FixedClock clock{{1714558830, 0}};
  platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  std::unique_ptr<platform::DateLocale> locale = platform::MakeDateLocale("en_US");
};

template <class T>
void expectSameSequence(const std::vector<T>& actual, const std::vector<T>& expected,
                        const char* what) {
  const size_t common = std::min(actual.size(), expected.size());
  for (size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) {
      ADD_FAILURE() << what << " differ first at " << i << ": " << ::testing::PrintToString(actual[i])
                    << " instead of " << ::testing::PrintToString(expected[i]);
      return;
    }
  }
  EXPECT_EQ(actual.size(), expected.size()) << what << " differ in number";
}

// The front end's calls apart from the outcomes of single files, which a stamping pool passes
// on later than the positions (in the same order), and the times seen meanwhile.
std::vector<std::string> withoutFileOutcomes(const std::vector<std::string>& events) {
  std::vector<std::string> kept;
  for (const std::string& event : events)
    if (event.rfind("stamped ", 0) != 0 && event.rfind("failed ", 0) != 0 &&
        event.rfind("times ", 0) != 0)
      kept.push_back(event);
  return kept;
}

constexpr batch::ReadAhead kShapes[] = {{1, 1, false}, {2, 3, false}, {4, 16, false}};

TEST_F(ReadAheadTest, EveryShapeOfPoolLeavesEverythingAsTheRunFileByFile) {
  // The check points of the run, counted once, to cancel at some of them: in the search, at the
  // first file, in the middle of the files, at the last one.
  const Outcome whole = run({"counting check points", false, 0, {}}, {});
  const int checks = static_cast<int>(
      std::count_if(whole.Events.begin(), whole.Events.end(),
                    [](const std::string& e) { return e.rfind("check", 0) == 0; }));
  const int firstFile = static_cast<int>(std::count_if(
      whole.Events.begin(),
      std::find(whole.Events.begin(), whole.Events.end(), "status ファイルの日付を変更します。"),
      [](const std::string& e) { return e.rfind("check", 0) == 0; })) + 1;
  ASSERT_GT(checks, firstFile + 100);
  ASSERT_EQ(whole.Warnings.size(), whole.Failed.size());
#ifdef _WIN32
  ASSERT_GE(whole.Failed.size(), 37u);  // no dangling link there, met once in each listing
#else
  ASSERT_GE(whole.Failed.size(), 40u);
#endif

  std::vector<Scenario> scenarios = {
      {"warnings answered at once", false, 0, {}},
      {"warnings answered slowly", false, 0, {3ms, 0}},
      {"window closed at the 5th warning", false, 0, {1ms, 5}},
      {"errors ignored", true, 0, {}},
  };
  for (const int query : {3, firstFile, firstFile + 1, firstFile + 37, checks - 1, checks}) {
    scenarios.push_back({"cancel at check " + std::to_string(query), false, query, {}});
    scenarios.push_back(
        {"errors ignored, cancel at check " + std::to_string(query), true, query, {}});
  }
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.Name);
    const Outcome expected = run(scenario, {});
    std::vector<batch::ReadAhead> shapes(std::begin(kShapes), std::end(kShapes));
    if (scenario.IgnoreErrors)
      for (batch::ReadAhead shape : kShapes) shapes.push_back({shape.Threads, shape.Window, true});
    for (const batch::ReadAhead& shape : shapes) {
      SCOPED_TRACE(std::to_string(shape.Threads) + " threads, window " +
                   std::to_string(shape.Window) + (shape.Stamps ? ", stamping" : ""));
      const Outcome actual = run(scenario, shape);
      if (shape.Stamps) {
        expectSameSequence(withoutFileOutcomes(actual.Events),
                           withoutFileOutcomes(expected.Events), "front-end calls");
      } else {
        expectSameSequence(actual.Events, expected.Events, "front-end calls and times");
      }
      expectSameSequence(actual.Warnings, expected.Warnings, "warnings");
      expectSameSequence(actual.Stamped, expected.Stamped, "stamped files");
      expectSameSequence(actual.Failed, expected.Failed, "failures");
      expectSameSequence(actual.Report, expected.Report, "report lines");
      EXPECT_EQ(actual.Log, expected.Log);
      expectSameSequence(actual.JournalRecords, expected.JournalRecords, "journal records");
      EXPECT_EQ(actual.JournalEnd, expected.JournalEnd);
      EXPECT_EQ(actual.Times, expected.Times);
      EXPECT_EQ(actual.Bytes, expected.Bytes);
    }
  }
}

// Reads never reach the window's length beyond the file at hand, and do run ahead of it.
TEST_F(ReadAheadTest, ReadsStayWithinTheWindowAheadOfTheFileAtHand) {
  const Outcome whole = run({"file order", true, 0, {}}, {});
  std::map<std::string, size_t> index;  // the file list as stamped, failures included
  size_t next = 0;
  for (const std::string& event : whole.Events) {
    for (const char* prefix : {"stamped ", "failed "})
      if (event.rfind(prefix, 0) == 0) index.emplace(event.substr(std::string(prefix).size()), next++);
  }
  constexpr batch::ReadAhead kAhead = {3, 6, false};
  std::atomic<int> position{0};  // of phase 3
  std::atomic<bool> stamping{false};
  std::atomic<long> worstLead{-1000};
  tree.Files.OnOpenForReading = [&](const std::string& path) {
    const auto it = index.find(path);
    if (!stamping || it == index.end()) return;
    // The run at position p holds item p - 1 (0-based); items below it are released.
    const long lead = static_cast<long>(it->second) - position.load();
    long worst = worstLead.load();
    while (lead > worst && !worstLead.compare_exchange_weak(worst, lead)) {
    }
  };
  class SlowFrontEnd : public RecordingFrontEnd {
   public:
    SlowFrontEnd(std::atomic<int>& position, std::atomic<bool>& stamping)
        : FPosition(position), FStamping(stamping) {}
    void SetStatusText(const std::u16string& text) override {
      if (text == u"ファイルの日付を変更します。") FStamping = true;
      RecordingFrontEnd::SetStatusText(text);
    }
    void SetProgressPosition(int count) override {
      if (FStamping) FPosition = count;
      if (count % 10 == 0) std::this_thread::sleep_for(2ms);  // the pool gets ahead
      RecordingFrontEnd::SetProgressPosition(count);
    }

   private:
    std::atomic<int>& FPosition;
    std::atomic<bool>& FStamping;
  };
  tree.Reset();
  SlowFrontEnd frontEnd(position, stamping);
  batch::RunSettings settings;
  settings.IgnoreErrors = true;
  settings.Ahead = kAhead;
  std::deque<std::u16string> targets;
  for (const std::string& path : tree.Targets) targets.push_back(TextFromUtf8(path));
  const platform::Services services{tree.Files, zone, *locale};
  batch::RunBatch(targets, settings, frontEnd, services);
  // At position p the run holds item p - 1 (0-based) and has released those below it; once it
  // is done with it, and before the next position, a read may start up to item p - 1 + window:
  // a lead (item - p) of at most window - 1.
  EXPECT_LE(worstLead.load(), kAhead.Window - 1);
  EXPECT_GE(worstLead.load(), 1) << "nothing was read ahead";
  EXPECT_EQ(frontEnd.Stamped, whole.Stamped);
}

#ifndef _WIN32  // FIFOs and symbolic links
// Files replaced after the pool has read them and before their turn: each is stamped by what it
// holds at its turn, as the run file by file reads it then, and every change is recorded with the
// time and identity of the file changed, so that undo puts every file back to the nanosecond.
class ReplacedFilesTest : public ::testing::Test {
 protected:
  static constexpr int kFiles = 60;
  static constexpr int kReplaceAtPosition = 8;  // the check point at which files are replaced
  static constexpr int kFirstReplaced = 10;     // files from here on (0-based) are replaced,
  static constexpr int kReplaced = 14;          // so many of them

  enum class Replacement { RenamedOver, LinkToMessage, LinkToNonMessage, Folder, Fifo, HardLink };
  static Replacement replacementOf(int file) {
    return static_cast<Replacement>((file - kFirstReplaced) % 6);
  }

  struct Outcome {
    std::vector<std::string> Stamped;
    std::vector<std::string> Failed;
    std::map<std::string, std::string> Times;  // every regular file, to the nanosecond
    std::vector<std::string> JournalRecords;
    std::map<std::string, std::string> TimesAfterUndo;
    std::map<std::string, std::string> TimesBefore;
    // What undo must put back: the times before the run, and for the replaced files the times
    // of what replaced them.
    std::map<std::string, std::string> TimesToPutBack;
  };

  static std::string timeText(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "-";
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }

  Outcome run(const batch::ReadAhead& ahead, bool ignoreErrors) {
    TempTree tree;
    ScriptedFileSystem files;
    const auto relative = [&](const std::string& path) { return path.substr(tree.Root().size()); };
    const auto fileName = [](int i) { return "box/f" + std::to_string(100 + i) + ".eml"; };
    std::vector<std::string> paths, regular;
    for (int i = 0; i < kFiles; ++i) {
      paths.push_back(tree.Write(fileName(i), message("Tue, " + std::to_string(1 + i % 28) +
                                                      " Mar 2011 10:20:31 +0900")));
      regular.push_back(paths.back());
    }
    regular.push_back(tree.Write("outside/message.eml", message("Sun, 2 Feb 2020 02:02:02 +0000")));
    regular.push_back(tree.Write("outside/notes.txt", "not a message"));
    for (size_t i = 0; i < regular.size(); ++i)
      testing::SetModifiedTime(regular[i], {1000000000 + static_cast<int64_t>(i), 123456789});
    Outcome outcome;
    for (const std::string& path : regular) outcome.TimesBefore[relative(path)] = timeText(path);

    std::mutex mutex;
    std::set<std::string> opened;
    files.OnOpenForReading = [&](const std::string& path) {
      const std::lock_guard<std::mutex> lock(mutex);
      opened.insert(path);
    };
    std::map<std::string, std::string> replacementTimes;
    const auto replace = [&] {
      // The pool gets the time to read ahead what its window lets it read.
      if (ahead.Threads > 0) {
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        for (int i = kFirstReplaced; i < kFirstReplaced + kReplaced; ++i) {
          if (i >= kReplaceAtPosition - 1 + ahead.Window) break;
          for (;;) {
            {
              const std::lock_guard<std::mutex> lock(mutex);
              if (opened.count(paths[i])) break;
            }
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(1ms);
          }
        }
      }
      for (int i = kFirstReplaced; i < kFirstReplaced + kReplaced; ++i) {
        const std::string& path = paths[i];
        if (replacementOf(i) == Replacement::RenamedOver) {
          // Written beside it while it still exists, as a mail program saves: another file.
          const std::string fresh = tree.Write(
              "box/" + std::to_string(i) + ".tmp",
              message("Sun, 2 Feb 2020 0" + std::to_string(i % 10) + ":00:00 +0000"));
          testing::SetModifiedTime(fresh, {1500000000 + i, 987654321});
          ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
          continue;
        }
        ASSERT_EQ(::unlink(path.c_str()), 0);
        switch (replacementOf(i)) {
          case Replacement::RenamedOver:
            break;
          case Replacement::LinkToMessage:
            ASSERT_EQ(::symlink(tree.Path("outside/message.eml").c_str(), path.c_str()), 0);
            break;
          case Replacement::LinkToNonMessage:
            ASSERT_EQ(::symlink(tree.Path("outside/notes.txt").c_str(), path.c_str()), 0);
            break;
          case Replacement::Folder:
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            break;
          case Replacement::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
          case Replacement::HardLink:  // a file listed again further on
            ASSERT_EQ(::link(paths[kFiles - 1 - i % 7].c_str(), path.c_str()), 0);
            break;
        }
      }
      outcome.TimesToPutBack = outcome.TimesBefore;
      for (int i = kFirstReplaced; i < kFirstReplaced + kReplaced; ++i)
        outcome.TimesToPutBack[relative(paths[i])] = timeText(paths[i]);
    };

    RecordingFrontEnd frontEnd;
    bool stamping = false;
    frontEnd.OnEvent = [&](const std::string& event) {
      if (event == "status ファイルの日付を変更します。") stamping = true;
      if (stamping && event == "pos " + std::to_string(kReplaceAtPosition)) replace();
    };
    batch::RunSettings settings;
    settings.IgnoreErrors = ignoreErrors;
    settings.Ahead = ahead;
    batch::JournalSettings journal;
    journal.Folder = tree.Path("state");
    journal.Program = "replaced files test";
    const platform::FixedClock clock{{1714558830, 0}};
    journal.Clock = &clock;
    settings.Journal = journal;
    std::deque<std::u16string> targets;
    for (const std::string& path : paths) targets.push_back(TextFromUtf8(path));
    const platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
    const std::unique_ptr<platform::DateLocale> locale = platform::MakeDateLocale("en_US");
    const platform::Services services{files, zone, *locale};
    {
      Watchdog watchdog(60s, "a run over replaced files");
      batch::RunBatch(targets, settings, frontEnd, services);
    }
    for (const std::u16string& file : frontEnd.Stamped)
      outcome.Stamped.push_back(relative(common::TextToUtf8(file)));
    for (const auto& [file, detail] : frontEnd.Failed) {
      std::string text = common::TextToUtf8(detail);
      for (size_t at; (at = text.find(tree.Root())) != std::string::npos;)
        text.erase(at, tree.Root().size());
      outcome.Failed.push_back(relative(common::TextToUtf8(file)) + ": " + text);
    }
    for (const std::string& path : regular) outcome.Times[relative(path)] = timeText(path);
    const batch::Journal kept = batch::ReadJournal(batch::LatestJournal(journal.Folder, files),
                                                   files, true);
    for (const batch::JournalRecord& record : kept.Records)
      outcome.JournalRecords.push_back(relative(record.Path) + " " +
                                       batch::FileTimeText(record.Before) + " " +
                                       batch::FileTimeText(record.After));
    RecordingFrontEnd undoFrontEnd;
    batch::UndoJournal(kept, nullptr, true, undoFrontEnd, services, common::SourceLanguage());
    for (const std::string& path : regular) outcome.TimesAfterUndo[relative(path)] = timeText(path);
    return outcome;
  }
};

TEST_F(ReplacedFilesTest, EachFileIsStampedByWhatItHoldsAtItsTurnAndUndoPutsEveryTimeBack) {
  for (const bool ignoreErrors : {false, true}) {
    SCOPED_TRACE(ignoreErrors ? "errors ignored" : "warnings");
    const Outcome expected = run({}, ignoreErrors);
    // The replacements took effect: new messages stamped, the outside message through its link,
    // folders and FIFOs failed.
    ASSERT_GE(expected.Failed.size(), 6u);
    ASSERT_NE(expected.Times.at("/outside/message.eml"),
              expected.TimesBefore.at("/outside/message.eml"));
    EXPECT_EQ(expected.TimesAfterUndo, expected.TimesToPutBack);
    std::vector<batch::ReadAhead> shapes = {{2, 8, false}, {4, 16, false}, {4, 64, false}};
    if (ignoreErrors)
      for (const batch::ReadAhead shape : std::vector<batch::ReadAhead>(shapes))
        shapes.push_back({shape.Threads, shape.Window, true});
    for (const batch::ReadAhead& shape : shapes) {
      SCOPED_TRACE(std::to_string(shape.Threads) + " threads, window " +
                   std::to_string(shape.Window) + (shape.Stamps ? ", stamping" : ""));
      const Outcome actual = run(shape, ignoreErrors);
      expectSameSequence(actual.Stamped, expected.Stamped, "stamped files");
      expectSameSequence(actual.Failed, expected.Failed, "failures");
      EXPECT_EQ(actual.Times, expected.Times);
      expectSameSequence(actual.JournalRecords, expected.JournalRecords, "journal records");
      EXPECT_EQ(actual.TimesAfterUndo, actual.TimesToPutBack);
    }
  }
}
#endif

// Share modes as Windows keeps them, one per handle: while this process has a file open for
// writing nothing opens it, and while it has it open for reading nothing opens it for writing;
// a refused open gives EAGAIN. Reads take a moment, so that reads ahead overlap the stamps.
class HandleSharingFileSystem : public testing::RefusingFileSystem {
 public:
  explicit HandleSharingFileSystem(bool saysSo) : FSaysSo(saysSo) {}

  // Opens refused because the process itself held the file.
  int Refused() const {
    const std::lock_guard<std::mutex> lock(FMutex);
    return FRefused;
  }

  bool OwnOpensConflict() const override { return FSaysSo; }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override {
    if (!take(path, false, error)) return nullptr;
    auto inner = RefusingFileSystem::OpenForReading(path, error);
    if (!inner) {
      give(path, false);
      return nullptr;
    }
    return std::make_unique<Reader>(*this, path, std::move(inner));
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    if (!take(path, true, error)) return nullptr;
    auto inner = RefusingFileSystem::OpenExistingForWriting(path, append, error);
    if (!inner) {
      give(path, true);
      return nullptr;
    }
    return std::make_unique<Writer>(*this, path, std::move(inner));
  }

 private:
  struct Holders {
    int Readers = 0;
    bool Writer = false;
  };
  class Reader : public platform::ReadableFile {
   public:
    Reader(const HandleSharingFileSystem& files, std::string path,
           std::unique_ptr<platform::ReadableFile> inner)
        : FFiles(files), FPath(std::move(path)), FInner(std::move(inner)) {}
    ~Reader() override { FFiles.give(FPath, false); }
    int64_t Read(void* buffer, size_t count) override {
      std::this_thread::sleep_for(1ms);
      return FInner->Read(buffer, count);
    }
    int64_t Size() const override { return FInner->Size(); }
    platform::FileKind Kind() const override { return FInner->Kind(); }
    platform::FileIdentity Identity() const override { return FInner->Identity(); }

   private:
    const HandleSharingFileSystem& FFiles;
    std::string FPath;
    std::unique_ptr<platform::ReadableFile> FInner;
  };
  class Writer : public platform::WritableFile {
   public:
    Writer(const HandleSharingFileSystem& files, std::string path,
           std::unique_ptr<platform::WritableFile> inner)
        : FFiles(files), FPath(std::move(path)), FInner(std::move(inner)) {}
    ~Writer() override { Close(); }
    int GetLastWriteTime(platform::FileTime& time) const override {
      return FInner->GetLastWriteTime(time);
    }
    int SetLastWriteTime(int64_t unixSeconds, int32_t nanoseconds) override {
      return FInner->SetLastWriteTime(unixSeconds, nanoseconds);
    }
    int Write(const void* data, size_t count) override { return FInner->Write(data, count); }
    platform::FileIdentity Identity() const override { return FInner->Identity(); }
    int Close() override {
      if (!FOpen) return 0;
      FOpen = false;
      const int error = FInner->Close();
      FFiles.give(FPath, true);
      return error;
    }

   private:
    const HandleSharingFileSystem& FFiles;
    std::string FPath;
    std::unique_ptr<platform::WritableFile> FInner;
    bool FOpen = true;
  };

  bool take(const std::string& path, bool writing, int& error) const {
    const std::lock_guard<std::mutex> lock(FMutex);
    Holders& holders = FHolders[path];
    if (holders.Writer || (writing && holders.Readers > 0)) {
      ++FRefused;
      error = EAGAIN;
      return false;
    }
    if (writing)
      holders.Writer = true;
    else
      ++holders.Readers;
    return true;
  }
  void give(const std::string& path, bool writing) const {
    const std::lock_guard<std::mutex> lock(FMutex);
    Holders& holders = FHolders[path];
    if (writing)
      holders.Writer = false;
    else
      --holders.Readers;
  }

  const bool FSaysSo;
  mutable int FRefused = 0;
  mutable std::mutex FMutex;
  mutable std::map<std::string, Holders> FHolders;
};

// A file listed many times over, where the process's own opens conflict: the run stamps each
// listing as the run file by file does, with warnings and with errors ignored (the pool stamping).
// A file system that hides the conflict shows what reading ahead would do there.
TEST(ReadAheadSharingTest, OwnOpensThatConflictGetTheirFilesOneAtATime) {
  TempTree folder;
  const std::string path = folder.Write("again.eml", message("Wed, 12 Jan 2011 10:00:00 +0900"));
  std::deque<std::u16string> targets(24, TextFromUtf8(path));
  const platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
  const std::unique_ptr<platform::DateLocale> locale = platform::MakeDateLocale("en_US");
  const auto failuresOfRun = [&](const HandleSharingFileSystem& files, bool ignoreErrors) {
    RecordingFrontEnd frontEnd;
    batch::RunSettings settings;
    settings.IgnoreErrors = ignoreErrors;
    settings.Ahead = {4, 16, true};
    const platform::Services services{files, zone, *locale};
    std::deque<std::u16string> listed = targets;
    batch::RunBatch(listed, settings, frontEnd, services);
    EXPECT_EQ(frontEnd.Stamped.size() + frontEnd.Failed.size(), targets.size());
    return frontEnd.Failed.size();
  };
  for (const bool ignoreErrors : {false, true}) {
    SCOPED_TRACE(ignoreErrors ? "errors ignored" : "warnings");
    const HandleSharingFileSystem saysSo(true);
    EXPECT_EQ(failuresOfRun(saysSo, ignoreErrors), 0u);
    EXPECT_EQ(saysSo.Refused(), 0);
    const HandleSharingFileSystem hides(false);
    failuresOfRun(hides, ignoreErrors);
    EXPECT_GT(hides.Refused(), 0)
        << "reading ahead no longer meets the stamps: this test shows nothing";
  }
}

#ifndef _WIN32  // fork and getrusage
// A run's growth of peak resident memory, in KiB: the batch run over the folder in a child
// process, whose peak is measured from where it started (the test program's own pages).
long peakGrowthOfRun(const std::string& folder, const batch::ReadAhead& ahead) {
  int channel[2];
  if (::pipe(channel) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    struct rusage before = {}, after = {};
    ::getrusage(RUSAGE_SELF, &before);
    RecordingFrontEnd frontEnd;
    batch::RunSettings settings;
    settings.IgnoreErrors = true;
    settings.Ahead = ahead;
    std::deque<std::u16string> targets = {TextFromUtf8(folder)};
    const platform::FixedTimeZone zone = platform::FixedTimeZone::AtOffset(540);
    const std::unique_ptr<platform::DateLocale> locale = platform::MakeDateLocale("en_US");
    batch::RunBatch(targets, settings, frontEnd,
                    {platform::SystemFileSystem(), zone, *locale});
    ::getrusage(RUSAGE_SELF, &after);
    long growth = frontEnd.Stamped.empty() ? -1 : after.ru_maxrss - before.ru_maxrss;
    const ssize_t written = ::write(channel[1], &growth, sizeof growth);
    ::_exit(written == sizeof growth ? 0 : 1);
  }
  ::close(channel[1]);
  long growth = -1;
  Watchdog watchdog(120s, "a run over large header blocks", [child] { ::kill(child, SIGKILL); });
  if (::read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return growth;
}

// The window holds what reading gave (a packed date or a failure), never a loaded message, and
// large header blocks are loaded one at a time by the run itself whatever the number of
// threads: a run's memory grows neither with the files nor with the threads.
TEST(ReadAheadMemoryTest, LargeHeaderBlocksAreLoadedOneAtATimeByTheRun) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "resident memory under a sanitizer is its shadow memory's, not the run's";
#endif
  TempTree tree;
  std::string block;
  for (int line = 0; block.size() < (2u << 20); ++line)
    block += "X-Filler-" + std::to_string(line) + ": " + std::string(200, 'f') + "\r\n";
  constexpr int kFiles = 32;
  for (int i = 0; i < kFiles; ++i)
    tree.Write("big/m" + std::to_string(i) + ".eml",
               block + "Date: Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\nbody\r\n");
  constexpr batch::ReadAhead kAhead = {8, 16, true};
  const long oneAtATime = peakGrowthOfRun(tree.Path("big"), {});
  const long ahead = peakGrowthOfRun(tree.Path("big"), kAhead);
  ASSERT_GT(oneAtATime, 4 * 1024) << "a large header block should cost megabytes to load";
  ASSERT_GE(ahead, 0) << "the run with read-ahead failed";
  // One large load at a time, the start of one on every thread, and the allocator's slack. A load
  // per thread would take 8 times one, every file's load 32 times.
  EXPECT_LE(ahead, 2 * oneAtATime + 16 * 1024) << "one file at a time: " << oneAtATime << " KiB";
}
#endif

}  // namespace
}  // namespace quillmark
