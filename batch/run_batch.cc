#include "batch/run_batch.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "batch/classify_path.h"
#include "batch/error_entry.h"
#include "batch/error_report.h"
#include "batch/search_files.h"
#include "batch/stamp_file.h"
#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::batch {
namespace {

// Stamps one file; a failure becomes an error entry and, unless errors are ignored, a warning.
// A standard exception (memory running out while a hostile header block is read, say) is this
// file's failure too: one file must not end the run. Only what is no std::exception at all
// leaves the run from here, and a journal that cannot be written: the run must not change a
// file it cannot record. True when the file was stamped.
bool stampCollectingFailure(const std::u16string& fileName, const RunSettings& settings,
                            JournalWriter* journal, RunFrontEnd& frontEnd,
                            const platform::Services& services, ErrorList& errors) {
  std::u16string detail;
  bool loadFailure = false;
  common::TDateTime stamped = 0;
  bool failed = true;
  try {
    const StampOptions options{settings.DryRun, settings.Strict, settings.FallbackReceived,
                               journal};
    stamped = StampFile(fileName, services, options);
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

void classifyTelling(const std::u16string& path, FileList& fileList, FolderList& folderList,
                     RunFrontEnd& frontEnd, const platform::Services& services) {
  if (const std::optional<SkippedPath> skipped =
          ClassifyPath(path, fileList, folderList, services.Files))
    frontEnd.PathSkipped(path, *skipped);
}

}  // namespace

void RunBatch(std::deque<std::u16string>& targets, const RunSettings& settings,
              RunFrontEnd& frontEnd, const platform::Services& services) {
  FileList fileList;
  FolderList folderList;
  ErrorList errors;
  const bool journaled = settings.Journal && !settings.DryRun;
  const std::vector<std::u16string> given =
      journaled ? std::vector<std::u16string>(targets.begin(), targets.end())
                : std::vector<std::u16string>();

  // Phase 1: the given paths, without status, progress or cancellation check.
  while (!targets.empty()) {
    const std::u16string path = std::move(targets.front());
    targets.pop_front();
    classifyTelling(path, fileList, folderList, frontEnd, services);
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
    int number = 0;
    for (const std::u16string& path : found) {
      if (frontEnd.CancellationRequested()) return;
      frontEnd.SetProgressPosition(++number);
      classifyTelling(path, fileList, folderList, frontEnd, services);
    }
  }

  // Phase 3: the files. The position is not reset first; the first file sets it to 1. The
  // journal is made before the first file is touched.
  frontEnd.SetStatusText(u"ファイルの日付を変更します。");
  frontEnd.SetProgressMax(static_cast<int>(fileList.size()));
  std::unique_ptr<JournalWriter> journal;
  if (journaled && !fileList.empty())
    journal = std::make_unique<JournalWriter>(*settings.Journal, given, "", services.Files);
  JournalCounts counts;
  counts.Files = static_cast<int>(fileList.size());
  int number = 0;
  for (const std::u16string& fileName : fileList) {
    if (frontEnd.CancellationRequested()) {
      counts.Cancelled = true;
      if (journal) journal->Finish(counts);
      return;
    }
    frontEnd.SetProgressPosition(++number);
    if (stampCollectingFailure(fileName, settings, journal.get(), frontEnd, services, errors))
      ++counts.Changed;
    else
      ++counts.Failed;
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
