// The console's side of a batch run: the progress line on standard error, each failure's
// warning on standard error as it happens (unless errors are ignored), each path that is not
// stamped named on standard error, the report on standard error at the end, and the per-file
// lines of --verbose and --dry-run on standard output. Outside text (names, Date texts) is
// escaped on a stream that goes to a terminal and exact on any other.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "batch/error_entry.h"
#include "batch/run_front_end.h"
#include "batch/stamped_moment.h"
#include "common/message_catalog.h"
#include "cli/console_text.h"
#include "cli/progress_line.h"
#include "platform/terminal.h"
#include "platform/time_zone.h"

namespace quillmark::cli {

struct ConsoleSettings {
  bool Progress = false;      // stderr can redraw a line, and not --quiet
  bool PrintStamped = false;  // --verbose without --quiet, or --dry-run
  bool DryRun = false;
  bool OutIsTerminal = false;  // escape outside text on stdout
  bool ErrIsTerminal = false;  // escape outside text on stderr
  // The language of the console's own words; as written (English) when null.
  const common::MessageCatalog* Texts = nullptr;
};

class ConsoleFrontEnd : public batch::RunFrontEnd {
 public:
  // terminal: for the progress line's width; zone: the run's, to show each stamped time in.
  ConsoleFrontEnd(std::ostream& out, std::ostream& err, const ConsoleSettings& settings,
                  const std::atomic<bool>& cancelFlag, platform::Terminal& terminal,
                  const platform::TimeZone& zone);

  void SetStatusText(const std::u16string& text) override;
  void SetProgressMax(int count) override;
  void SetProgressPosition(int count) override;
  void ShowWarning(const std::u16string& text) override;
  void ShowReport(const std::vector<std::u16string>& lines) override;
  bool CancellationRequested() override;
  void FileStamped(const std::u16string& fileName, common::TDateTime localTime) override;
  void FileFailed(const std::u16string& fileName, const std::u16string& detail) override;
  void StampFailed(const batch::ErrorEntry& entry, const std::u16string& detail) override;
  void PathSkipped(const std::u16string& path, const batch::SkippedPath& why) override;
  void FilesListed(int count) override { FListedCount = count; }
  void JournalStarted(const std::string& path) override { FJournalPath = path; }

  // Takes the progress line away; call before anything else is written at the end.
  void Finish();

  // The failures met so far as the run's report shows them; for a run that was interrupted,
  // which makes none itself.
  void ShowFailuresSoFar(const common::MessageCatalog& texts);

  int StampedCount() const { return FStampedCount; }
  int FailedCount() const { return static_cast<int>(FFailures.size()); }
  // What failed, file by file, in the order of the failures.
  std::vector<batch::FailureKind> FailureKinds() const;
  int SkippedCount() const { return FSkippedCount; }
  // The number of files on the run's list; -1 before the list was complete.
  int ListedCount() const { return FListedCount; }
  // The run's undo journal; empty when it keeps none (yet).
  const std::string& JournalPath() const { return FJournalPath; }
  // Whether the run was told to stop. A signal that comes after the run's last look at the
  // flag (while the report or the log is written) does not make a finished run a cancelled one.
  bool Cancelled() const { return FCancelled; }

 private:
  std::string outText(std::u16string_view text, LineBreaks lineBreaks) const;
  std::string errText(std::u16string_view text, LineBreaks lineBreaks) const;
  const common::MessageCatalog& texts() const;

  std::ostream& FOut;
  std::ostream& FErr;
  ConsoleSettings FSettings;
  const std::atomic<bool>& FCancelFlag;
  const platform::TimeZone& FZone;
  ProgressLine FProgress;
  batch::ErrorList FFailures;
  int FStampedCount = 0;
  int FSkippedCount = 0;
  int FListedCount = -1;
  std::string FJournalPath;
  bool FCancelled = false;
};

// "2019-07-15 08:00:00 -0400": the local date-time of the moment and the offset then.
std::u16string FormatShownTime(const batch::ShownTime& shown, const common::MessageCatalog& texts);

// Why a file failed, in the console's own words where they say more than the report's: "no
// Date header", a date outside what a file time holds, and a Date whose bytes are UTF-8 shown
// decoded as UTF-8; otherwise the failure text. One line: its line breaks become blanks.
std::u16string ConsoleReason(const batch::ErrorEntry& entry, const common::MessageCatalog& texts);

// The text padded with blanks to take at least columns on a terminal.
std::u16string PaddedToColumns(std::u16string text, int columns);

}  // namespace quillmark::cli
