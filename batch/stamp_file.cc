#include "batch/stamp_file.h"

#include <cstdint>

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

// A Received header ends with the moment the message was received: the text after its last ";".
std::u16string receivedDate(const std::u16string& received) {
  const size_t semicolon = received.rfind(u';');
  if (semicolon == std::u16string::npos) return {};
  return common::Trim(std::u16string_view(received).substr(semicolon + 1));
}

[[noreturn]] void throwTimeStampFailure(int code) {
  throw common::Exception(u"ファイルのタイムスタンプの変更に失敗しました。\n" +
                          common::SystemErrorText(code));
}

// WriteFileTimeStamp for a packed value already unpacked (isDate false when it is no date): the
// open comes first, so a file that cannot be opened says so whatever its date.
void writeTimeStamp(const std::u16string& fileName, bool isDate, common::TDateTime local,
                    const platform::Services& services, ChangeRecorder* journal) {
  int error = 0;
  const std::string path = common::PathToBytes(fileName);
  const std::unique_ptr<platform::WritableFile> file =
      services.Files.OpenExistingForWriting(path, false, error);
  if (!file) throwTimeStampFailure(error);
  if (!isDate) throwTimeStampFailure(platform::kErrorInvalidArgument);
  const int64_t seconds = StampedMoment(local, services.Zone);
  if (journal) {
    journal->BeforeReadingTime();
    platform::FileTime before;
    if ((error = file->GetLastWriteTime(before)) != 0) throwTimeStampFailure(error);
    journal->Record(path, before, {seconds, 0});
  }
  error = file->SetLastWriteTime(seconds, 0);
  if (error != 0) throwTimeStampFailure(error);
  // Nothing was written through the descriptor, so closing has nothing to report.
  file->Close();
}

}  // namespace

platform::TimeZoneInformation ZoneAskedOnce::GetTimeZoneInformation() const {
  if (!FInfo) FInfo = FZone.GetTimeZoneInformation();
  return *FInfo;
}

void WriteFileTimeStamp(const std::u16string& fileName, FileDate packed,
                        const platform::Services& services, ChangeRecorder* journal) {
  common::TDateTime local = 0;
  const bool isDate = TryFileDateToDateTime(packed, local);
  writeTimeStamp(fileName, isDate, local, services, journal);
}

FileDate ReadFileDate(const std::u16string& fileName, const platform::Services& services,
                      const StampOptions& options) {
  message::TQmMessage message(services);
  message.LoadFromFile(fileName, true);
  std::u16string value = message.Headers().ValueOf(u"Date");
  if (value.empty() && options.FallbackReceived)
    value = receivedDate(message.Headers().ValueOf(u"Received"));
  if (value.empty())
    throw common::EConvertError(u"'" + value + u"'は日付または時刻ではありません。");
  return ToFileDate(options.Strict
                        ? maildate::ConvertStrictMailDate(value, services.Zone)
                        : maildate::ConvertMailDate(value, services.Zone, services.Locale));
}

common::TDateTime WriteFileDate(const std::u16string& fileName, FileDate packed,
                                const platform::Services& services, const StampOptions& options) {
  common::TDateTime local = 0;
  const bool isDate = TryFileDateToDateTime(packed, local);
  if (options.DryRun) {
    if (!isDate) throwTimeStampFailure(platform::kErrorInvalidArgument);
  } else {
    writeTimeStamp(fileName, isDate, local, services, options.Journal);
  }
  return local;
}

common::TDateTime StampFile(const std::u16string& fileName, const platform::Services& services,
                            const StampOptions& options) {
  const ZoneAskedOnce zone(services.Zone);
  const platform::Services file{services.Files, zone, services.Locale};
  return WriteFileDate(fileName, ReadFileDate(fileName, file, options), file, options);
}

std::u16string WarningBoxText(const std::u16string& fileName, const std::u16string& detail) {
  return u"エラーが発生しました。\r\n\r\n[ファイル名]\r\n" + fileName +
         u"\r\n\r\n[エラーの詳細]\r\n" + detail + u"\r\n";
}

}  // namespace quillmark::batch
