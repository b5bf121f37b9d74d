// One batch run: the given paths become the list of message files, each file is stamped with
// its sending date, and the failures are reported. Runs on the caller's thread (the window
// program's worker, or the console front end's main thread) and talks to its front end only
// through RunFrontEnd.
#pragma once

#include <deque>
#include <string>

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
};

// Consumes targets from the front. Single files' failures are collected and reported, not
// thrown; a failure that ends the whole run (a folder the search refuses, an error log that
// cannot be written) leaves as an exception.
void RunBatch(std::deque<std::u16string>& targets, const RunSettings& settings,
              RunFrontEnd& frontEnd, const platform::Services& services);

}  // namespace quillmark::batch
