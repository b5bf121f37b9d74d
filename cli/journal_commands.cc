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

using common::N_;
using common::UserText;

// How many of a run's paths --list-runs shows.
constexpr size_t kTargetsShown = 3;

UserText number(int64_t count) { return UserText::Plain(common::AsciiToText(Thousands(count))); }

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

std::u16string startText(platform::FileTime started, const platform::TimeZone& zone,
                         const common::MessageCatalog& texts) {
  try {
    return FormatShownTime(batch::ShowMoment(started.Seconds, zone), texts);
  } catch (const common::Exception&) {
    return common::AsciiToText("@" + batch::FileTimeText(started) + " UTC");
  }
}

UserText countsText(const batch::Journal& journal) {
  if (!journal.Ended)
    return UserText(N_(u"%1 recorded (the run did not finish)"), {number(journal.RecordCount)});
  UserText counts =
      journal.Undoes.empty()
          ? UserText(N_(u"%1 stamped, %2 failed"),
                     {number(journal.Counts.Changed), number(journal.Counts.Failed)})
          : UserText(N_(u"%1 put back, %2 not"),
                     {number(journal.Counts.Changed), number(journal.Counts.Failed)});
  return journal.Counts.Cancelled ? UserText(N_(u"%1 (interrupted)"), {std::move(counts)})
                                  : counts;
}

// What the run was given, as a person reads it: up to three paths, then how many more.
UserText pathsText(const batch::Journal& journal) {
  if (!journal.Undoes.empty())
    return UserText(N_(u"undo of %1"), {UserText::Outside(common::TextFromUtf8(journal.Undoes))});
  std::u16string paths;
  for (size_t i = 0; i < journal.Targets.size() && i < kTargetsShown; ++i)
    paths += (i == 0 ? u"" : u", ") + common::TextFromUtf8(journal.Targets[i]);
  if (journal.Targets.size() <= kTargetsShown) return UserText::Outside(paths);
  return UserText(N_(u"%1 and %2 more"),
                  {UserText::Outside(paths),
                   number(static_cast<int64_t>(journal.Targets.size() - kTargetsShown))});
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
  const common::MessageCatalog& texts =
      console.Texts ? *console.Texts : common::SourceLanguage();
  int status = kExitStamped;
  for (const std::string& path : batch::JournalFiles(folder, services.Files)) {
    batch::Journal journal;
    try {
      journal = batch::ReadJournal(path, services.Files, false);
    } catch (const batch::EJournalError& e) {
      err << kProgramName << ": "
          << ConsoleText(UserText(N_(u"cannot list a run: %1"), {e.Text()}).In(texts),
                         console.ErrIsTerminal, LineBreaks::Escape)
          << '\n';
      status = kExitSomeFailed;
      continue;
    }
    const auto shown = [&](std::u16string_view text) {
      return ConsoleText(text, console.OutIsTerminal, LineBreaks::Escape);
    };
    out << shown(startText(journal.Started, services.Zone, texts)) << "  "
        << shown(common::TextFromUtf8(journal.Program)) << "  "
        << shown(countsText(journal).In(texts)) << "  " << shown(pathsText(journal).In(texts))
        << '\n'
        << "  "
        << shown(UserText(N_(u"journal: %1"), {UserText::Outside(common::TextFromUtf8(path))})
                     .In(texts))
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
    if (!options.Quiet)
      err << kProgramName << ": "
          << ConsoleText(
                 texts.Translate(
                     N_(u"no run has changed a file yet; there is nothing to undo").Text()),
                 console.ErrIsTerminal, LineBreaks::Keep)
          << '\n';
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
    err << ConsoleText(UndoSummary(summary, undo).In(texts), console.ErrIsTerminal,
                       LineBreaks::Escape)
        << '\n';
  }
  if (counts.Cancelled) return kExitCancelled;
  return counts.LeftAlone + counts.Gone + counts.Failed > 0 ? kExitSomeFailed : kExitStamped;
}

}  // namespace quillmark::cli
