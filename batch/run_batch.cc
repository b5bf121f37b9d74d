#include "batch/run_batch.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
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

using common::N_;
using common::UserText;

// The language the front end is handed its texts in.
const common::MessageCatalog& textsOf(const RunSettings& settings) {
  return settings.Texts != nullptr ? *settings.Texts : common::SourceLanguage();
}

// One file's outcome: stamp() gives the local time it was stamped with, or throws. A failure
// becomes an error entry and, unless errors are ignored, a warning. A standard exception
// (memory running out while a hostile header block is read, say) is this file's failure too:
// one file must not end the run. Only what is no std::exception at all leaves the run from here,
// and a journal that cannot be written: the run must not change a file it cannot record. True
// when the file was stamped.
template <class Stamp>
bool stampCollectingFailure(const std::u16string& fileName, Stamp&& stamp,
                            const RunSettings& settings, RunFrontEnd& frontEnd, ErrorList& errors) {
  UserText detail;
  FailureKind kind = FailureKind::Other;
  bool loadFailure = false;
  common::TDateTime stamped = 0;
  bool failed = true;
  try {
    stamped = stamp();
    failed = false;
  } catch (const EJournalError&) {
    throw;
  } catch (const common::EQmMessageCannotLoad& e) {
    detail = UserText(N_(u"ファイルの読み込みに失敗しました。")) + UserText::Plain(u"\n") + e.Text();
    kind = FailureKind::Unreadable;
    loadFailure = true;
  } catch (const common::Exception& e) {
    detail = e.Text();
    kind = FailureKindOf(e);
  } catch (const std::bad_alloc&) {
    detail = UserText(N_(u"メモリーが不足したため、ファイルを処理できませんでした。"));
  } catch (const std::exception& e) {
    detail = UserText(N_(u"ファイルの処理中に予期しないエラーが発生しました。")) +
             UserText::Plain(u"\n" + common::TextFromUtf8(e.what()));
  }
  // The front end hears of a stamped file outside the failure handling, so that its own failure
  // is not taken for the file's.
  if (!failed) {
    frontEnd.FileStamped(fileName, stamped);
    return true;
  }
  const common::MessageCatalog& texts = textsOf(settings);
  ErrorEntry entry{fileName, std::move(detail), kind};
  frontEnd.StampFailed(entry, entry.Detail.In(texts));
  if (!settings.IgnoreErrors)
    frontEnd.ShowWarning(
        (loadFailure ? entry.Detail : WarningBoxText(fileName, entry.Detail)).In(texts));
  errors.push_back(std::move(entry));
  return false;
}

void classifyTelling(const std::u16string& path, const PathLook& look, FileList& fileList,
                     FolderList& folderList, RunFrontEnd& frontEnd) {
  if (const std::optional<SkippedPath> skipped = ClassifyPath(path, look, fileList, folderList))
    frontEnd.PathSkipped(path, *skipped);
}

// Room for so many more files at once, where one folder's search adds them: exactly, so that a
// list of a million paths does not keep up to twice the room it needs; at least doubled, so that
// many small folders do not move the list for every one.
void makeRoom(FileList& fileList, size_t more) {
  const size_t needed = fileList.size() + more;
  if (needed > fileList.capacity())
    fileList.reserve(fileList.empty() ? needed : std::max(needed, 2 * fileList.capacity()));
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

// When the pool stamps, the run hands it files in groups of so many (fewer with a small window):
// each hand-over takes the pool's lock. With a journal, the run writes a group's records in one
// write just before it hands the group over.
constexpr size_t kStampsPerHandOver = 16;

// The walk hands found paths to the pool in groups of so many: each hand-over takes the pool's
// lock.
constexpr size_t kFoundPerHandOver = 16;

// One found path and its second check, made while the walk goes on.
struct FoundSlot {
  std::u16string Path;
  PathLook Look;
  std::exception_ptr Failure;
};

struct FileIdentityHash {
  size_t operator()(const platform::FileIdentity& identity) const {
    return std::hash<uint64_t>()(identity.File ^ (identity.Volume * 0x9E3779B97F4A7C15ull));
  }
};

// One file of phase 3, read (and with ReadAhead::Stamps, opened and stamped) ahead of its turn.
struct FileSlot {
  std::optional<ZoneAskedOnce> Zone;
  bool TooLarge = false;  // the pool gave up reading it: the run loads it at its turn
  bool ReadAtTurn = false;  // the run read it at its turn, not ahead
  FileDate Packed = 0;
  platform::FileIdentity Read;  // the file its Date was read from
  OpenedStamp Opened;           // opened for its stamp by the pool
  bool ReadAgain = false;       // what its open found cannot be shown to be the file read
  common::TDateTime Stamped = 0;
  std::exception_ptr Failure;
};

class Run {
 public:
  Run(const RunSettings& settings, RunFrontEnd& frontEnd, const platform::Services& services)
      : FSettings(settings), FFrontEnd(frontEnd), FServices(services) {
    if (settings.Ahead.Threads > 0)
      FPool.emplace(settings.Ahead.Threads, static_cast<size_t>(settings.Ahead.Window),
                    settings.Ahead.Runners > 0
                        ? settings.Ahead.Runners
                        : static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u)));
  }

  // Phase 2 for one folder: its search, then each found path checked again just before it joins
  // a list; false when the run was cancelled.
  bool searchFolder(const std::u16string& folder, FileList& fileList, FolderList& folderList) {
    const FolderNotListed notListed = [this](const std::u16string& unlisted, int error) {
      FFrontEnd.PathSkipped(unlisted, {SkipReason::FolderNotListed, error});
    };
    if (FPool) return searchFolderAhead(folder, notListed, fileList, folderList);
    FileList found = SearchFiles(folder, kMessagePattern, true, FServices.Files, notListed);
    FFrontEnd.SetProgressPosition(0);
    FFrontEnd.SetProgressMax(static_cast<int>(found.size()));
    makeRoom(fileList, found.size());
    int number = 0;
    for (std::u16string& path : found) {
      if (FFrontEnd.CancellationRequested()) return false;
      FFrontEnd.SetProgressPosition(++number);
      classifyTelling(path, LookAtPath(path, FServices.Files), fileList, folderList, FFrontEnd);
      // The file list holds its own copy: a folder of a million messages would otherwise hold
      // every path twice.
      std::u16string().swap(path);
    }
    return true;
  }

  // The same with the pool checking the found paths while the walk goes on. Each path joins its
  // list as soon as its check is in; the front end still hears of every found path at its turn,
  // after the walk, with the same cancel points. Joining early changes nothing it sees: a cancel
  // or failure in this phase ends the run before the lists are used.
  bool searchFolderAhead(const std::u16string& folder, const FolderNotListed& notListed,
                         FileList& fileList, FolderList& folderList) {
    // A path that joins no list, kept for the front end until its turn.
    struct Skipped {
      size_t Item;
      std::u16string Path;
      SkippedPath Why;
    };
    std::vector<Skipped> skipped;
    std::vector<FoundSlot> slots(FPool->Window());
    size_t found = 0;  // paths handed to the pool
    size_t taken = 0;  // paths whose checks are in and which the run has sorted
    size_t failedAt = SIZE_MAX;  // the first path whose check or sorting failed
    std::exception_ptr failure;
    const AbandonOnExit abandon(*FPool);
    FPool->Start(
        0,
        [&](size_t item) {
          FoundSlot& slot = slots[item % slots.size()];
          slot.Failure = nullptr;
          keepingFailure(slot.Failure, [&] { slot.Look = LookAtPath(slot.Path, FServices.Files); });
        },
        nullptr);
    // Sorts the paths whose checks are in, from the oldest on, and frees their slots. Nothing
    // after a failure is sorted: the run ends at the failing path's turn.
    const auto takeChecked = [&] {
      const size_t end = FPool->Finished(WorkAhead::Step::First, taken, found);
      if (end == taken) return;
      for (; taken < end; ++taken) {
        FoundSlot& slot = slots[taken % slots.size()];
        if (failure) continue;
        if (!slot.Failure) {
          keepingFailure(slot.Failure, [&] {
            if (const std::optional<SkippedPath> why =
                    ClassifyPath(std::move(slot.Path), slot.Look, fileList, folderList))
              skipped.push_back({taken, std::move(slot.Path), *why});
          });
        }
        if (slot.Failure) {
          failure = slot.Failure;
          failedAt = taken;
        }
      }
      FPool->Release(end - 1);
    };
    SearchFiles(folder, kMessagePattern, true, FServices.Files, notListed,
                [&](std::u16string&& path) {
                  if (found == taken + slots.size()) {  // the oldest path still holds its slot
                    FPool->Extend(found);
                    FPool->Wait(WorkAhead::Step::First, taken);
                    takeChecked();
                  }
                  slots[found % slots.size()].Path = std::move(path);
                  if (++found % kFoundPerHandOver == 0) {
                    FPool->Extend(found);
                    takeChecked();
                  }
                });
    FPool->Extend(found);
    while (taken < found) {
      FPool->Wait(WorkAhead::Step::First, taken);
      takeChecked();
    }

    FFrontEnd.SetProgressPosition(0);
    FFrontEnd.SetProgressMax(static_cast<int>(found));
    auto next = skipped.begin();
    for (size_t item = 0; item < found; ++item) {
      if (FFrontEnd.CancellationRequested()) return false;
      FFrontEnd.SetProgressPosition(static_cast<int>(item + 1));
      if (item == failedAt) std::rethrow_exception(failure);
      if (next != skipped.end() && next->Item == item) {
        FFrontEnd.PathSkipped(next->Path, next->Why);
        ++next;
      }
    }
    return true;
  }

  // Phase 3's loop; false when the run was cancelled. Counts what became of the files.
  bool stampFiles(const FileList& fileList, JournalWriter* journal, ErrorList& errors,
                  JournalCounts& counts) {
    const StampOptions options{FSettings.DryRun, FSettings.Strict, FSettings.FallbackReceived,
                               journal};
    const auto count = [&](bool stamped) { ++(stamped ? counts.Changed : counts.Failed); };
    int number = 0;
    // Where the process's own opens of a file conflict, a file read ahead while an earlier
    // listing of it is being stamped would fail where the run file by file stamps it: such a
    // file system gets its files one at a time.
    if (!FPool || FServices.Files.OwnOpensConflict()) {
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
    // Reads one file's date into its slot.
    const auto readInto = [&](FileSlot& slot, const std::u16string& fileName,
                              const platform::FileSystem& files) {
      keepingFailure(slot.Failure, [&] {
        try {
          slot.Packed =
              ReadFileDate(fileName, {files, *slot.Zone, FServices.Locale}, options, slot.Read);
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
      slot.ReadAtTurn = false;
      slot.ReadAgain = false;
      slot.Zone.emplace(FServices.Zone);
      readInto(slot, fileList[item], limitedFiles);
    };
    // A file the pool gave up reading is read at its turn by the run, as without a pool.
    const auto readLeftOver = [&](size_t item) {
      FileSlot& slot = slots[item % slots.size()];
      if (!slot.TooLarge) return;
      slot.TooLarge = false;
      slot.ReadAtTurn = true;
      readInto(slot, fileList[item], FServices.Files);
    };
    // Opens a file for its stamp. One whose open cannot be shown to find the file read ahead is
    // left to be read again at its turn.
    const auto openFor = [&](size_t item, FileSlot& slot) {
      slot.ReadAgain = OpenForStamp(fileList[item], slot.Packed, slot.Read, !slot.ReadAtTurn,
                                    servicesOf(slot), options,
                                    slot.Opened) == StampOpen::ReadAgain;
    };
    const bool stampsAhead = FSettings.Ahead.Stamps && FSettings.IgnoreErrors;
    // Declared after everything the jobs use: no job runs any more when those go away.
    const AbandonOnExit abandon(*FPool);
    if (!stampsAhead) {
      FPool->Start(fileList.size(), std::move(read), nullptr);
      for (size_t item = 0; item < fileList.size(); ++item) {
        if (FFrontEnd.CancellationRequested()) return false;
        FFrontEnd.SetProgressPosition(++number);
        FPool->Wait(WorkAhead::Step::First, item);
        readLeftOver(item);
        FileSlot& slot = slots[item % slots.size()];
        count(stampCollectingFailure(
            fileList[item],
            [&] {
              if (slot.Failure) std::rethrow_exception(slot.Failure);
              openFor(item, slot);
              if (slot.ReadAgain) return StampFile(fileList[item], FServices, options);
              if (slot.Opened.Record) journal->Record(*slot.Opened.Record);
              return FinishStamp(slot.Opened);
            },
            FSettings, FFrontEnd, errors));
        FPool->Release(item);
      }
      return true;
    }

    // The pool stamps: its second job opens a file and checks it is the file read (without a
    // journal, it stamps it too); with a journal, its third job stamps it once the run has
    // written its record.
    const size_t handOver = std::min(kStampsPerHandOver, std::max<size_t>(slots.size() / 4, 1));
    WorkAhead::Job open = [&](size_t item) {
      FileSlot& slot = slots[item % slots.size()];
      if (slot.Failure) return;
      keepingFailure(slot.Failure, [&] {
        openFor(item, slot);
        if (!journal && !slot.ReadAgain) slot.Stamped = FinishStamp(slot.Opened);
      });
    };
    WorkAhead::Job set = [&](size_t item) {
      FileSlot& slot = slots[item % slots.size()];
      if (slot.Failure || !slot.Opened.File) {
        slot.Opened.File.reset();  // its record was refused: it keeps its time
        return;
      }
      keepingFailure(slot.Failure, [&] { slot.Stamped = FinishStamp(slot.Opened); });
    };
    FPool->Start(fileList.size(), std::move(read), std::move(open),
                 journal ? std::move(set) : nullptr);

    // The run hands each file over after its check point and its position, and passes the
    // outcomes on in list order. After a cancel, the files already handed over are finished and
    // passed on: none beyond the position shown is stamped. The pool hears of the files a group
    // at a time: each word with it takes its lock. With a journal, the records of the files
    // opened are written, in list order and in one write, before their times are set. A journal
    // that cannot be written ends the run at the first file whose record it refused: the files
    // of that write and every file opened after keep the failure instead of being stamped, the
    // files before are passed on first, and no file after the group is handed over. A file to
    // be read again is read and stamped by the run at its turn, once every file before it has
    // been passed on, and no file after it is stamped before.
    size_t handedOver = 0;  // files past their check points, handed over to the pool
    size_t permitted = 0;   // of them, those the pool has been told to open
    size_t recorded = 0;    // of them, those whose records are written, told to be stamped
    size_t readUpTo = 0;    // files whose first jobs are known to be over
    size_t delivered = 0;   // files whose outcomes have been passed on
    std::exception_ptr journalFailure;  // once set, no file opened after it is stamped
    std::vector<JournalRecord> records;
    std::vector<size_t> recordedItems;  // the files the records are of
    const auto permitHandedOver = [&] {
      if (permitted == handedOver) return;
      FPool->Permit(WorkAhead::Step::Second, handedOver - 1);
      permitted = handedOver;
    };
    // Writes the records of the opened files from the oldest on, up to a file to be read again,
    // and lets the pool stamp them.
    const auto recordOpened = [&] {
      const size_t end = FPool->Finished(WorkAhead::Step::Second, recorded, permitted);
      records.clear();
      recordedItems.clear();
      size_t upTo = recorded;
      for (; upTo < end; ++upTo) {
        FileSlot& slot = slots[upTo % slots.size()];
        if (slot.Failure) continue;
        if (slot.ReadAgain) break;
        if (journalFailure) {
          slot.Failure = journalFailure;
          continue;
        }
        if (slot.Opened.Record) {
          records.push_back(std::move(*slot.Opened.Record));
          recordedItems.push_back(upTo);
        }
      }
      if (!records.empty()) {
        std::exception_ptr failure;
        try {
          journal->Record(records);
        } catch (const EJournalError&) {
          failure = journalFailure = std::current_exception();
        } catch (...) {
          failure = std::current_exception();  // memory running out: the files keep it as theirs
        }
        if (failure)
          for (const size_t item : recordedItems) slots[item % slots.size()].Failure = failure;
      }
      if (upTo == recorded) return;
      FPool->Permit(WorkAhead::Step::Third, upTo - 1);
      recorded = upTo;
    };
    // Passes on the outcomes of the files whose last jobs are over, from the oldest on.
    const auto deliverFinished = [&] {
      const size_t end = FPool->Finished(WorkAhead::Step::Third, delivered, recorded);
      if (end == delivered) return;
      for (; delivered < end; ++delivered) {
        FileSlot& slot = slots[delivered % slots.size()];
        count(stampCollectingFailure(
            fileList[delivered],
            [&] {
              if (slot.Failure) std::rethrow_exception(slot.Failure);
              return slot.Stamped;
            },
            FSettings, FFrontEnd, errors));
      }
      FPool->Release(end - 1);
    };
    // The file next to be recorded, every file before it passed on, read and stamped again at
    // its turn; its third job then has nothing to do. What it holds now may be a file opened for
    // a later listing too (a link or a hard link put in its place): no file after it has been
    // stamped yet, but those opened may have read their times before too early, so they read
    // them again, through the files they hold open, once it is stamped.
    const auto readAgainAtTurn = [&] {
      for (size_t later = recorded + 1; later < permitted; ++later)
        FPool->Wait(WorkAhead::Step::Second, later);
      FileSlot& slot = slots[recorded % slots.size()];
      slot.ReadAgain = false;
      try {
        if (journalFailure) std::rethrow_exception(journalFailure);
        slot.Stamped = StampFile(fileList[recorded], FServices, options);
      } catch (const EJournalError&) {
        slot.Failure = journalFailure = std::current_exception();
      } catch (...) {
        slot.Failure = std::current_exception();
      }
      for (size_t later = recorded + 1; later < permitted; ++later) {
        FileSlot& opened = slots[later % slots.size()];
        platform::FileTime before;
        if (!opened.Failure && opened.Opened.Record && opened.Opened.File &&
            opened.Opened.File->GetLastWriteTime(before) == 0)
          opened.Opened.Record->Before = before;
      }
      FPool->Permit(WorkAhead::Step::Third, recorded);
      ++recorded;
    };
    const auto deliverOldest = [&] {
      permitHandedOver();
      while (delivered == recorded) {
        FPool->Wait(WorkAhead::Step::Second, recorded);
        recordOpened();
        if (delivered == recorded) readAgainAtTurn();
      }
      FPool->Wait(WorkAhead::Step::Third, delivered);
      deliverFinished();
    };
    // With a journal, a file listed again (by the same path or another: a hard link, a link to a
    // folder) must be opened, and its time before read, after the earlier listing's change: it is not handed over until that listing is
    // delivered. This holds the latest listing of each file (by the identity its read saw)
    // handed over and not yet delivered. A file whose identity its read did not see waits for
    // every listing before it, and every listing after it waits for it.
    std::unordered_map<platform::FileIdentity, size_t, FileIdentityHash> listedAt;
    size_t unknownAt = SIZE_MAX;  // the latest listing of a file of unknown identity
    bool cancelled = false;
    while (handedOver < fileList.size() && !journalFailure) {
      if (FFrontEnd.CancellationRequested()) {
        cancelled = true;
        break;
      }
      const size_t item = handedOver;
      FFrontEnd.SetProgressPosition(++number);
      while (item >= delivered + slots.size()) deliverOldest();  // its slot is still taken
      if (item >= readUpTo) {
        FPool->Wait(WorkAhead::Step::First, item);
        readUpTo = FPool->Finished(WorkAhead::Step::First, item + 1,
                                   std::min(fileList.size(), delivered + slots.size()));
      }
      readLeftOver(item);
      if (const FileSlot& slot = slots[item % slots.size()]; journal && !slot.Failure) {
        size_t after = unknownAt;  // the listing whose outcome this one waits for, if any
        if (!slot.Read.Known()) {
          after = item == 0 ? SIZE_MAX : item - 1;
          unknownAt = item;
        } else if (const auto [latest, first] = listedAt.try_emplace(slot.Read, item); !first) {
          if (after == SIZE_MAX || latest->second > after) after = latest->second;
          latest->second = item;
        }
        while (after != SIZE_MAX && delivered <= after) deliverOldest();
        if (listedAt.size() > 2 * slots.size()) {
          std::erase_if(listedAt, [&](const auto& listing) { return listing.second < delivered; });
        }
      }
      ++handedOver;
      if (handedOver - permitted >= handOver) {
        permitHandedOver();
        recordOpened();
        deliverFinished();
      }
    }
    permitHandedOver();
    while (delivered < handedOver) deliverOldest();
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
  frontEnd.SetStatusText(UserText(N_(u"フォルダー内のファイルを検索します。")).In(textsOf(settings)));
  while (!folderList.empty()) {
    if (frontEnd.CancellationRequested()) return;
    const std::u16string folder = std::move(folderList.front());
    folderList.pop_front();
    if (!run.searchFolder(folder, fileList, folderList)) return;
  }

  // Phase 3: the files. The position is not reset first; the first file sets it to 1. The
  // journal is made before the first file is touched.
  frontEnd.SetStatusText(UserText(N_(u"ファイルの日付を変更します。")).In(textsOf(settings)));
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
  const common::DateTimeParts now = LocalTimeNow();
  frontEnd.ShowReport(BuildReport(errors, now, textsOf(settings)));
  if (!settings.ErrorLogPath.empty() && !settings.DryRun)
    AppendErrorLog(settings.ErrorLogPath,
                   ReportText(BuildReport(errors, now, common::SourceLanguage())), services.Files);
}

}  // namespace quillmark::batch
