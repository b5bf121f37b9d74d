#include "cli/run_console.h"

#include <deque>
#include <exception>

#include "batch/run_batch.h"
#include "cli/console_front_end.h"
#include "cli/console_text.h"
#include "cli/journal_commands.h"
#include "cli/options.h"
#include "cli/run_summary.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::cli {
namespace {

constexpr common::CatalogId kCancelled = common::N_(u"キャンセルされました。");
constexpr common::CatalogId kNoFileChanged =
    common::N_(u"no file was changed; give --no-journal to stamp without an undo journal");

}  // namespace

int RunConsole(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               platform::Terminal& terminal, const std::atomic<bool>& cancelFlag,
               const platform::Services& services, const batch::JournalSettings& journal,
               const common::MessageCatalog& texts) {
  const bool errIsTerminal = terminal.IsTerminal(platform::ConsoleStream::Error);
  // A complaint or a failure text may quote an argument or a path.
  const auto complain = [&](std::u16string_view message) {
    err << kProgramName << ": " << ConsoleText(message, errIsTerminal, LineBreaks::Keep) << '\n';
  };
  Options options;
  try {
    options = ParseOptions(arguments);
  } catch (const UsageError& e) {
    complain(common::ExceptionText(e));
    err << "Try '" << kProgramName << " --help' for more information.\n";
    return kExitUsage;
  }
  if (options.Help) {
    out << HelpText(kProgramName);
    return kExitStamped;
  }
  if (options.Version) {
    out << VersionText();
    return kExitStamped;
  }

  ConsoleSettings console;
  console.Progress = terminal.CanRedrawLine(platform::ConsoleStream::Error) && !options.Quiet;
  console.PrintStamped = options.DryRun || (options.Verbose && !options.Quiet);
  console.DryRun = options.DryRun;
  console.OutIsTerminal = terminal.IsTerminal(platform::ConsoleStream::Output);
  console.ErrIsTerminal = errIsTerminal;
  console.Texts = &texts;
  console.Kinds = options.Kinds;
  ConsoleFrontEnd frontEnd(out, err, console, cancelFlag, terminal, services.Zone);

  if (options.ListRuns || options.Undo || options.Redo) {
    try {
      if (options.ListRuns) return ListRuns(out, err, console, journal.Folder, services);
      const int status = UndoFromJournal(options, frontEnd, err, console, journal, services, texts);
      if (status == kExitCancelled) complain(texts.Translate(kCancelled.Text()));
      return status;
    } catch (const std::exception& e) {
      frontEnd.Finish();
      complain(common::ExceptionUserText(e).In(texts));
      return kExitUnexpected;
    }
  }

  batch::RunSettings settings;
  settings.IgnoreErrors = options.IgnoreErrors;
  settings.ErrorLogPath = options.ErrorLogPath;
  settings.DryRun = options.DryRun;
  settings.Strict = options.Strict;
  settings.FallbackReceived = options.FallbackReceived;
  settings.Kinds = options.Kinds;
  // Read ahead; with -i the pool stamps too, several files at once.
  settings.Ahead = batch::kProgramReadAhead;
  settings.Ahead.Stamps = options.IgnoreErrors;
  if (!options.NoJournal) settings.Journal = journal;
  settings.Texts = &texts;

  // The summary: how many files, what became of them, and how to take the run back.
  const auto summarize = [&](bool stopped) {
    if (options.Quiet || (stopped && frontEnd.StampedCount() == 0)) return;
    RunCounts counts;
    counts.Files = frontEnd.ListedCount();
    counts.Stamped = frontEnd.StampedCount();
    counts.Failed = frontEnd.FailedCount();
    counts.Skipped = frontEnd.SkippedCount();
    counts.DryRun = options.DryRun;
    counts.Cancelled = frontEnd.Cancelled();
    counts.Stopped = stopped;
    const std::string undo =
        frontEnd.JournalPath().empty() || frontEnd.StampedCount() == 0
            ? ""
            : UndoCommand(frontEnd.JournalPath(), journal.Folder, services.Files);
    err << ConsoleText(RunSummary(counts, undo).In(texts), errIsTerminal, LineBreaks::Escape)
        << '\n';
    const common::UserText byReason = FailuresByReason(frontEnd.FailureKinds());
    if (!byReason.Empty())
      err << ConsoleText(byReason.In(texts), errIsTerminal, LineBreaks::Escape) << '\n';
    for (const common::UserText& line : LeftAloneLines(frontEnd.LeftAloneCounts()))
      err << ConsoleText(line.In(texts), errIsTerminal, LineBreaks::Escape) << '\n';
  };

  std::deque<std::u16string> targets(options.Paths.begin(), options.Paths.end());
  try {
    batch::RunBatch(targets, settings, frontEnd, services);
  } catch (const std::exception& e) {
    // The summary first, the reason the run could not go on last. A run that went through its
    // files (and then could not write its log) was not stopped early.
    frontEnd.Finish();
    summarize(frontEnd.ListedCount() < 0 ||
              frontEnd.StampedCount() + frontEnd.FailedCount() < frontEnd.ListedCount());
    complain(common::ExceptionUserText(e).In(texts));
    if (dynamic_cast<const batch::EJournalError*>(&e) && frontEnd.StampedCount() == 0)
      complain(texts.Translate(kNoFileChanged.Text()));
    return kExitUnexpected;
  }
  frontEnd.Finish();
  if (frontEnd.Cancelled()) {
    // The run makes no report when it is interrupted; the failures met so far are shown here
    // (and, as before, no error log is written).
    frontEnd.ShowFailuresSoFar(texts);
    summarize(false);
    complain(texts.Translate(kCancelled.Text()));
    return kExitCancelled;
  }
  summarize(false);
  // A path that was named but not stamped is a failure too, though not one of the report's.
  return frontEnd.FailedCount() + frontEnd.SkippedCount() > 0 ? kExitSomeFailed : kExitStamped;
}

}  // namespace quillmark::cli
