#include "batch/stamp_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "batch/error_report.h"
#include "batch/stamped_moment.h"
#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text.h"
#include "common/text_convert.h"
#include "maildate/mail_date.h"
#include "maildate/rfc5322_date.h"
#include "message/message.h"
#include "platform/error_text.h"

namespace quillmark::batch {
namespace {

using common::N_;

// A Received header ends with the moment the message was received: the text after its last ";".
std::u16string receivedDate(const std::u16string& received) {
  const size_t semicolon = received.rfind(u';');
  if (semicolon == std::u16string::npos) return {};
  return common::Trim(std::u16string_view(received).substr(semicolon + 1));
}

common::UserText timeStampFailureText(int code) {
  return common::UserText(N_(u"ファイルのタイムスタンプの変更に失敗しました。")) +
         common::UserText::Plain(u"\n" + common::SystemErrorText(code));
}

[[noreturn]] void throwTimeStampFailure(int code) {
  throw ETimeStampNotSet(timeStampFailureText(code));
}

// A packed value that is no date is refused with the system's invalid-argument code.
[[noreturn]] void throwOutsideFileTimes() {
  throw EOutsideFileTimes(timeStampFailureText(platform::kErrorInvalidArgument));
}

// The file system a file's Date is read through, keeping the identity of the file the read
// opened (the last one, should a kind of file open several).
class IdentifyingFiles final : public platform::FileSystem {
 public:
  explicit IdentifyingFiles(const platform::FileSystem& files) : FFiles(files) {}

  platform::FileIdentity Read() const { return FRead; }

  platform::FileStatus Status(const std::string& path, bool followLinks) const override {
    return FFiles.Status(path, followLinks);
  }
  platform::DirectoryListing ListDirectory(const std::string& path) const override {
    return FFiles.ListDirectory(path);
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override {
    std::unique_ptr<platform::ReadableFile> file = FFiles.OpenForReading(path, error);
    if (file) FRead = file->Identity();
    return file;
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    return FFiles.OpenExistingForWriting(path, append, error);
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string& path,
                                                    int& error) const override {
    return FFiles.CreateNew(path, error);
  }
  std::unique_ptr<platform::WritableFile> CreateNewSharedForReading(const std::string& path,
                                                                    int& error) const override {
    return FFiles.CreateNewSharedForReading(path, error);
  }
  int CurrentDirectory(std::string& path) const override { return FFiles.CurrentDirectory(path); }
  int CreateFolders(const std::string& path) const override { return FFiles.CreateFolders(path); }
  int RemoveFile(const std::string& path) const override { return FFiles.RemoveFile(path); }
  bool OwnOpensConflict() const override { return FFiles.OwnOpensConflict(); }

 private:
  const platform::FileSystem& FFiles;
  mutable platform::FileIdentity FRead;
};

[[noreturn]] void throwReplaced() {
  throw common::Exception(common::UserText(
      N_(u"ファイルが読み込まれた後で別のファイルに置き換えられたため、タイムスタンプを変更しませんでした。")));
}

}  // namespace

StampOpen OpenForStamp(const std::u16string& fileName, FileDate packed,
                       platform::FileIdentity read, bool readAhead,
                       const platform::Services& services, const StampOptions& options,
                       OpenedStamp& opened) {
  common::TDateTime local = 0;
  const bool isDate = TryFileDateToDateTime(packed, local);
  opened = {};
  if (options.DryRun) {
    if (!isDate) throwOutsideFileTimes();
    opened.Local = local;
    return StampOpen::Opened;
  }
  std::string path = common::PathToBytes(fileName);
  // The open comes first, so a file that cannot be opened says so whatever its date.
  int error = 0;
  opened.File = services.Files.OpenExistingForWriting(path, false, error);
  if (!opened.File) {
    if (readAhead) return StampOpen::ReadAgain;
    throwTimeStampFailure(error);
  }
  const platform::FileIdentity identity = opened.File->Identity();
  // A file read ahead is stamped only when it is shown to be the file read; one read just now
  // is refused only when it is shown to be another.
  const bool same = identity == read && read.Known();
  const bool other = identity != read && identity.Known() && read.Known();
  if (readAhead ? !same : other) {
    opened.File.reset();
    if (readAhead) return StampOpen::ReadAgain;
    throwReplaced();
  }
  try {
    if (!isDate) throwOutsideFileTimes();
    opened.Seconds = StampedMoment(local, services.Zone);
    opened.Local = local;
    if (options.Journal) {
      // The time before is that of the file about to be changed, read through its handle: after
      // every earlier stamp of it in this run, and whatever name it was reached by.
      platform::FileTime before;
      if (const int timeError = opened.File->GetLastWriteTime(before))
        throwTimeStampFailure(timeError);
      opened.Record = JournalRecord{std::move(path), before, {opened.Seconds, 0}, identity};
    }
  } catch (...) {
    opened.File.reset();  // no one else may open it while it is held
    throw;
  }
  return StampOpen::Opened;
}

common::TDateTime FinishStamp(OpenedStamp& opened) {
  if (!opened.File) return opened.Local;
  const int error = opened.File->SetLastWriteTime(opened.Seconds, 0);
  // Nothing was written through the descriptor, so closing has nothing to report.
  opened.File->Close();
  opened.File.reset();
  if (error) throwTimeStampFailure(error);
  return opened.Local;
}

namespace {

// The stamp of a file at its turn: opened, checked, recorded, stamped.
common::TDateTime stampAtTurn(const std::u16string& fileName, FileDate packed,
                              platform::FileIdentity read, const platform::Services& services,
                              const StampOptions& options) {
  OpenedStamp opened;
  OpenForStamp(fileName, packed, read, false, services, options, opened);
  if (opened.Record) options.Journal->Record(*opened.Record);
  return FinishStamp(opened);
}

}  // namespace

FailureKind FailureKindOf(const std::exception& error) {
  if (dynamic_cast<const common::EQmMessageCannotLoad*>(&error)) return FailureKind::Unreadable;
  if (dynamic_cast<const ENoDate*>(&error)) return FailureKind::NoDate;
  if (dynamic_cast<const EDateNotUnderstood*>(&error)) return FailureKind::DateNotUnderstood;
  if (dynamic_cast<const EOutsideFileTimes*>(&error)) return FailureKind::OutsideFileTimes;
  if (dynamic_cast<const ETimeStampNotSet*>(&error)) return FailureKind::NotWritten;
  return FailureKind::Other;
}

platform::TimeZoneInformation ZoneAskedOnce::GetTimeZoneInformation() const {
  if (!FInfo) FInfo = FZone.GetTimeZoneInformation();
  return *FInfo;
}

void WriteFileTimeStamp(const std::u16string& fileName, FileDate packed,
                        const platform::Services& services, JournalWriter* journal) {
  StampOptions options;
  options.Journal = journal;
  stampAtTurn(fileName, packed, {}, services, options);
}

FileDate ReadFileDate(const std::u16string& fileName, const platform::Services& services,
                      const StampOptions& options, platform::FileIdentity& read) {
  const IdentifyingFiles files(services.Files);
  message::TQmMessage message({files, services.Zone, services.Locale});
  message.LoadFromFile(fileName, true);
  read = files.Read();
  std::u16string scratch;
  const std::u16string_view date = message.Headers().ValueView(u"Date", scratch);
  // The load has read this same value with InternetDateToLocal and the same zone, and
  // ConvertMailDate begins with that reading and keeps a result above 1.0: then the load's date
  // is what the conversion would return, and it is not read again. Every other case (no date
  // there, a locale's date, the Received date, a strict reading) is converted as it stands.
  if (!options.Strict && message.Date() > 1.0 && !date.empty() && date != u"0")
    return ToFileDate(message.Date());
  std::u16string value(date);
  if (value.empty() && options.FallbackReceived)
    value = receivedDate(message.Headers().ValueOf(u"Received"));
  if (value.empty())
    throw ENoDate(common::UserText(N_(u"'%1'は日付または時刻ではありません。"),
                                   {common::UserText::Outside(value)}));
  try {
    return ToFileDate(options.Strict
                          ? maildate::ConvertStrictMailDate(value, services.Zone)
                          : maildate::ConvertMailDate(value, services.Zone, services.Locale));
  } catch (const common::EConvertError& e) {
    throw EDateNotUnderstood(e.Text());
  }
}

common::TDateTime StampFile(const std::u16string& fileName, const platform::Services& services,
                            const StampOptions& options) {
  const ZoneAskedOnce zone(services.Zone);
  const platform::Services file{services.Files, zone, services.Locale};
  platform::FileIdentity read;
  const FileDate packed = ReadFileDate(fileName, file, options, read);
  return stampAtTurn(fileName, packed, read, file, options);
}

common::UserText WarningBoxText(const std::u16string& fileName, const common::UserText& detail) {
  using common::UserText;
  return UserText(N_(u"エラーが発生しました。")) + UserText::Plain(u"\r\n\r\n") +
         UserText(kFileNameHeading) + UserText::Plain(u"\r\n") + UserText::Outside(fileName) +
         UserText::Plain(u"\r\n\r\n") + UserText(kDetailHeading) + UserText::Plain(u"\r\n") +
         detail + UserText::Plain(u"\r\n");
}

}  // namespace quillmark::batch
