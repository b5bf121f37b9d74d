#include "batch/undo_run.h"

#include <cerrno>
#include <memory>

#include "batch/error_report.h"
#include "batch/stamp_file.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "maildate/zone_offset.h"
#include "platform/error_text.h"

namespace quillmark::batch {
namespace {

// The texts of an undo, kept together.
namespace text {
constexpr common::CatalogId kStatus = common::N_(u"ファイルの日付を元に戻します。");
constexpr common::CatalogId kLeftAlone =
    common::N_(u"Its last-write time has changed since the run; it is left as it is.");
constexpr common::CatalogId kGone = common::N_(u"The file is gone: %1");
constexpr common::CatalogId kCannotOpen =
    common::N_(u"The file cannot be opened to put its time back: %1");
constexpr common::CatalogId kCannotSet = common::N_(u"The time cannot be put back: %1");
}  // namespace text

common::UserText systemError(int error) {
  return common::UserText::Plain(common::SystemErrorText(error));
}

enum class Outcome { Restored, AlreadyBack, LeftAlone, Gone, Failed };

common::TDateTime localTimeOf(platform::FileTime time, const platform::TimeZone& zone) {
  return 25569.0 + (static_cast<double>(time.Seconds) + time.Nanoseconds / 1e9) / 86400.0 +
         maildate::LocalUtcOffset(zone);
}

Outcome restore(const JournalRecord& record, JournalWriter* own, const platform::FileSystem& files,
                common::UserText& detail) {
  // A file that has its time before needs no open: the run did not change it (a file the run
  // could not open has its record all the same), or it has been put back since.
  if (const platform::FileStatus status = files.Status(record.Path, true);
      status.Kind == platform::FileKind::Regular && status.LastWriteTime == record.Before)
    return Outcome::AlreadyBack;
  int error = 0;
  const std::unique_ptr<platform::WritableFile> file =
      files.OpenExistingForWriting(record.Path, false, error);
  if (!file) {
    const bool gone = platform::IsNotFoundError(error) || error == ENOTDIR;
    detail = common::UserText(gone ? text::kGone : text::kCannotOpen, {systemError(error)});
    return gone ? Outcome::Gone : Outcome::Failed;
  }
  platform::FileTime now;
  if ((error = file->GetLastWriteTime(now)) != 0) {
    detail = common::UserText(text::kCannotOpen, {systemError(error)});
    return Outcome::Failed;
  }
  if (now == record.Before) return Outcome::AlreadyBack;
  if (now != record.After) {
    detail = common::UserText(text::kLeftAlone);
    return Outcome::LeftAlone;
  }
  if (own) own->Record({record.Path, now, record.Before, file->Identity()});
  if ((error = file->SetLastWriteTime(record.Before.Seconds, record.Before.Nanoseconds)) != 0) {
    detail = common::UserText(text::kCannotSet, {systemError(error)});
    return Outcome::Failed;
  }
  file->Close();
  return Outcome::Restored;
}

}  // namespace

std::string LatestJournal(const std::string& folder, const platform::FileSystem& files) {
  const std::vector<std::string> journals = JournalFiles(folder, files);
  for (auto it = journals.rbegin(); it != journals.rend(); ++it)
    if (ReadJournal(*it, files, false).RecordCount > 0) return *it;
  return {};
}

UndoCounts UndoJournal(const Journal& journal, JournalWriter* own, bool ignoreErrors,
                       RunFrontEnd& frontEnd, const platform::Services& services,
                       const common::MessageCatalog& texts) {
  UndoCounts counts;
  counts.Files = static_cast<int>(journal.Records.size());
  ErrorList errors;
  frontEnd.SetStatusText(texts.Translate(text::kStatus.Text()));
  frontEnd.SetProgressMax(static_cast<int>(journal.Records.size()));
  int number = 0;
  for (auto it = journal.Records.rbegin(); it != journal.Records.rend(); ++it) {
    if (frontEnd.CancellationRequested()) {
      counts.Cancelled = true;
      return counts;
    }
    frontEnd.SetProgressPosition(++number);
    common::UserText detail;
    const std::u16string name = common::TextFromUtf8(it->Path);
    switch (restore(*it, own, services.Files, detail)) {
      case Outcome::Restored: {
        ++counts.Restored;
        common::TDateTime local = 0;
        try {
          local = localTimeOf(it->Before, services.Zone);
        } catch (const common::Exception&) {
          continue;  // put back all the same; only its local time cannot be shown
        }
        frontEnd.FileStamped(name, local);
        continue;
      }
      case Outcome::AlreadyBack:
        ++counts.AlreadyBack;
        continue;
      case Outcome::LeftAlone:
        ++counts.LeftAlone;
        break;
      case Outcome::Gone:
        ++counts.Gone;
        break;
      case Outcome::Failed:
        ++counts.Failed;
        break;
    }
    errors.push_back({name, detail});
    frontEnd.FileFailed(name, detail.In(texts));
    if (!ignoreErrors) frontEnd.ShowWarning(WarningBoxText(name, errors.back().Detail).In(texts));
  }
  if (!errors.empty()) frontEnd.ShowReport(BuildReport(errors, texts));
  return counts;
}

}  // namespace quillmark::batch
