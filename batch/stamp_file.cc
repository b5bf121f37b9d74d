#include "batch/stamp_file.h"

#include <errno.h>

#include <cmath>
#include <cstdint>

#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "maildate/mail_date.h"
#include "maildate/zone_offset.h"
#include "message/message.h"

namespace quillmark::batch {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

[[noreturn]] void throwTimeStampFailure(int code) {
  throw common::Exception(u"ファイルのタイムスタンプの変更に失敗しました。\n" +
                          common::SystemErrorText(code));
}

}  // namespace

int WriteFileTimeStamp(const std::u16string& fileName, FileDate packed,
                       const platform::Services& services) {
  int error = 0;
  const std::unique_ptr<platform::WritableFile> file =
      services.Files.OpenExistingForWriting(common::PathToBytes(fileName), false, error);
  if (!file) return error;
  common::DateTimeParts local;
  if (!TryUnpackFileDate(packed, local)) return EINVAL;
  // Offset of local time from UTC, as a fraction of a day, in force now.
  const double offsetSeconds = std::round(maildate::LocalUtcOffset(services.Zone) * 86400.0);
  const int64_t localSeconds = daysFromCivil(local.Year, static_cast<unsigned>(local.Month),
                                             static_cast<unsigned>(local.Day)) *
                                   86400 +
                               local.Hour * 3600 + local.Minute * 60 + local.Second;
  error = file->SetLastWriteTime(localSeconds - static_cast<int64_t>(offsetSeconds), 0);
  // Nothing was written through the descriptor, so closing has nothing to report.
  file->Close();
  return error;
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
  if (const int error = WriteFileTimeStamp(fileName, packed, services))
    throwTimeStampFailure(error);
  TryFileDateToDateTime(packed, stamped);
  return stamped;
}

std::u16string WarningBoxText(const std::u16string& fileName, const std::u16string& detail) {
  return u"エラーが発生しました。\r\n\r\n[ファイル名]\r\n" + fileName +
         u"\r\n\r\n[エラーの詳細]\r\n" + detail + u"\r\n";
}

}  // namespace quillmark::batch
