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

// "quillmark-cli --undo" while the journal is the newest in its folder, else
// "quillmark-cli --undo=PATH" (quoted for a shell where it has to be).
std::string UndoCommand(const std::string& journalPath, const std::string& folder,
                        const platform::FileSystem& files);

// One run per journal, oldest first: its start in local time, its program, its counts and the
// paths it was given (for an undo, the journal it took back), then the journal's path. A journal
// that cannot be read is named on err. 0, or 1 when one could not be read; throws EJournalError
// when the folder cannot be listed.
int ListRuns(std::ostream& out, std::ostream& err, const ConsoleSettings& console,
             const std::string& folder, const platform::Services& services);

// --undo and --undo=FILE: reads the journal, makes the undo's own journal (unless --no-journal),
// puts the times back through the front end and ends with the summary (unless -q). Returns the
// exit status: 0 all put back, 1 some file left alone, gone or refused, 130 interrupted. Throws
// EJournalError when a journal cannot be read or written (before any file is changed by then).
// The undo's status, warnings and report come in the language of texts.
int UndoFromJournal(const Options& options, ConsoleFrontEnd& frontEnd, std::ostream& err,
                    const ConsoleSettings& console, const batch::JournalSettings& journal,
                    const platform::Services& services, const common::MessageCatalog& texts);

}  // namespace quillmark::cli
