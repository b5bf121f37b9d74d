// The console's side of a batch run: the progress line on standard error, each failure's
// warning on standard error as it happens (unless errors are ignored), the report on standard
// error at the end, and the per-file lines of --verbose and --dry-run on standard output.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "batch/run_front_end.h"
#include "cli/progress_line.h"

namespace quillmark::cli {

struct ConsoleSettings {
  bool Progress = false;      // stderr is a terminal, TERM is not dumb, and not --quiet
  bool PrintStamped = false;  // --verbose without --quiet, or --dry-run
  bool DryRun = false;
};

class ConsoleFrontEnd : public batch::RunFrontEnd {
 public:
  ConsoleFrontEnd(std::ostream& out, std::ostream& err, const ConsoleSettings& settings,
                  const std::atomic<bool>& cancelFlag);

  void SetStatusText(const std::u16string& text) override;
  void SetProgressMax(int count) override;
  void SetProgressPosition(int count) override;
  void ShowWarning(const std::u16string& text) override;
  void ShowReport(const std::vector<std::u16string>& lines) override;
  bool CancellationRequested() override;
  void FileStamped(const std::u16string& fileName, common::TDateTime localTime) override;
  void FileFailed(const std::u16string& fileName, const std::u16string& detail) override;

  // Takes the progress line away; call before anything else is written at the end.
  void Finish();

  int FailedCount() const { return FFailedCount; }

  // Whether the run was told to stop. A signal that comes after the run's last look at the
  // flag (while the report or the log is written) does not make a finished run a cancelled one.
  bool Cancelled() const { return FCancelled; }

 private:
  std::ostream& FOut;
  std::ostream& FErr;
  ConsoleSettings FSettings;
  const std::atomic<bool>& FCancelFlag;
  ProgressLine FProgress;
  int FFailedCount = 0;
  bool FCancelled = false;
};

// "2011-03-15 10:20:30".
std::string FormatLocalTime(common::TDateTime localTime);

// A text for the terminal: UTF-8 (names that are not show U+FFFD), CR LF as LF.
std::string TerminalText(const std::u16string& text);

}  // namespace quillmark::cli
