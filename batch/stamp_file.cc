#include "batch/stamp_file.h"

#include <errno.h>

#include <cstdint>

#include "batch/stamped_moment.h"
#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "maildate/mail_date.h"
#include "message/message.h"

namespace quillmark::batch {
namespace {

[[noreturn]] void throwTimeStampFailure(int code) {
  throw common::Exception(u"ファイルのタイムスタンプの変更に失敗しました。\n" +
                          common::SystemErrorText(code));
}

// WriteFileTimeStamp for a packed value already unpacked (known false when it is no date): the
// open comes first, so a file that cannot be opened says so whatever its date.
void writeTimeStamp(const std::u16string& fileName, bool isDate, common::TDateTime local,
                    const platform::Services& services) {
  int error = 0;
  const std::unique_ptr<platform::WritableFile> file =
      services.Files.OpenExistingForWriting(common::PathToBytes(fileName), false, error);
  if (!file) throwTimeStampFailure(error);
  if (!isDate) throwTimeStampFailure(EINVAL);
  error = file->SetLastWriteTime(StampedMoment(local, services.Zone), 0);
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
                        const platform::Services& services) {
  common::TDateTime local = 0;
  const bool isDate = TryFileDateToDateTime(packed, local);
  writeTimeStamp(fileName, isDate, local, services);
}

FileDate ReadFileDate(const std::u16string& fileName, const platform::Services& services) {
  message::TQmMessage message(services);
  message.LoadFromFile(fileName, true);
  const std::u16string value = message.Headers().ValueOf(u"Date");
  if (value.empty())
    throw common::EConvertError(u"'" + value + u"'は日付または時刻ではありません。");
  return ToFileDate(maildate::ConvertMailDate(value, services.Zone, services.Locale));
}

common::TDateTime WriteFileDate(const std::u16string& fileName, FileDate packed,
                                const platform::Services& services, bool dryRun) {
  common::TDateTime local = 0;
  const bool isDate = TryFileDateToDateTime(packed, local);
  if (dryRun) {
    if (!isDate) throwTimeStampFailure(EINVAL);
  } else {
    writeTimeStamp(fileName, isDate, local, services);
  }
  return local;
}

common::TDateTime StampFile(const std::u16string& fileName, const platform::Services& services,
                            bool dryRun) {
  const ZoneAskedOnce zone(services.Zone);
  const platform::Services file{services.Files, zone, services.Locale};
  return WriteFileDate(fileName, ReadFileDate(fileName, file), file, dryRun);
}

std::u16string WarningBoxText(const std::u16string& fileName, const std::u16string& detail) {
  return u"エラーが発生しました。\r\n\r\n[ファイル名]\r\n" + fileName +
         u"\r\n\r\n[エラーの詳細]\r\n" + detail + u"\r\n";
}

}  // namespace quillmark::batch
