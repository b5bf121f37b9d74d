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

}  // namespace

void WriteFileTimeStamp(const std::u16string& fileName, FileDate packed,
                        const platform::Services& services) {
  int error = 0;
  const std::unique_ptr<platform::WritableFile> file =
      services.Files.OpenExistingForWriting(common::PathToBytes(fileName), false, error);
  if (!file) throwTimeStampFailure(error);
  common::TDateTime local = 0;
  if (!TryFileDateToDateTime(packed, local)) throwTimeStampFailure(EINVAL);
  error = file->SetLastWriteTime(StampedMoment(local, services.Zone), 0);
  if (error != 0) throwTimeStampFailure(error);
  // Nothing was written through the descriptor, so closing has nothing to report.
  file->Close();
}

common::TDateTime StampFile(const std::u16string& fileName, const platform::Services& services,
                            bool dryRun) {
  FileDate packed = 0;
  {
    message::TQmMessage message(services);
    message.LoadFromFile(fileName, true);
    const std::u16string value = message.Headers().ValueOf(u"Date");
    if (value.empty())
      throw common::EConvertError(u"'" + value + u"'は日付または時刻ではありません。");
    packed = ToFileDate(maildate::ConvertMailDate(value, services.Zone, services.Locale));
  }
  common::TDateTime stamped = 0;
  if (dryRun) {
    if (!TryFileDateToDateTime(packed, stamped)) throwTimeStampFailure(EINVAL);
    return stamped;
  }
  WriteFileTimeStamp(fileName, packed, services);
  TryFileDateToDateTime(packed, stamped);
  return stamped;
}

std::u16string WarningBoxText(const std::u16string& fileName, const std::u16string& detail) {
  return u"エラーが発生しました。\r\n\r\n[ファイル名]\r\n" + fileName +
         u"\r\n\r\n[エラーの詳細]\r\n" + detail + u"\r\n";
}

}  // namespace quillmark::batch
