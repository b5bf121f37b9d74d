// The line a console run ends with on standard error, so that nobody has to count by hand:
// how many files the run found and what became of them, how far an interrupted run got, and the
// command that takes the run back; after many failures, a line that counts them by reason. All
// their words are here, marked for the message catalogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/error_entry.h"
#include "batch/message_kinds.h"
#include "common/user_text.h"

namespace quillmark::cli {

struct RunCounts {
  int Files = 0;    // message files the run found (-1: interrupted before the list was made)
  int Stamped = 0;  // of them, stamped (or, in a dry run, that would be)
  int Failed = 0;
  int Skipped = 0;  // named paths and folders that were not stamped
  bool DryRun = false;
  bool Cancelled = false;  // interrupted
  bool Stopped = false;    // ended by a failure of the whole run
};

// "20,000 files: 19,802 stamped, 198 failed", "… would be stamped, … would fail" for a dry
// run, "interrupted after 1,234 of 20,000 files: …" for a cancelled one ("stopped after" for one
// that a failure ended), ", 2 paths skipped"
// when some were; then "; undo with: " and the command when there is one.
common::UserText RunSummary(const RunCounts& counts, const std::string& undoCommand);

// One line for each known kind the walks left alone, with the option that takes its files:
// "312 Outlook items left alone; --kind=msg stamps them". None when there were none.
std::vector<common::UserText> LeftAloneLines(const batch::LeftAlone& counts);

struct UndoSummaryCounts {
  int Files = 0;
  int Restored = 0;
  int AlreadyBack = 0;
  int LeftAlone = 0;
  int Gone = 0;
  int Failed = 0;
  int Damaged = 0;  // journal lines passed over
  bool Cancelled = false;
  bool Stopped = false;  // ended by a journal of its own that could not be written
};

// What the command after an undo's summary does.
enum class NextStep {
  Undo,    // takes back a redo
  Redo,    // takes back the undo
  Finish,  // finishes an undo (or redo) that stopped early
};

// "3 files: 2 put back, 1 left alone (changed since the run), 0 gone"; already-back and failed
// files when there are any; ", 1 damaged journal line passed over" when some were; "interrupted
// after …" and "stopped after …" as above; then "; redo with: " (or "; undo with: ",
// "; finish with: ") and the command when there is one.
common::UserText UndoSummary(const UndoSummaryCounts& counts, NextStep step,
                             const std::string& command);

// Failures above this many get the line that counts them by reason.
inline constexpr size_t kFailuresCountedByReason = 10;

// "3,465 failed: 2,900 no Date header, 400 date not understood, 165 outside 1980–2107": the
// failures counted by kind, the most frequent first (kinds equally frequent in the order of
// FailureKind); empty for kFailuresCountedByReason failures or fewer.
common::UserText FailuresByReason(const std::vector<batch::FailureKind>& failures);

// The reason a failure of this kind is counted under ("no Date header").
common::UserText ReasonName(batch::FailureKind kind);

// 20000 as "20,000".
std::string Thousands(int64_t number);

}  // namespace quillmark::cli
