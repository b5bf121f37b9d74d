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

// A file opened for its new time, which it does not have yet.
struct OpenedForStamp {
  std::unique_ptr<platform::WritableFile> File;
  int64_t Seconds = 0;          // the time it gets (UTC)
  common::TDateTime Local = 0;  // the same time in local time, as stamped
};

// The time a file has, for its record: the load's when stamps (if any) tells that it holds,
// otherwise read again by path (the file is not open yet); none when that finds no regular file.
std::optional<platform::FileTime> timeBefore(const std::string& path, const TimeAtLoad& load,
                                             const platform::FileSystem& files,
                                             const OwnStamps* stamps) {
  if (stamps && stamps->TimeHolds(load)) return *load.Time;
  const platform::FileStatus status = files.Status(path, true);
  if (status.Kind != platform::FileKind::Regular) return std::nullopt;
  return status.LastWriteTime;
}

std::unique_ptr<platform::WritableFile> openOrThrow(const std::string& path,
                                                    const platform::FileSystem& files) {
  int error = 0;
  std::unique_ptr<platform::WritableFile> file = files.OpenExistingForWriting(path, false, error);
  if (!file) throwTimeStampFailure(error);
  return file;
}

// The record of a file about to be changed. The stamp opens the file before it works out the
// time, so that a file that cannot be opened says so whatever else is wrong; where the record
// cannot be made without the open (the time cannot be read by path, the zone cannot be read),
// the file is opened here first in the same way, and its time is read through it.
JournalRecord recordBefore(std::string path, common::TDateTime local, const TimeAtLoad& load,
                           const platform::Services& services, const OwnStamps* stamps) {
  std::unique_ptr<platform::WritableFile> opened;
  std::optional<platform::FileTime> before = timeBefore(path, load, services.Files, stamps);
  if (!before) {
    opened = openOrThrow(path, services.Files);
    platform::FileTime time;
    if (const int error = opened->GetLastWriteTime(time)) throwTimeStampFailure(error);
    before = time;
  }
  int64_t after = 0;
  try {
    after = StampedMoment(local, services.Zone);
  } catch (...) {
    if (!opened) openOrThrow(path, services.Files);
    throw;
  }
  return {std::move(path), *before, {after, 0}, {load.Device, load.Inode}};
}

// The file opened for writing, and the time it gets.
OpenedForStamp openForStamp(const std::string& path, bool isDate, common::TDateTime local,
                            const platform::Services& services) {
  OpenedForStamp opened;
  // The open comes first, so a file that cannot be opened says so whatever its date.
  opened.File = openOrThrow(path, services.Files);
  if (!isDate) throwOutsideFileTimes();
  opened.Seconds = StampedMoment(local, services.Zone);
  opened.Local = local;
  return opened;
}

// The opened file gets its time and is closed (also when the time is refused, which throws the
// time-stamp failure), and with stamps the stamp is counted for the identity the load saw.
common::TDateTime stampOpened(OpenedForStamp& opened, const TimeAtLoad& load, OwnStamps* stamps) {
  const int error = opened.File->SetLastWriteTime(opened.Seconds, 0);
  // Nothing was written through the descriptor, so closing has nothing to report.
  opened.File->Close();
  opened.File.reset();
  if (stamps) stamps->Stamped(load.Device, load.Inode);
  if (error) throwTimeStampFailure(error);
  return opened.Local;
}

// WriteFileTimeStamp for a packed value already unpacked (isDate false when it is no date). With
// a journal, a date's record is written before the file is opened.
void writeTimeStamp(const std::u16string& fileName, bool isDate, common::TDateTime local,
                    const platform::Services& services, JournalWriter* journal,
                    const TimeAtLoad& load, OwnStamps* stamps) {
  std::string path = common::PathToBytes(fileName);
  if (journal && isDate) {
    JournalRecord record = recordBefore(std::move(path), local, load, services, stamps);
    journal->Record(record);
    path = std::move(record.Path);
  }
  OpenedForStamp opened = openForStamp(path, isDate, local, services);
  stampOpened(opened, load, stamps);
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
  common::TDateTime local = 0;
  const bool isDate = TryFileDateToDateTime(packed, local);
  writeTimeStamp(fileName, isDate, local, services, journal, {}, nullptr);
}

std::optional<JournalRecord> RecordBeforeStamp(const std::u16string& fileName, FileDate packed,
                                               const TimeAtLoad& load,
                                               const platform::Services& services,
                                               const OwnStamps& stamps) {
  common::TDateTime local = 0;
  if (!TryFileDateToDateTime(packed, local)) return std::nullopt;
  return recordBefore(common::PathToBytes(fileName), local, load, services, &stamps);
}

FileDate ReadFileDate(const std::u16string& fileName, const platform::Services& services,
                      const StampOptions& options, TimeAtLoad& load) {
  message::TQmMessage message(services);
  const uint64_t stampsBefore = options.Stamps ? options.Stamps->Done() : 0;
  message.LoadFromFile(fileName, true);
  load = TimeSeenAtLoad(stampsBefore, message.StatusAtLoad());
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

common::TDateTime WriteFileDate(const std::u16string& fileName, FileDate packed,
                                const TimeAtLoad& load, const platform::Services& services,
                                const StampOptions& options) {
  common::TDateTime local = 0;
  const bool isDate = TryFileDateToDateTime(packed, local);
  if (options.DryRun) {
    if (!isDate) throwOutsideFileTimes();
  } else {
    writeTimeStamp(fileName, isDate, local, services, options.Journal, load, options.Stamps);
  }
  return local;
}

common::TDateTime StampFile(const std::u16string& fileName, const platform::Services& services,
                            const StampOptions& options) {
  const ZoneAskedOnce zone(services.Zone);
  const platform::Services file{services.Files, zone, services.Locale};
  TimeAtLoad load;
  const FileDate packed = ReadFileDate(fileName, file, options, load);
  return WriteFileDate(fileName, packed, load, file, options);
}

common::UserText WarningBoxText(const std::u16string& fileName, const common::UserText& detail) {
  using common::UserText;
  return UserText(N_(u"エラーが発生しました。")) + UserText::Plain(u"\r\n\r\n") +
         UserText(kFileNameHeading) + UserText::Plain(u"\r\n") + UserText::Outside(fileName) +
         UserText::Plain(u"\r\n\r\n") + UserText(kDetailHeading) + UserText::Plain(u"\r\n") +
         detail + UserText::Plain(u"\r\n");
}

}  // namespace quillmark::batch
