#include "cli/journal_commands.h"

#include <memory>

#include "batch/stamped_moment.h"
#include "batch/undo_run.h"
#include "cli/console_text.h"
#include "cli/run_console.h"
#include "cli/run_summary.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::cli {
namespace {

// The words of --list-runs and --undo, kept together.
namespace text {
constexpr char kNothingToUndo[] = ": no run has changed a file yet; there is nothing to undo\n";
constexpr char kDidNotFinish[] = " recorded (the run did not finish)";
constexpr char kInterrupted[] = " (interrupted)";
constexpr char kUndoOf[] = "undo of ";
constexpr char kJournal[] = "  journal: ";
constexpr char kUnreadable[] = ": cannot list a run: ";
constexpr size_t kTargetsShown = 3;
}  // namespace text

// Characters a shell takes as they stand.
bool shellPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./+-=,:@%").find(c) != std::string_view::npos;
}

std::string shellQuoted(const std::string& text) {
  bool plain = !text.empty();
  for (const char c : text) plain = plain && shellPlain(c);
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string startText(platform::FileTime started, const platform::TimeZone& zone) {
  try {
    return FormatShownTime(batch::ShowMoment(started.Seconds, zone));
  } catch (const common::Exception&) {
    return "@" + batch::FileTimeText(started) + " UTC";
  }
}

std::string countsText(const batch::Journal& journal) {
  std::string counts;
  if (!journal.Ended) return Thousands(journal.RecordCount) + text::kDidNotFinish;
  if (journal.Undoes.empty())
    counts = Thousands(journal.Counts.Changed) + " stamped, " + Thousands(journal.Counts.Failed) +
             " failed";
  else
    counts = Thousands(journal.Counts.Changed) + " put back, " + Thousands(journal.Counts.Failed) +
             " not";
  return journal.Counts.Cancelled ? counts + text::kInterrupted : counts;
}

// What the run was given, as a person reads it: up to three paths, then how many more.
std::u16string pathsText(const batch::Journal& journal) {
  if (!journal.Undoes.empty()) return common::TextFromUtf8(text::kUndoOf + journal.Undoes);
  std::u16string paths;
  for (size_t i = 0; i < journal.Targets.size() && i < text::kTargetsShown; ++i)
    paths += (i == 0 ? u"" : u", ") + common::TextFromUtf8(journal.Targets[i]);
  if (journal.Targets.size() > text::kTargetsShown)
    paths += common::AsciiToText(
        " and " + Thousands(static_cast<int64_t>(journal.Targets.size() - text::kTargetsShown)) +
        " more");
  return paths;
}

}  // namespace

std::string UndoCommand(const std::string& journalPath, const std::string& folder,
                        const platform::FileSystem& files) {
  std::string command = std::string(kProgramName) + " --undo";
  try {
    const std::vector<std::string> journals = batch::JournalFiles(folder, files);
    if (!journals.empty() && journals.back() == journalPath) return command;
  } catch (const batch::EJournalError&) {
  }
  return command + "=" + shellQuoted(journalPath);
}

int ListRuns(std::ostream& out, std::ostream& err, const ConsoleSettings& console,
             const std::string& folder, const platform::Services& services) {
  int status = kExitStamped;
  for (const std::string& path : batch::JournalFiles(folder, services.Files)) {
    batch::Journal journal;
    try {
      journal = batch::ReadJournal(path, services.Files, false);
    } catch (const batch::EJournalError& e) {
      err << kProgramName << text::kUnreadable
          << ConsoleText(e.Message(), console.ErrIsTerminal, LineBreaks::Escape) << '\n';
      status = kExitSomeFailed;
      continue;
    }
    out << startText(journal.Started, services.Zone) << "  "
        << ConsoleText(common::TextFromUtf8(journal.Program), console.OutIsTerminal,
                       LineBreaks::Escape)
        << "  " << countsText(journal) << "  "
        << ConsoleText(pathsText(journal), console.OutIsTerminal, LineBreaks::Escape) << '\n'
        << text::kJournal
        << ConsoleText(common::TextFromUtf8(path), console.OutIsTerminal, LineBreaks::Escape)
        << '\n';
  }
  return status;
}

int UndoFromJournal(const Options& options, ConsoleFrontEnd& frontEnd, std::ostream& err,
                    const ConsoleSettings& console, const batch::JournalSettings& journal,
                    const platform::Services& services, const common::MessageCatalog& texts) {
  const std::string path = options.UndoJournal.empty()
                               ? batch::LatestJournal(journal.Folder, services.Files)
                               : common::PathToBytes(options.UndoJournal);
  if (path.empty()) {
    if (!options.Quiet) err << kProgramName << text::kNothingToUndo;
    return kExitStamped;
  }
  // Read before the undo's own journal is made, which may remove the oldest ones.
  const batch::Journal undone = batch::ReadJournal(path, services.Files, true);
  std::unique_ptr<batch::JournalWriter> own;
  if (!options.NoJournal)
    own = std::make_unique<batch::JournalWriter>(journal, std::vector<std::u16string>{}, path,
                                                 services.Files);
  const batch::UndoCounts counts =
      batch::UndoJournal(undone, own.get(), options.IgnoreErrors, frontEnd, services, texts);
  std::string ownPath;
  if (own) {
    const int notPutBack = counts.LeftAlone + counts.Gone + counts.Failed;
    own->Finish({counts.Files, counts.Restored, notPutBack, counts.Cancelled});
    if (own->RecordCount() > 0) ownPath = own->Path();
  }
  frontEnd.Finish();
  if (counts.Cancelled) frontEnd.ShowFailuresSoFar(texts);
  if (!options.Quiet) {
    const UndoSummaryCounts summary{counts.Files,     counts.Restored, counts.AlreadyBack,
                                    counts.LeftAlone, counts.Gone,     counts.Failed,
                                    counts.Cancelled};
    const std::string undo =
        ownPath.empty() ? "" : UndoCommand(ownPath, journal.Folder, services.Files);
    err << ConsoleText(common::TextFromUtf8(UndoSummary(summary, undo)), console.ErrIsTerminal,
                       LineBreaks::Escape)
        << '\n';
  }
  if (counts.Cancelled) return kExitCancelled;
  return counts.LeftAlone + counts.Gone + counts.Failed > 0 ? kExitSomeFailed : kExitStamped;
}

}  // namespace quillmark::cli
