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
// One literal each, as the catalogs' tools read them.
constexpr common::CatalogId kReplaced = common::N_(
    u"It is not the file the run changed (it was replaced since, or is a link to another); it is left as it is.");
constexpr common::CatalogId kCannotHold = common::N_(
    u"The file system cannot hold the time it had (%1 seconds since 1970); it keeps the time the run gave it.");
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
  // could not open has its record all the same), or it has been put back since. Where the status
  // tells no identity, or another one, the opened file decides.
  if (const platform::FileStatus status = files.Status(record.Path, true);
      status.Kind == platform::FileKind::Regular && status.LastWriteTime == record.Before &&
      (!record.Identity.Known() ||
       platform::FileIdentity{status.Device, status.Inode} == record.Identity))
    return Outcome::AlreadyBack;
  int error = 0;
  const std::unique_ptr<platform::WritableFile> file =
      files.OpenExistingForWriting(record.Path, false, error);
  if (!file) {
    const bool gone = platform::IsNotFoundError(error) || error == ENOTDIR;
    detail = common::UserText(gone ? text::kGone : text::kCannotOpen, {systemError(error)});
    return gone ? Outcome::Gone : Outcome::Failed;
  }
  // Journals of the first version do not tell the file; the time alone decides for them.
  if (const platform::FileIdentity opened = file->Identity();
      record.Identity.Known() && opened.Known() && opened != record.Identity) {
    detail = common::UserText(text::kReplaced);
    return Outcome::LeftAlone;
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
  // A file system may take a time beyond its range without a word and keep another (the nearest
  // it can hold): then the file gets the run's time back, and the undo says so.
  platform::FileTime set;
  if (file->GetLastWriteTime(set) == 0 && set != record.Before) {
    file->SetLastWriteTime(now.Seconds, now.Nanoseconds);
    detail = common::UserText(
        text::kCannotHold,
        {common::UserText::Plain(common::TextFromUtf8(FileTimeText(record.Before)))});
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
  UndoJournal(journal, own, ignoreErrors, frontEnd, services, texts, counts);
  return counts;
}

void UndoJournal(const Journal& journal, JournalWriter* own, bool ignoreErrors,
                 RunFrontEnd& frontEnd, const platform::Services& services,
                 const common::MessageCatalog& texts, UndoCounts& counts) {
  counts = {};
  counts.Files = static_cast<int>(journal.Records.size());
  counts.Damaged = journal.DamagedLines;
  ErrorList errors;
  frontEnd.SetStatusText(texts.Translate(text::kStatus.Text()));
  frontEnd.SetProgressMax(static_cast<int>(journal.Records.size()));
  int number = 0;
  for (auto it = journal.Records.rbegin(); it != journal.Records.rend(); ++it) {
    if (frontEnd.CancellationRequested()) {
      counts.Cancelled = true;
      return;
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
}

}  // namespace quillmark::batch
