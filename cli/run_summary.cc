#include "cli/run_summary.h"

namespace quillmark::cli {
namespace {

std::string files(int count) { return Thousands(count) + (count == 1 ? " file" : " files"); }

// "interrupted after 1,234 of 20,000 files: " or "20,000 files: ".
std::string opening(int done, int total, const char* ended) {
  if (!ended) return files(total) + ": ";
  if (total < 0) return std::string(ended) + " while searching folders: ";
  return std::string(ended) + " after " + Thousands(done) + " of " + files(total) + ": ";
}

std::string closing(const std::string& undoCommand) {
  return undoCommand.empty() ? "" : "; undo with: " + undoCommand;
}

}  // namespace

std::string Thousands(int64_t number) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return number < 0 ? "-" + digits : digits;
}

std::string RunSummary(const RunCounts& counts, const std::string& undoCommand) {
  const char* ended = counts.Stopped ? "stopped" : counts.Cancelled ? "interrupted" : nullptr;
  std::string summary = opening(counts.Stamped + counts.Failed, counts.Files, ended);
  if (counts.DryRun)
    summary += Thousands(counts.Stamped) + " would be stamped, " + Thousands(counts.Failed) +
               " would fail";
  else
    summary += Thousands(counts.Stamped) + " stamped, " + Thousands(counts.Failed) + " failed";
  if (counts.Skipped > 0)
    summary +=
        ", " + Thousands(counts.Skipped) + (counts.Skipped == 1 ? " path" : " paths") + " skipped";
  return summary + closing(undoCommand);
}

std::string UndoSummary(const UndoSummaryCounts& counts, NextStep step,
                        const std::string& command) {
  const int done =
      counts.Restored + counts.AlreadyBack + counts.LeftAlone + counts.Gone + counts.Failed;
  const char* ended = counts.Stopped ? "stopped" : counts.Cancelled ? "interrupted" : nullptr;
  std::string summary =
      opening(done, counts.Files, ended) + Thousands(counts.Restored) + " put back, ";
  if (counts.AlreadyBack > 0)
    summary += Thousands(counts.AlreadyBack) + " had their earlier time already, ";
  summary += Thousands(counts.LeftAlone) + " left alone (changed since the run), " +
             Thousands(counts.Gone) + " gone";
  if (counts.Failed > 0) summary += ", " + Thousands(counts.Failed) + " failed";
  if (counts.Damaged > 0)
    summary += ", " + Thousands(counts.Damaged) +
               (counts.Damaged == 1 ? " damaged journal line" : " damaged journal lines") +
               " passed over";
  if (command.empty()) return summary;
  switch (step) {
    case NextStep::Undo:
      return summary + "; undo with: " + command;
    case NextStep::Redo:
      return summary + "; redo with: " + command;
    case NextStep::Finish:
      return summary + "; finish with: " + command;
  }
  return summary;
}

}  // namespace quillmark::cli
