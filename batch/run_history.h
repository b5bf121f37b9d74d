// The runs a journal folder remembers, as a history people can follow: each stamping run, each
// undo that took one back and each redo that took an undo back, in the order they started, with
// what became of each. Plain --undo and --redo choose from it, --list-runs shows it.
//
// An undo names the journal it takes back ("undoes"); it is a redo when that journal is an undo.
// An undo that came to its end takes its run back; one that stopped early (interrupted, a full
// disk, a journal it could not write) is unfinished until a later undo of the same run comes to
// its end. A redo that comes to its end takes its undo back, and the run that undo took back
// counts as not taken back again.
#pragma once

#include <string>
#include <vector>

#include "batch/journal.h"
#include "common/user_text.h"
#include "platform/file_system.h"

namespace quillmark::batch {

enum class RunKind { Stamp, Undo, Redo };

struct HistoryEntry {
  std::string Path;             // the journal
  Journal Head;                 // read without its records; empty when it cannot be read
  common::UserText Unreadable;  // why the journal cannot be read; empty when it can
  RunKind Kind = RunKind::Stamp;
  bool TakenBack = false;   // an undo (or redo) of it came to its end, and was not taken back since
  bool Unfinished = false;  // an undo or redo that stopped early and was not finished since
};

// Every journal in the folder, oldest run first. A journal that cannot be read is an entry with
// its reason, and plays no part in the others' states. Throws EJournalError when the folder
// cannot be listed.
std::vector<HistoryEntry> ReadRunHistory(const std::string& folder,
                                         const platform::FileSystem& files);

// What plain --undo or --redo takes back: the journal to undo, and whether that finishes an
// unfinished undo (or redo) of it. Empty Journal: nothing to do.
struct HistoryChoice {
  std::string Journal;
  bool Finishes = false;
};

// First the newest unfinished undo, finished: its run once more. Else the newest stamping run
// that changed some file's time and has not been taken back. Undos and redos are never chosen.
HistoryChoice ChooseUndo(const std::vector<HistoryEntry>& history);
// First the newest unfinished redo, finished: its undo once more. Else the newest undo that has
// not been taken back.
HistoryChoice ChooseRedo(const std::vector<HistoryEntry>& history);

// Whether two journal paths name the same journal of a folder: the same name. Names are unique in
// their folder, and a path an undo recorded may be spelled otherwise than the folder's listing.
bool SameJournal(const std::string& a, const std::string& b);

}  // namespace quillmark::batch
