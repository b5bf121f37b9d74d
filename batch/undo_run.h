// Taking a run back from its journal: every file the run changed gets the last-write time it had
// before, to the nanosecond, newest change first (so a file the run stamped twice ends with the
// time it had before both). Only the file the run changed is touched: a path that now names
// another file (one renamed over it, a link put in its place) is left alone and named, whatever
// its time, and so is a file whose time is no longer the one the run set (changed by someone
// since); a file that is gone is reported. The undo is a run of its own: with a journal of its
// own it can be taken back in turn (see run_history.h).
#pragma once

#include <string>

#include "batch/journal.h"
#include "batch/run_front_end.h"
#include "common/message_catalog.h"
#include "platform/services.h"

namespace quillmark::batch {

struct UndoCounts {
  int Files = 0;        // records in the journal
  int Restored = 0;     // put back
  int AlreadyBack = 0;  // had the earlier time already (the run did not get to change it)
  int LeftAlone = 0;    // changed by someone since the run
  int Gone = 0;         // no longer there
  int Failed = 0;       // could not be opened or set, or the time cannot be held
  int Damaged = 0;      // lines of the journal that were damaged and passed over
  bool Cancelled = false;
};

// The journal of the last run (by run order) that recorded anything, of either program; empty
// when there is none. Throws EJournalError when the folder or the newest such candidate cannot be
// read. (Plain --undo chooses by the history instead, see run_history.h.)
std::string LatestJournal(const std::string& folder, const platform::FileSystem& files);

// Puts back the times a journal recorded (read with its records; read it before the undo's own
// journal is made, which may remove old ones). Before each file is changed its record goes into
// own (the undo's journal; null for none). Each file that is not put back becomes an error entry
// (its path, and why) passed to FileFailed and, unless ignoreErrors, shown with ShowWarning; the
// report follows at the end, as after a run. Each file put back is passed to FileStamped with
// its time in local time. The status, the warnings and the report come in the language of texts.
// A cancellation stops before the next file. counts tells what was done, also when it throws:
// EJournalError when own cannot be written, before the file at hand is changed.
void UndoJournal(const Journal& journal, JournalWriter* own, bool ignoreErrors,
                 RunFrontEnd& frontEnd, const platform::Services& services,
                 const common::MessageCatalog& texts, UndoCounts& counts);
// The same, for a caller that needs no counts once it throws.
UndoCounts UndoJournal(const Journal& journal, JournalWriter* own, bool ignoreErrors,
                       RunFrontEnd& frontEnd, const platform::Services& services,
                       const common::MessageCatalog& texts);

}  // namespace quillmark::batch
