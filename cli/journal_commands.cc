/*
 * Lists the runs kept as undo journals, works out the shell command that undoes one, and carries
 * out an undo or a redo. The history of runs decides which journal a plain --undo or --redo would
 * take, and a suggested command names its journal where that choice does not fit. UndoFromJournal
 * settles on a journal, reads it, opens one of its own, has the undo done, then sums up and
 * suggests the next step. The order matters: the old journal is read before the new one is made,
 * and the new one is let go before the history is read again.
 */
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

using common::N_;
using common::NN_;
using common::UserText;

// How many of a run's paths --list-runs shows.
constexpr size_t kTargetsShown = 3;

UserText number(int64_t count) { return UserText::Plain(common::AsciiToText(Thousands(count))); }

// Characters a shell takes as they stand.
bool shellPlain(char c) {
  // A character missing from this set only causes needless quotes, while one wrongly added could
  // be expanded or split by the shell. Blanks, ~ and * are not in it.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./+-=,:@%").find(c) != std::string_view::npos;
}

std::string shellQuoted(const std::string& text) {
  // An empty text does not count as plain: it comes out as '', since without quotes the argument
  // would vanish from the command.
  bool plain = !text.empty();
  for (const char c : text) plain = plain && shellPlain(c);
  if (plain) return text;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
  // escaped one and opens them again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::u16string startText(platform::FileTime started, const platform::TimeZone& zone,
                         const common::MessageCatalog& texts) {
  // A start time that cannot be shown in the zone must not end the whole listing, so it falls back
  // to the stored time with @ in front.
  try {
    return FormatShownTime(batch::ShowMoment(started.Seconds, zone), texts);
  } catch (const common::Exception&) {
    return common::AsciiToText("@" + batch::FileTimeText(started) + " UTC");
  }
}

UserText countsText(const batch::Journal& journal) {
  // A journal without its end gives only the number of its records; Counts is used below just for
  // a run that ended.
  if (!journal.Ended)
    return UserText(N_(u"%1 recorded (the run did not finish)"), {number(journal.RecordCount)});
  UserText counts = journal.Undoes.empty()
                        ? UserText(N_(u"%1 stamped, %2 failed"),
                                   {number(journal.Counts.Changed), number(journal.Counts.Failed)})
                        : UserText(N_(u"%1 put back, %2 not"),
                                   {number(journal.Counts.Changed), number(journal.Counts.Failed)});
  // An interrupted run can still have ended its journal: UndoFromJournal passes Cancelled on to
  // Finish.
  return journal.Counts.Cancelled ? UserText(N_(u"%1 (interrupted)"), {std::move(counts)}) : counts;
}

// "1 damaged line (line 251)", "12 damaged lines (line 3, 4, 9, …)".
UserText damageText(const batch::Journal& journal) {
  std::u16string lines;
  for (size_t i = 0; i < journal.DamagedLineNumbers.size(); ++i)
    lines +=
        (i == 0 ? u"" : u", ") + common::AsciiToText(std::to_string(journal.DamagedLineNumbers[i]));
  // DamagedLineNumbers can hold fewer numbers than DamagedLines counts; the dots then say that the
  // list goes on.
  if (static_cast<size_t>(journal.DamagedLines) > journal.DamagedLineNumbers.size())
    lines += u", …";
  return UserText(NN_(u"%1 damaged line (line %2)", u"%1 damaged lines (line %2)"),
                  static_cast<uint64_t>(journal.DamagedLines),
                  {number(journal.DamagedLines), UserText::Plain(lines)});
}

// What the run was given, as a person reads it: up to three paths, then how many more.
UserText pathsText(const batch::HistoryEntry& entry) {
  const batch::Journal& journal = entry.Head;
  // An undo is described by the journal it took back, not by targets: UndoFromJournal gives its
  // writer an empty list of them.
  if (!journal.Undoes.empty()) {
    const UserText undone = UserText::Outside(common::TextFromUtf8(journal.Undoes));
    return entry.Kind == batch::RunKind::Redo ? UserText(N_(u"redo of %1"), {undone})
                                              : UserText(N_(u"undo of %1"), {undone});
  }
  std::u16string paths;
  for (size_t i = 0; i < journal.Targets.size() && i < kTargetsShown; ++i)
    paths += (i == 0 ? u"" : u", ") + common::TextFromUtf8(journal.Targets[i]);
  // Five targets show as the first three and "2 more"; three or fewer show in full without that
  // ending.
  if (journal.Targets.size() <= kTargetsShown) return UserText::Outside(paths);
  return UserText(N_(u"%1 and %2 more"),
                  {UserText::Outside(paths),
                   number(static_cast<int64_t>(journal.Targets.size() - kTargetsShown))});
}

// The option brings its own leading blank, as in " --undo"; none is added here.
std::string commandFor(const char* option) { return std::string(kProgramName) + option; }
std::string undoCommandOf(const std::string& journalPath) {
  return commandFor(" --undo=") + shellQuoted(journalPath);
}

// The result points into the caller's vector and holds only while that vector lives unchanged;
// null means that the journal is not in it.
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
  // The undo itself is over by now, so a history that cannot be read must not make it fail; the
  // list stays empty and the choices below are made from that.
  try {
    history = batch::ReadRunHistory(folder, files);
  } catch (const batch::EJournalError&) {
  }
  if (!finished) {
    // An undo that stopped early is finished by undoing the same journal again, so the plain
    // option is offered only when the history would choose that one.
    const batch::HistoryChoice choice =
        redo ? batch::ChooseRedo(history) : batch::ChooseUndo(history);
    return {NextStep::Finish, batch::SameJournal(choice.Journal, undone)
                                  ? commandFor(redo ? " --redo" : " --undo")
                                  : undoCommandOf(undone)};
  }
  // With --no-journal the undo left nothing that could be taken back, so there is no command to
  // offer.
  if (ownPath.empty()) return {NextStep::Redo, ""};
  if (!redo) {
    const batch::HistoryChoice choice = batch::ChooseRedo(history);
    return {NextStep::Redo, batch::SameJournal(choice.Journal, ownPath) ? commandFor(" --redo")
                                                                        : undoCommandOf(ownPath)};
  }
  // A redo is taken back by undoing once more the run its undo took back.
  const batch::HistoryChoice choice = batch::ChooseUndo(history);
  // Take run A, its undo B and a redo C of B: undone is B, and its Undoes names A. A plain --undo
  // fits when the history picks A and Finishes is not set; otherwise the command names C, the
  // redo's own journal.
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
    // An empty command tells the caller that there is nothing to undo: the run is in the history,
    // could be read and changed no times. Head is looked at only when Unreadable is empty.
    if (entry && entry->Unreadable.Empty() && !entry->Head.ChangesTimes) return "";
    const batch::HistoryChoice choice = batch::ChooseUndo(history);
    // The short form is given only if a plain --undo would start on this very journal, not finish
    // an earlier undo.
    if (!choice.Finishes && batch::SameJournal(choice.Journal, journalPath))
      return commandFor(" --undo");
  } catch (const batch::EJournalError&) {
  }
  // Also reached when the history cannot be read, since a command that names its journal does not
  // depend on the history's choice.
  return undoCommandOf(journalPath);
}

int ListRuns(std::ostream& out, std::ostream& err, const ConsoleSettings& console,
             const std::string& folder, const platform::Services& services) {
  const common::MessageCatalog& texts = console.Texts ? *console.Texts : common::SourceLanguage();
  int status = kExitStamped;
  // An EJournalError from this read is not caught here and goes to the caller. A single run that
  // cannot be read arrives as an entry with Unreadable set.
  for (const batch::HistoryEntry& entry : batch::ReadRunHistory(folder, services.Files)) {
    if (!entry.Unreadable.Empty()) {
      err << kProgramName << ": "
          << ConsoleText(UserText(N_(u"cannot list a run: %1"), {entry.Unreadable}).In(texts),
                         console.ErrIsTerminal, LineBreaks::Escape)
          << '\n';
      // One unreadable run changes the exit status but does not keep the others from being listed.
      status = kExitSomeFailed;
      continue;
    }
    const batch::Journal& journal = entry.Head;
    UserText counts = countsText(journal);
    if (entry.TakenBack) counts += UserText(N_(u", taken back"));
    if (entry.Unfinished) counts += UserText(N_(u", unfinished"));
    // Damage is shown and also changes the exit status, while a run that is merely unfinished or
    // taken back leaves it alone.
    if (journal.DamagedLines > 0) {
      counts += UserText(N_(u", %1"), {damageText(journal)});
      status = kExitSomeFailed;
    }
    // A run takes two lines, and its fields can hold outside text, so on a terminal a line break
    // inside a field is escaped.
    const auto shown = [&](std::u16string_view text) {
      return ConsoleText(text, console.OutIsTerminal, LineBreaks::Escape);
    };
    out << shown(startText(journal.Started, services.Zone, texts)) << "  "
        << shown(common::TextFromUtf8(journal.Program)) << "  " << shown(counts.In(texts)) << "  "
        << shown(pathsText(entry).In(texts)) << '\n'
        << "  "
        << shown(UserText(N_(u"journal: %1"), {UserText::Outside(common::TextFromUtf8(entry.Path))})
                     .In(texts))
        << '\n';
  }
  return status;
}

int UndoFromJournal(const Options& options, ConsoleFrontEnd& frontEnd, std::ostream& err,
                    const ConsoleSettings& console, const batch::JournalSettings& journal,
                    const platform::Services& services, const common::MessageCatalog& texts) {
  const auto complain = [&](const UserText& message) {
    err << kProgramName << ": "
        << ConsoleText(message.In(texts), console.ErrIsTerminal, LineBreaks::Keep) << '\n';
  };
  // Said only when the undo's own journal could not be made, or failed before a single file was
  // restored; after that the words would be untrue.
  const UserText noFileChanged(
      N_(u"no file was changed; give --no-journal to undo without an undo journal"));
  std::string path = common::PathToBytes(options.UndoJournal);
  if (path.empty()) {
    const std::vector<batch::HistoryEntry> history =
        batch::ReadRunHistory(journal.Folder, services.Files);
    // A journal that cannot be read cannot be chosen; nothing is passed over without a word.
    for (const batch::HistoryEntry& entry : history)
      if (!entry.Unreadable.Empty() && !options.Quiet)
        err << kProgramName << ": "
            << ConsoleText(UserText(N_(u"passed over a run: %1"), {entry.Unreadable}).In(texts),
                           console.ErrIsTerminal, LineBreaks::Escape)
            << '\n';
    path = (options.Redo ? batch::ChooseRedo(history) : batch::ChooseUndo(history)).Journal;
    // Having nothing to take back is no failure: the status is kExitStamped, and --quiet drops
    // only the message.
    if (path.empty()) {
      // Tells a history whose changing runs are all taken back from one where no run changed a
      // file, as the two get different messages.
      bool anyChanged = false;
      for (const batch::HistoryEntry& entry : history)
        anyChanged = anyChanged || (entry.Kind == batch::RunKind::Stamp && entry.Head.ChangesTimes);
      if (!options.Quiet)
        complain(options.Redo ? UserText(N_(u"no undo to take back; there is nothing to redo"))
                 : anyChanged
                     ? UserText(N_(u"every kept run that changed a file is taken back already; there is nothing to undo"))
                     : UserText(N_(u"no run has changed a file yet; there is nothing to undo")));
      return kExitStamped;
    }
  }
  // Read before the undo's own journal is made, which may remove the oldest ones.
  const batch::Journal undone = batch::ReadJournal(path, services.Files, true);
  // A redo takes back an undo: an undo of a journal that is itself an undo (and not a redo).
  bool redo = false;
  // Only a journal that itself undoes another can make this a redo, and undoing a redo is an undo
  // again. When the journal is not in the folder's history, or the history cannot be read, its
  // kind is unknown and it is taken for an undo, so redo becomes true.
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
    // The undo's own journal is opened before UndoJournal touches a file, so a failure here can
    // end the command with nothing changed.
    try {
      own = std::make_unique<batch::JournalWriter>(journal, std::vector<std::u16string>{}, path,
                                                   services.Files);
    } catch (const batch::EJournalError& e) {
      frontEnd.Finish();
      complain(e.Text());
      complain(noFileChanged);
      return kExitUnexpected;
    }
    // Also an undo that finds every file back already takes its run back.
    own->KeepWithoutRecords();
  }
  // Declared outside the try, so that what was restored before a journal error is still known for
  // the summary and the exit status.
  batch::UndoCounts counts;
  UserText stop;
  try {
    batch::UndoJournal(undone, own.get(), options.IgnoreErrors, frontEnd, services, texts, counts);
  } catch (const batch::EJournalError& e) {
    stop = e.Text();
  }
  const bool stopped = !stop.Empty();
  // AlreadyBack is left out, since those files need nothing more. With LeftAlone 2, Gone 1 and
  // Failed 0, the journal gets 3 as its count of files not put back.
  const int notPutBack = counts.LeftAlone + counts.Gone + counts.Failed;
  std::string ownPath;
  if (own) {
    // An undo stopped by its own journal has no end line: it reads as unfinished.
    if (!stopped) own->Finish({counts.Files, counts.Restored, notPutBack, counts.Cancelled});
    ownPath = own->Path();
    // The path is copied first because own is null from here on. The writer must also be gone
    // before nextStep reads the history, which can include this journal.
    own.reset();
  }
  frontEnd.Finish();
  // Failures are shown here only for an undo cut short, and after Finish has taken the progress
  // line away.
  if (counts.Cancelled || stopped) frontEnd.ShowFailuresSoFar(texts);
  if (!options.Quiet) {
    const UndoSummaryCounts summary{counts.Files,     counts.Restored,  counts.AlreadyBack,
                                    counts.LeftAlone, counts.Gone,      counts.Failed,
                                    counts.Damaged,   counts.Cancelled, stopped};
    // Cancelled and stopped both count as not finished, so nextStep then suggests going on with
    // path instead of taking the undo back.
    const auto [step, command] = nextStep(redo, !counts.Cancelled && !stopped, path, ownPath,
                                          undone, journal.Folder, services.Files);
    err << ConsoleText(UndoSummary(summary, step, command).In(texts), console.ErrIsTerminal,
                       LineBreaks::Escape)
        << '\n';
  }
  // Tested before Cancelled, so a journal error decides the exit status when both hold.
  if (stopped) {
    complain(stop);
    if (counts.Restored == 0) complain(noFileChanged);
    return kExitUnexpected;
  }
  if (counts.Cancelled) return kExitCancelled;
  // Damaged lines count too: an undo that put every file back but met one damaged line still ends
  // with kExitSomeFailed.
  return notPutBack + counts.Damaged > 0 ? kExitSomeFailed : kExitStamped;
}

}  // namespace quillmark::cli
