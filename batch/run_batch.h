// One batch run: the given paths become the list of message files, each file is stamped with
// its sending date, and the failures are reported. Runs on the caller's thread (the window
// program's worker, or the console front end's main thread) and talks to its front end only
// through RunFrontEnd.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "batch/journal.h"
#include "batch/run_front_end.h"
#include "common/message_catalog.h"
#include "platform/services.h"

namespace quillmark::batch {

// Reading ahead: the second check of found paths, and the existence test, the open, the read
// and the parse of the files to stamp, done on a pool of threads ahead of the item at hand, at
// most Window items ahead. The front end sees exactly what it sees without (the same calls with
// the same values in the same order); with Stamps it sees the same calls per kind, in the same
// order each, but the stamps may come later than the positions.
struct ReadAhead {
  // Threads of the pool; 0 reads every item in its turn on the run's thread.
  int Threads = 0;
  // Items checked or read ahead at most, counted from the oldest the run still holds.
  int Window = 0;
  // With IgnoreErrors set, the pool also writes the time stamps, several files at once, each
  // after the run has checked for cancellation and set the progress to it. No warning can then
  // be owed to a file before a later one is stamped. With a journal the pool opens the files
  // handed over, the run writes the records of several opened files in one write, in list order,
  // and the pool then sets their times.
  bool Stamps = false;
  // While jobs return quickly, at most this many threads take jobs at once, 0 meaning one per
  // core of the machine; all of them once jobs wait for slow storage.
  int Runners = 0;
};

// The read-ahead both programs use. Sixteen threads keep sixteen files in flight where every
// file-system operation waits (a network share, a USB disk: several times faster than one file
// at a time there); where none waits, one per core takes jobs, as more would only take turns on
// the cores with each other and with the run's own thread (two per core made a run over 20,000
// files in the page cache 7 % slower). A window of 256 files lets the threads and the run wake
// each other once per 64 files instead of once per file.
constexpr ReadAhead kProgramReadAhead = {16, 256, false};

struct RunSettings {
  // Failures are collected without a warning for each.
  bool IgnoreErrors = false;
  // When not empty, a report is appended to this file.
  std::u16string ErrorLogPath;
  // Work out every file's time stamp without writing it (console front end only).
  bool DryRun = false;
  // Stamp only files whose Date is an RFC 5322 date-time (console front end only).
  bool Strict = false;
  // A message without a Date takes the date of its topmost Received header (console front end
  // only).
  bool FallbackReceived = false;
  // The undo journal the run keeps: every change is recorded before it is made. None when not
  // set, and never for a dry run.
  std::optional<JournalSettings> Journal;
  ReadAhead Ahead;
  // The language of the texts the front end is handed (status texts, warnings, failures, the
  // report); none shows them as written. The error log is always written as written.
  const common::MessageCatalog* Texts = nullptr;
};

// Consumes targets from the front. Single files' failures are collected and reported, not
// thrown; a failure that ends the whole run (a folder the search refuses, a journal or an error
// log that cannot be written) leaves as an exception. A journal that cannot be made ends the run
// before the first file is changed; one that cannot be written further, before the next.
void RunBatch(std::deque<std::u16string>& targets, const RunSettings& settings,
              RunFrontEnd& frontEnd, const platform::Services& services);

// RunBatch keeping the given undo journal whatever settings each run is handed: for a front end
// that builds its settings without knowing of journals (the window program, whose begin step
// takes the ignore-errors box and the log path only). A dry run still keeps none.
inline auto JournaledRunBatch(JournalSettings journal) {
  return [journal](std::deque<std::u16string>& targets, const RunSettings& settings,
                   RunFrontEnd& frontEnd, const platform::Services& services) {
    RunSettings journaled = settings;
    journaled.Journal = journal;
    RunBatch(targets, journaled, frontEnd, services);
  };
}

}  // namespace quillmark::batch
