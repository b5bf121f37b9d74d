#include "batch/run_history.h"

#include "common/exceptions.h"

namespace quillmark::batch {
namespace {

// The newest entry that is an undo of `kind`'s kind and unfinished: what --undo (or --redo)
// finishes first.
HistoryChoice finishOrNewest(const std::vector<HistoryEntry>& history, RunKind finishing,
                             RunKind newest) {
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    if (it->Unreadable.Empty() && it->Kind == finishing && it->Unfinished && !it->TakenBack)
      return {it->Head.Undoes, true};
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (!it->Unreadable.Empty() || it->Kind != newest || it->TakenBack) continue;
    // A stamping run that gave no file another time has nothing to take back.
    if (newest == RunKind::Stamp && !it->Head.ChangesTimes) continue;
    return {it->Path, false};
  }
  return {};
}

}  // namespace

bool SameJournal(const std::string& a, const std::string& b) {
  return !a.empty() && JournalFileName(a) == JournalFileName(b);
}

std::vector<HistoryEntry> ReadRunHistory(const std::string& folder,
                                         const platform::FileSystem& files) {
  std::vector<HistoryEntry> history;
  for (const std::string& path : JournalFiles(folder, files)) {
    HistoryEntry entry;
    entry.Path = path;
    try {
      entry.Head = ReadJournal(path, files, false);
    } catch (const EJournalError& e) {
      entry.Unreadable = e.Text();
    }
    history.push_back(std::move(entry));
  }
  for (size_t i = 0; i < history.size(); ++i) {
    HistoryEntry& entry = history[i];
    if (!entry.Unreadable.Empty() || entry.Head.Undoes.empty()) continue;
    // The journal it takes back, when the folder still holds it (an older run, as undos come
    // after what they undo).
    HistoryEntry* target = nullptr;
    for (size_t j = i; j-- > 0;)
      if (history[j].Unreadable.Empty() && SameJournal(history[j].Path, entry.Head.Undoes)) {
        target = &history[j];
        break;
      }
    entry.Kind = target && target->Kind == RunKind::Undo ? RunKind::Redo : RunKind::Undo;
    const bool cameToItsEnd = entry.Head.Ended && !entry.Head.Counts.Cancelled;
    if (!cameToItsEnd) {
      entry.Unfinished = true;
      continue;
    }
    // Earlier undos of the same journal that stopped early are finished by this one.
    for (size_t j = 0; j < i; ++j)
      if (history[j].Unfinished && SameJournal(history[j].Head.Undoes, entry.Head.Undoes))
        history[j].Unfinished = false;
    if (!target) continue;
    target->TakenBack = true;
    target->Unfinished = false;
    // The target was itself an undo (this is a redo): what it took back is no longer taken back.
    if (!target->Head.Undoes.empty())
      for (size_t j = 0; j < i; ++j)
        if (&history[j] != target && history[j].Unreadable.Empty() &&
            SameJournal(history[j].Path, target->Head.Undoes))
          history[j].TakenBack = false;
  }
  return history;
}

HistoryChoice ChooseUndo(const std::vector<HistoryEntry>& history) {
  return finishOrNewest(history, RunKind::Undo, RunKind::Stamp);
}

HistoryChoice ChooseRedo(const std::vector<HistoryEntry>& history) {
  return finishOrNewest(history, RunKind::Redo, RunKind::Undo);
}

}  // namespace quillmark::batch
