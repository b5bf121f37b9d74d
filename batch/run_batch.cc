#include "batch/run_batch.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "batch/classify_path.h"
#include "batch/error_entry.h"
#include "batch/error_report.h"
#include "batch/read_limit.h"
#include "batch/search_files.h"
#include "batch/stamp_file.h"
#include "batch/work_ahead.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::batch {
namespace {

// What the pool may read of one file: a header block of over 256 KiB, which no real mail has,
// is loaded by the run itself at its turn (see ReadLimitedFiles).
constexpr int64_t kReadAheadLimitBytes = int64_t{256} << 10;

// One file's outcome: stamp() gives the local time it was stamped with, or throws. A failure
// becomes an error entry and, unless errors are ignored, a warning. A standard exception
// (memory running out while a hostile header block is read, say) is this file's failure too:
// one file must not end the run. Only what is no std::exception at all leaves the run from here,
// and a journal that cannot be written: the run must not change a file it cannot record. True
// when the file was stamped.
template <class Stamp>
bool stampCollectingFailure(const std::u16string& fileName, Stamp&& stamp,
                            const RunSettings& settings, RunFrontEnd& frontEnd, ErrorList& errors) {
  std::u16string detail;
  bool loadFailure = false;
  common::TDateTime stamped = 0;
  bool failed = true;
  try {
    stamped = stamp();
    failed = false;
  } catch (const EJournalError&) {
    throw;
  } catch (const common::EQmMessageCannotLoad& e) {
    detail = u"ファイルの読み込みに失敗しました。\n" + e.Message();
    loadFailure = true;
  } catch (const common::Exception& e) {
    detail = e.Message();
  } catch (const std::bad_alloc&) {
    detail = u"メモリーが不足したため、ファイルを処理できませんでした。";
  } catch (const std::exception& e) {
    detail =
        u"ファイルの処理中に予期しないエラーが発生しました。\n" + common::TextFromUtf8(e.what());
  }
  // The front end hears of a stamped file outside the failure handling, so that its own failure
  // is not taken for the file's.
  if (!failed) {
    frontEnd.FileStamped(fileName, stamped);
    return true;
  }
  errors.push_back({fileName, detail});
  frontEnd.FileFailed(fileName, detail);
  if (!settings.IgnoreErrors)
    frontEnd.ShowWarning(loadFailure ? detail : WarningBoxText(fileName, detail));
  return false;
}

void classifyTelling(const std::u16string& path, const PathLook& look, FileList& fileList,
                     FolderList& folderList, RunFrontEnd& frontEnd) {
  if (const std::optional<SkippedPath> skipped = ClassifyPath(path, look, fileList, folderList))
    frontEnd.PathSkipped(path, *skipped);
}

// A pool job keeps whatever it throws for the run, which rethrows it at the item's turn.
template <class Work>
void keepingFailure(std::exception_ptr& failure, Work&& work) {
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
}

// Makes sure no job of the pool's list runs any more when the list's storage goes away.
class AbandonOnExit {
 public:
  explicit AbandonOnExit(WorkAhead& pool) : FPool(pool) {}
  AbandonOnExit(const AbandonOnExit&) = delete;
  AbandonOnExit& operator=(const AbandonOnExit&) = delete;
  ~AbandonOnExit() { FPool.Abandon(); }

 private:
  WorkAhead& FPool;
};

// The journal's records in list order while the pool stamps several files at once: item k reads
// its file's previous time and records only when every item before it has been stamped or will
// record nothing. Second jobs
// start in list order, so every item before k is already under way and none of them waits for
// k: no wait lasts longer than the stamps before it.
class RecordTurns {
 public:
  explicit RecordTurns(size_t window) : FPassed(window, 0), FWaiting(window, 0), FTurn(window) {}

  // Thrown to a stamp whose turn will not come: the run ends early, or a record before it could
  // not be written and the run stops at that file. It must not record, and so must not change
  // its file.
  struct RunEnded {};

  void WaitTurn(size_t item) {
    std::unique_lock<std::mutex> lock(FMutex);
    const size_t slot = item % FPassed.size();
    FWaiting[slot] = 1;
    while (FNext != item && !FEnded) FTurn[slot].wait(lock);
    FWaiting[slot] = 0;
    if (FEnded) throw RunEnded{};
  }
  // The item's stamp is over, or it will not record (it failed before, or it is a dry run). Only
  // the item whose turn comes is woken: one item per slot is under way at a time.
  void Pass(size_t item) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (item < FNext) return;
    FPassed[item % FPassed.size()] = 1;
    const size_t before = FNext;
    while (FPassed[FNext % FPassed.size()]) FPassed[FNext++ % FPassed.size()] = 0;
    if (FNext != before && FWaiting[FNext % FPassed.size()])
      FTurn[FNext % FPassed.size()].notify_one();
  }
  // No item records any more: the run ends before every item handed over has passed (the items
  // before a waiting one may never start), or a record failed, which ends the run at its file as
  // when one file is taken at a time.
  void End() {
    std::lock_guard<std::mutex> lock(FMutex);
    FEnded = true;
    for (size_t slot = 0; slot < FTurn.size(); ++slot)
      if (FWaiting[slot]) FTurn[slot].notify_one();
  }

 private:
  std::mutex FMutex;
  std::vector<char> FPassed;   // per slot: its item has passed, and items before it have not all
  std::vector<char> FWaiting;  // per slot: its item waits for its turn
  std::vector<std::condition_variable> FTurn;  // per slot: its item's turn has come
  size_t FNext = 0;                            // every item below this has passed
  bool FEnded = false;
};

// The recorder one item's stamp sees: it takes its turn before the file's previous time is
// read and records in the journal; the item passes once its stamp is over (the write job), so
// a later item naming the same file reads the time this one set, as when one file is taken at
// a time.
class TurnRecorder final : public ChangeRecorder {
 public:
  TurnRecorder(RecordTurns& turns, size_t item, ChangeRecorder& journal)
      : FTurns(turns), FItem(item), FJournal(journal) {}
  void BeforeReadingTime() override { FTurns.WaitTurn(FItem); }
  void Record(std::string_view path, platform::FileTime before, platform::FileTime after) override {
    try {
      FJournal.Record(path, before, after);
    } catch (...) {
      FTurns.End();
      throw;
    }
  }

 private:
  RecordTurns& FTurns;
  const size_t FItem;
  ChangeRecorder& FJournal;
};

// One found path's second check, made ahead of its turn.
struct FoundSlot {
  PathLook Look;
  std::exception_ptr Failure;
};

// One file of phase 3, read (and with ReadAhead::Stamps, stamped) ahead of its turn.
struct FileSlot {
  std::optional<ZoneAskedOnce> Zone;
  bool TooLarge = false;  // the pool gave up reading it: the run loads it at its turn
  FileDate Packed = 0;
  common::TDateTime Stamped = 0;
  std::exception_ptr Failure;
};

class Run {
 public:
  Run(const RunSettings& settings, RunFrontEnd& frontEnd, const platform::Services& services)
      : FSettings(settings), FFrontEnd(frontEnd), FServices(services) {
    if (settings.Ahead.Threads > 0)
      FPool.emplace(settings.Ahead.Threads, static_cast<size_t>(settings.Ahead.Window));
  }

  // Phase 2's inner loop for one folder's found paths; false when the run was cancelled.
  bool classifyFound(const FileList& found, FileList& fileList, FolderList& folderList) {
    int number = 0;
    if (!FPool) {
      for (const std::u16string& path : found) {
        if (FFrontEnd.CancellationRequested()) return false;
        FFrontEnd.SetProgressPosition(++number);
        classifyTelling(path, LookAtPath(path, FServices.Files), fileList, folderList, FFrontEnd);
      }
      return true;
    }
    std::vector<FoundSlot> slots(FPool->Window());
    const AbandonOnExit abandon(*FPool);
    FPool->Start(
        found.size(),
        [&](size_t item) {
          FoundSlot& slot = slots[item % slots.size()];
          slot.Failure = nullptr;
          keepingFailure(slot.Failure,
                         [&] { slot.Look = LookAtPath(found[item], FServices.Files); });
        },
        nullptr);
    for (size_t item = 0; item < found.size(); ++item) {
      if (FFrontEnd.CancellationRequested()) return false;
      FFrontEnd.SetProgressPosition(++number);
      FPool->WaitFirst(item);
      const FoundSlot& slot = slots[item % slots.size()];
      if (slot.Failure) std::rethrow_exception(slot.Failure);
      classifyTelling(found[item], slot.Look, fileList, folderList, FFrontEnd);
      FPool->Release(item);
    }
    return true;
  }

  // Phase 3's loop; false when the run was cancelled. Counts what became of the files.
  bool stampFiles(const FileList& fileList, ChangeRecorder* journal, ErrorList& errors,
                  JournalCounts& counts) {
    const StampOptions options{FSettings.DryRun, FSettings.Strict, FSettings.FallbackReceived,
                               journal};
    const auto count = [&](bool stamped) { ++(stamped ? counts.Changed : counts.Failed); };
    int number = 0;
    if (!FPool) {
      for (const std::u16string& fileName : fileList) {
        if (FFrontEnd.CancellationRequested()) return false;
        FFrontEnd.SetProgressPosition(++number);
        count(stampCollectingFailure(
            fileName, [&] { return StampFile(fileName, FServices, options); }, FSettings, FFrontEnd,
            errors));
      }
      return true;
    }
    std::vector<FileSlot> slots(FPool->Window());
    const auto servicesOf = [&](FileSlot& slot) {
      return platform::Services{FServices.Files, *slot.Zone, FServices.Locale};
    };
    const AbandonOnExit abandon(*FPool);
    // Reads one file's date into its slot; on the run's thread, without a limit.
    const auto readInto = [&](FileSlot& slot, const std::u16string& fileName,
                              const platform::FileSystem& files) {
      keepingFailure(slot.Failure, [&] {
        try {
          slot.Packed = ReadFileDate(fileName, {files, *slot.Zone, FServices.Locale}, options);
        } catch (const ReadLimitedFiles::LimitPassed&) {
          slot.TooLarge = true;
        }
      });
    };
    const ReadLimitedFiles limitedFiles(FServices.Files, kReadAheadLimitBytes);
    WorkAhead::Job read = [&](size_t item) {
      FileSlot& slot = slots[item % slots.size()];
      slot.Failure = nullptr;
      slot.TooLarge = false;
      slot.Zone.emplace(FServices.Zone);
      readInto(slot, fileList[item], limitedFiles);
    };
    // A file the pool gave up reading is read at its turn by the run, as without a pool.
    const auto readLeftOver = [&](size_t item) {
      FileSlot& slot = slots[item % slots.size()];
      if (!slot.TooLarge) return;
      slot.TooLarge = false;
      readInto(slot, fileList[item], FServices.Files);
    };
    const bool stampsAhead = FSettings.Ahead.Stamps && FSettings.IgnoreErrors;
    RecordTurns turns(slots.size());
    WorkAhead::Job write = nullptr;
    if (stampsAhead) {
      write = [&](size_t item) {
        FileSlot& slot = slots[item % slots.size()];
        if (!slot.Failure) {
          std::optional<TurnRecorder> recorder;
          StampOptions inTurn = options;
          if (journal) inTurn.Journal = &recorder.emplace(turns, item, *journal);
          keepingFailure(slot.Failure, [&] {
            slot.Stamped = WriteFileDate(fileList[item], slot.Packed, servicesOf(slot), inTurn);
          });
        }
        turns.Pass(item);
      };
    }
    // On every way out: first no stamp waits for a turn any more, then no job runs.
    class EndTurnsFirst {
     public:
      EndTurnsFirst(RecordTurns& turns, WorkAhead& pool) : FTurns(turns), FPool(pool) {}
      EndTurnsFirst(const EndTurnsFirst&) = delete;
      EndTurnsFirst& operator=(const EndTurnsFirst&) = delete;
      ~EndTurnsFirst() {
        FTurns.End();
        FPool.Abandon();
      }

     private:
      RecordTurns& FTurns;
      WorkAhead& FPool;
    } endTurnsFirst(turns, *FPool);
    FPool->Start(fileList.size(), std::move(read), std::move(write));

    if (!stampsAhead) {
      for (size_t item = 0; item < fileList.size(); ++item) {
        if (FFrontEnd.CancellationRequested()) return false;
        FFrontEnd.SetProgressPosition(++number);
        FPool->WaitFirst(item);
        readLeftOver(item);
        FileSlot& slot = slots[item % slots.size()];
        count(stampCollectingFailure(
            fileList[item],
            [&] {
              if (slot.Failure) std::rethrow_exception(slot.Failure);
              return WriteFileDate(fileList[item], slot.Packed, servicesOf(slot), options);
            },
            FSettings, FFrontEnd, errors));
        FPool->Release(item);
      }
      return true;
    }

    // The pool stamps; the run hands each file over after its check point and its position,
    // and passes the outcomes on in list order. After a cancel, the files already handed over
    // are finished and passed on: none beyond the position shown is stamped.
    size_t delivered = 0;
    const auto deliver = [&] {
      const size_t item = delivered++;
      FileSlot& slot = slots[item % slots.size()];
      count(stampCollectingFailure(
          fileList[item],
          [&] {
            if (slot.Failure) std::rethrow_exception(slot.Failure);
            return slot.Stamped;
          },
          FSettings, FFrontEnd, errors));
      FPool->Release(item);
    };
    size_t handedOver = 0;
    bool cancelled = false;
    for (; handedOver < fileList.size(); ++handedOver) {
      if (FFrontEnd.CancellationRequested()) {
        cancelled = true;
        break;
      }
      FFrontEnd.SetProgressPosition(++number);
      while (handedOver >= delivered + slots.size()) {  // its slot is still taken
        FPool->WaitSecond(delivered);
        deliver();
      }
      FPool->WaitFirst(handedOver);
      readLeftOver(handedOver);
      FPool->Permit(handedOver);
      while (delivered <= handedOver && FPool->SecondFinished(delivered)) deliver();
    }
    while (delivered < handedOver) {
      FPool->WaitSecond(delivered);
      deliver();
    }
    return !cancelled;
  }

 private:
  const RunSettings& FSettings;
  RunFrontEnd& FFrontEnd;
  const platform::Services& FServices;
  std::optional<WorkAhead> FPool;
};

}  // namespace

void RunBatch(std::deque<std::u16string>& targets, const RunSettings& settings,
              RunFrontEnd& frontEnd, const platform::Services& services) {
  FileList fileList;
  FolderList folderList;
  ErrorList errors;
  Run run(settings, frontEnd, services);
  const bool journaled = settings.Journal && !settings.DryRun;
  const std::vector<std::u16string> given =
      journaled ? std::vector<std::u16string>(targets.begin(), targets.end())
                : std::vector<std::u16string>();

  // Phase 1: the given paths, without status, progress or cancellation check.
  while (!targets.empty()) {
    const std::u16string path = std::move(targets.front());
    targets.pop_front();
    classifyTelling(path, LookAtPath(path, services.Files), fileList, folderList, frontEnd);
  }

  // Phase 2: every folder is searched; each found path is checked again just before it joins.
  frontEnd.SetStatusText(u"フォルダー内のファイルを検索します。");
  while (!folderList.empty()) {
    if (frontEnd.CancellationRequested()) return;
    const std::u16string folder = std::move(folderList.front());
    folderList.pop_front();
    const FileList found =
        SearchFiles(folder, kMessagePattern, true, services.Files,
                    [&frontEnd](const std::u16string& unlisted, int error) {
                      frontEnd.PathSkipped(unlisted, {SkipReason::FolderNotListed, error});
                    });
    frontEnd.SetProgressPosition(0);
    frontEnd.SetProgressMax(static_cast<int>(found.size()));
    if (!run.classifyFound(found, fileList, folderList)) return;
  }

  // Phase 3: the files. The position is not reset first; the first file sets it to 1. The
  // journal is made before the first file is touched.
  frontEnd.SetStatusText(u"ファイルの日付を変更します。");
  frontEnd.SetProgressMax(static_cast<int>(fileList.size()));
  frontEnd.FilesListed(static_cast<int>(fileList.size()));
  std::unique_ptr<JournalWriter> journal;
  if (journaled && !fileList.empty()) {
    journal = std::make_unique<JournalWriter>(*settings.Journal, given, "", services.Files);
    frontEnd.JournalStarted(journal->Path());
  }
  JournalCounts counts;
  counts.Files = static_cast<int>(fileList.size());
  if (!run.stampFiles(fileList, journal.get(), errors, counts)) {
    counts.Cancelled = true;
    if (journal) journal->Finish(counts);
    return;
  }
  if (journal) journal->Finish(counts);

  // Phase 4: the report, and the log for a run that names one. A dry run writes no log.
  if (errors.empty()) return;
  const ReportLines lines = BuildReport(errors);
  frontEnd.ShowReport(lines);
  if (!settings.ErrorLogPath.empty() && !settings.DryRun)
    AppendErrorLog(settings.ErrorLogPath, ReportText(lines), services.Files);
}

}  // namespace quillmark::batch
