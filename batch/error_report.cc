#include "batch/error_report.h"

#include <cstdio>

#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "platform/error_text.h"
#include "platform/local_clock.h"

namespace quillmark::batch {
namespace {

std::u16string twoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return common::AsciiToText(buffer);
}

// The log path as the failure messages show it: absolute when the current folder is known.
std::u16string absoluteForMessage(const std::u16string& path, const platform::FileSystem& files) {
  std::u16string absolute;
  if (common::MakeAbsolutePath(path, files, absolute) != 0) return path;
  return absolute;
}

}  // namespace

std::u16string FormatReportTime(const common::DateTimeParts& now) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", now.Year);
  return common::AsciiToText(year) + u"年" + twoDigits(now.Month) + u"月" + twoDigits(now.Day) +
         u"日" + twoDigits(now.Hour) + u"時" + twoDigits(now.Minute) + u"分" +
         twoDigits(now.Second) + u"秒";
}

common::DateTimeParts LocalTimeNow() {
  const platform::LocalClockTime now = platform::LocalTimeNow();
  common::DateTimeParts parts;
  parts.Year = now.Year;
  parts.Month = now.Month;
  parts.Day = now.Day;
  parts.Hour = now.Hour;
  parts.Minute = now.Minute;
  parts.Second = now.Second;
  return parts;
}

ReportLines BuildReport(const ErrorList& errors, const common::DateTimeParts& now) {
  ReportLines lines;
  lines.reserve(2 + 5 * errors.size());
  lines.push_back(FormatReportTime(now));
  lines.push_back(u"エラーが発生したファイルがあります。");
  for (const ErrorEntry& entry : errors) {
    lines.push_back(u"[ファイル名]");
    lines.push_back(entry.FileName);
    lines.push_back(u"[エラーの詳細]");
    lines.push_back(entry.Detail);
    lines.emplace_back();
  }
  return lines;
}

ReportLines BuildReport(const ErrorList& errors) { return BuildReport(errors, LocalTimeNow()); }

std::u16string ReportText(const ReportLines& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

void AppendErrorLog(const std::u16string& logPath, const std::u16string& reportText,
                    const platform::FileSystem& files) {
  const std::string pathBytes = common::PathToBytes(logPath);
  int error = 0;
  std::unique_ptr<platform::WritableFile> log =
      files.OpenExistingForWriting(pathBytes, true, error);
  const auto openFailure = [&](int code) {
    return common::Exception(u"ファイル " + absoluteForMessage(logPath, files) +
                             u" は開けません。 " + common::SystemErrorText(code) + u" ");
  };
  if (!log && platform::IsNotFoundError(error)) {
    log = files.CreateNew(pathBytes, error);
    // Another process may have created it in between: append to that one instead.
    if (!log && platform::IsAlreadyExistsError(error)) {
      int openError = 0;
      log = files.OpenExistingForWriting(pathBytes, true, openError);
      if (!log && !platform::IsNotFoundError(openError)) throw openFailure(openError);
    }
    if (!log)
      throw common::Exception(u"ファイル \"" + absoluteForMessage(logPath, files) +
                              u"\" を作成できません。" + common::SystemErrorText(error));
  }
  if (!log) throw openFailure(error);

  const std::string bytes = common::TextToUtf8(reportText + u"\r\n");
  error = log->Write(bytes.data(), bytes.size());
  // Closing can report a write the system deferred; it is a write failure all the same.
  const int closeError = log->Close();
  if (error == 0) error = closeError;
  if (error != 0)
    throw common::Exception(u"ファイル \"" + absoluteForMessage(logPath, files) +
                            u"\" に書き込めません。" + common::SystemErrorText(error));
}

}  // namespace quillmark::batch
