#include "cli/journal_commands.h"

#include <memory>
#include <utility>

#include "batch/run_history.h"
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
constexpr char kAllTakenBack[] =
    ": every kept run that changed a file is taken back already; there is nothing to undo\n";
constexpr char kNothingToRedo[] = ": no undo to take back; there is nothing to redo\n";
constexpr char kPassedOver[] = ": passed over a run: ";
constexpr char kTakenBack[] = ", taken back";
constexpr char kUnfinished[] = ", unfinished";
constexpr char kDamagedLine[] = " damaged line";
constexpr char kDamagedLines[] = " damaged lines";
constexpr char kDamagedAt[] = " (line ";
constexpr char kNoFileChanged[] =
    ": no file was changed; give --no-journal to undo without an undo journal\n";
constexpr char kDidNotFinish[] = " recorded (the run did not finish)";
constexpr char kInterrupted[] = " (interrupted)";
constexpr char kUndoOf[] = "undo of ";
constexpr char kRedoOf[] = "redo of ";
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

// "1 damaged line (line 251)", "12 damaged lines (line 3, 4, 9, …)".
std::string damageText(const batch::Journal& journal) {
  std::string damage = Thousands(journal.DamagedLines) +
                       (journal.DamagedLines == 1 ? text::kDamagedLine : text::kDamagedLines) +
                       text::kDamagedAt;
  for (size_t i = 0; i < journal.DamagedLineNumbers.size(); ++i)
    damage += (i == 0 ? "" : ", ") + std::to_string(journal.DamagedLineNumbers[i]);
  if (static_cast<size_t>(journal.DamagedLines) > journal.DamagedLineNumbers.size())
    damage += ", …";
  return damage + ")";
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
std::u16string pathsText(const batch::HistoryEntry& entry) {
  const batch::Journal& journal = entry.Head;
  if (!journal.Undoes.empty())
    return common::TextFromUtf8(
        (entry.Kind == batch::RunKind::Redo ? text::kRedoOf : text::kUndoOf) + journal.Undoes);
  std::u16string paths;
  for (size_t i = 0; i < journal.Targets.size() && i < text::kTargetsShown; ++i)
    paths += (i == 0 ? u"" : u", ") + common::TextFromUtf8(journal.Targets[i]);
  if (journal.Targets.size() > text::kTargetsShown)
    paths += common::AsciiToText(
        " and " + Thousands(static_cast<int64_t>(journal.Targets.size() - text::kTargetsShown)) +
        " more");
  return paths;
}

std::string commandFor(const char* option) { return std::string(kProgramName) + option; }
std::string undoCommandOf(const std::string& journalPath) {
  return commandFor(" --undo=") + shellQuoted(journalPath);
}

const batch::HistoryEntry* entryOf(const std::vector<batch::HistoryEntry>& history,
                                   const std::string& journalPath) {
  for (const batch::HistoryEntry& entry : history)
    if (batch::SameJournal(entry.Path, journalPath)) return &entry;
  return nullptr;
}

// What follows an undo: the command that finishes it when it stopped early, else the one that
// takes it back (a redo for an undo, an undo for a redo), plain where the history chooses the
// same journal.
std::pair<NextStep, std::string> nextStep(bool redo, bool finished, const std::string& undone,
                                          const std::string& ownPath,
                                          const batch::Journal& undoneJournal,
                                          const std::string& folder,
                                          const platform::FileSystem& files) {
  std::vector<batch::HistoryEntry> history;
  try {
    history = batch::ReadRunHistory(folder, files);
  } catch (const batch::EJournalError&) {
  }
  if (!finished) {
    const batch::HistoryChoice choice =
        redo ? batch::ChooseRedo(history) : batch::ChooseUndo(history);
    return {NextStep::Finish, batch::SameJournal(choice.Journal, undone)
                                  ? commandFor(redo ? " --redo" : " --undo")
                                  : undoCommandOf(undone)};
  }
  if (ownPath.empty()) return {NextStep::Redo, ""};
  if (!redo) {
    const batch::HistoryChoice choice = batch::ChooseRedo(history);
    return {NextStep::Redo, batch::SameJournal(choice.Journal, ownPath) ? commandFor(" --redo")
                                                                        : undoCommandOf(ownPath)};
  }
  // A redo is taken back by undoing once more the run its undo took back.
  const batch::HistoryChoice choice = batch::ChooseUndo(history);
  return {NextStep::Undo,
          !choice.Finishes && batch::SameJournal(choice.Journal, undoneJournal.Undoes)
              ? commandFor(" --undo")
              : undoCommandOf(ownPath)};
}

}  // namespace

std::string UndoCommand(const std::string& journalPath, const std::string& folder,
                        const platform::FileSystem& files) {
  try {
    const std::vector<batch::HistoryEntry> history = batch::ReadRunHistory(folder, files);
    const batch::HistoryEntry* entry = entryOf(history, journalPath);
    if (entry && entry->Unreadable.empty() && !entry->Head.ChangesTimes) return "";
    const batch::HistoryChoice choice = batch::ChooseUndo(history);
    if (!choice.Finishes && batch::SameJournal(choice.Journal, journalPath))
      return commandFor(" --undo");
  } catch (const batch::EJournalError&) {
  }
  return undoCommandOf(journalPath);
}

int ListRuns(std::ostream& out, std::ostream& err, const ConsoleSettings& console,
             const std::string& folder, const platform::Services& services) {
  int status = kExitStamped;
  for (const batch::HistoryEntry& entry : batch::ReadRunHistory(folder, services.Files)) {
    if (!entry.Unreadable.empty()) {
      err << kProgramName << text::kUnreadable
          << ConsoleText(entry.Unreadable, console.ErrIsTerminal, LineBreaks::Escape) << '\n';
      status = kExitSomeFailed;
      continue;
    }
    const batch::Journal& journal = entry.Head;
    std::string counts = countsText(journal);
    if (entry.TakenBack) counts += text::kTakenBack;
    if (entry.Unfinished) counts += text::kUnfinished;
    if (journal.DamagedLines > 0) {
      counts += ", " + damageText(journal);
      status = kExitSomeFailed;
    }
    out << startText(journal.Started, services.Zone) << "  "
        << ConsoleText(common::TextFromUtf8(journal.Program), console.OutIsTerminal,
                       LineBreaks::Escape)
        << "  " << counts << "  "
        << ConsoleText(pathsText(entry), console.OutIsTerminal, LineBreaks::Escape) << '\n'
        << text::kJournal
        << ConsoleText(common::TextFromUtf8(entry.Path), console.OutIsTerminal, LineBreaks::Escape)
        << '\n';
  }
  return status;
}

int UndoFromJournal(const Options& options, ConsoleFrontEnd& frontEnd, std::ostream& err,
                    const ConsoleSettings& console, const batch::JournalSettings& journal,
                    const platform::Services& services, const common::MessageCatalog& texts) {
  const auto complain = [&](std::u16string_view message) {
    err << kProgramName << ": " << ConsoleText(message, console.ErrIsTerminal, LineBreaks::Keep)
        << '\n';
  };
  std::string path = common::PathToBytes(options.UndoJournal);
  if (path.empty()) {
    const std::vector<batch::HistoryEntry> history =
        batch::ReadRunHistory(journal.Folder, services.Files);
    // A journal that cannot be read cannot be chosen; nothing is passed over without a word.
    for (const batch::HistoryEntry& entry : history)
      if (!entry.Unreadable.empty() && !options.Quiet)
        err << kProgramName << text::kPassedOver
            << ConsoleText(entry.Unreadable, console.ErrIsTerminal, LineBreaks::Escape) << '\n';
    path = (options.Redo ? batch::ChooseRedo(history) : batch::ChooseUndo(history)).Journal;
    if (path.empty()) {
      bool anyChanged = false;
      for (const batch::HistoryEntry& entry : history)
        anyChanged = anyChanged || (entry.Kind == batch::RunKind::Stamp && entry.Head.ChangesTimes);
      if (!options.Quiet)
        err << kProgramName
            << (options.Redo ? text::kNothingToRedo
                : anyChanged ? text::kAllTakenBack
                             : text::kNothingToUndo);
      return kExitStamped;
    }
  }
  // Read before the undo's own journal is made, which may remove the oldest ones.
  const batch::Journal undone = batch::ReadJournal(path, services.Files, true);
  // A redo takes back an undo: an undo of a journal that is itself an undo (and not a redo).
  bool redo = false;
  if (!undone.Undoes.empty()) {
    try {
      const std::vector<batch::HistoryEntry> history =
          batch::ReadRunHistory(journal.Folder, services.Files);
      const batch::HistoryEntry* entry = entryOf(history, path);
      redo = entry ? entry->Kind == batch::RunKind::Undo : true;
    } catch (const batch::EJournalError&) {
      redo = true;
    }
  }
  std::unique_ptr<batch::JournalWriter> own;
  if (!options.NoJournal) {
    try {
      own = std::make_unique<batch::JournalWriter>(journal, std::vector<std::u16string>{}, path,
                                                   services.Files);
    } catch (const batch::EJournalError& e) {
      frontEnd.Finish();
      complain(e.Message());
      err << kProgramName << text::kNoFileChanged;
      return kExitUnexpected;
    }
    // Also an undo that finds every file back already takes its run back.
    own->KeepWithoutRecords();
  }
  batch::UndoCounts counts;
  std::u16string stop;
  try {
    batch::UndoJournal(undone, own.get(), options.IgnoreErrors, frontEnd, services, texts, counts);
  } catch (const batch::EJournalError& e) {
    stop = e.Message();
  }
  const int notPutBack = counts.LeftAlone + counts.Gone + counts.Failed;
  std::string ownPath;
  if (own) {
    // An undo stopped by its own journal has no end line: it reads as unfinished.
    if (stop.empty()) own->Finish({counts.Files, counts.Restored, notPutBack, counts.Cancelled});
    ownPath = own->Path();
    own.reset();
  }
  frontEnd.Finish();
  if (counts.Cancelled || !stop.empty()) frontEnd.ShowFailuresSoFar(texts);
  if (!options.Quiet) {
    const UndoSummaryCounts summary{counts.Files,     counts.Restored,  counts.AlreadyBack,
                                    counts.LeftAlone, counts.Gone,      counts.Failed,
                                    counts.Damaged,   counts.Cancelled, !stop.empty()};
    const auto [step, command] = nextStep(redo, !counts.Cancelled && stop.empty(), path, ownPath,
                                          undone, journal.Folder, services.Files);
    err << ConsoleText(common::TextFromUtf8(UndoSummary(summary, step, command)),
                       console.ErrIsTerminal, LineBreaks::Escape)
        << '\n';
  }
  if (!stop.empty()) {
    complain(stop);
    if (counts.Restored == 0) err << kProgramName << text::kNoFileChanged;
    return kExitUnexpected;
  }
  if (counts.Cancelled) return kExitCancelled;
  return notPutBack + counts.Damaged > 0 ? kExitSomeFailed : kExitStamped;
}

}  // namespace quillmark::cli
