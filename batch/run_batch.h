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
#include "platform/services.h"

namespace quillmark::batch {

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
};

// Consumes targets from the front. Single files' failures are collected and reported, not
// thrown; a failure that ends the whole run (a folder the search refuses, a journal or an error
// log that cannot be written) leaves as an exception. A journal that cannot be made ends the run
// before the first file is changed; one that cannot be written further, before the next.
void RunBatch(std::deque<std::u16string>& targets, const RunSettings& settings,
              RunFrontEnd& frontEnd, const platform::Services& services);

}  // namespace quillmark::batch
