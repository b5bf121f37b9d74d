// The console's use of the undo journals: the command that takes a run back, --list-runs and
// --undo. The journals themselves are the batch run's (batch/journal.h).
#pragma once

#include <ostream>
#include <string>

#include "batch/journal.h"
#include "cli/console_front_end.h"
#include "cli/options.h"
#include "common/message_catalog.h"
#include "platform/services.h"

namespace quillmark::cli {

// The command that takes a stamping run back: "quillmark-cli --undo" while the run is what plain
// --undo takes back, else "quillmark-cli --undo=PATH" (quoted for a shell where it has to be);
// empty for a run that gave no file another time.
std::string UndoCommand(const std::string& journalPath, const std::string& folder,
                        const platform::FileSystem& files);

// One run per journal, oldest run first: its start in local time, its program, its counts, what
// became of it (taken back, unfinished) and its damaged lines, and the paths it was given (for an
// undo, the journal it took back), then the journal's path. A journal that cannot be read is
// named on err. 0, or 1 when one could not be read or is damaged; throws EJournalError when the
// folder cannot be listed.
int ListRuns(std::ostream& out, std::ostream& err, const ConsoleSettings& console,
             const std::string& folder, const platform::Services& services);

// --undo, --undo=FILE and --redo: chooses the journal (see run_history.h), reads it, makes the
// undo's own journal (unless --no-journal), puts the times back through the front end and ends
// with the summary (unless -q), which names the command that takes the undo back or finishes it.
// Returns the exit status: 0 all put back, 1 some file left alone, gone or refused or some
// journal line damaged, 130 interrupted, 3 when its own journal cannot be made or written (said
// on err, with how to go on). Throws EJournalError when the journal to undo cannot be read or the
// folder cannot be listed (before any file is changed). The undo's status, warnings and report
// come in the language of texts.
int UndoFromJournal(const Options& options, ConsoleFrontEnd& frontEnd, std::ostream& err,
                    const ConsoleSettings& console, const batch::JournalSettings& journal,
                    const platform::Services& services, const common::MessageCatalog& texts);

}  // namespace quillmark::cli
