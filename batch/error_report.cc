/*
 * Turns the failures of a run into a list of lines, joins these into text and appends that text to
 * a log file. Data flows one way: BuildReport makes the lines in the language of the catalog it is
 * given, ReportText adds the line ends, and AppendErrorLog encodes the text as UTF-8 and writes
 * it. The functions share no state, so the lines can also be used without a log. A log that cannot
 * be opened, created, written or closed ends in a common::Exception whose message names its path.
 */
#include "batch/error_report.h"

#include <cstdio>

#include "common/exceptions.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "platform/error_text.h"
#include "platform/local_clock.h"

namespace quillmark::batch {
namespace {

using common::N_;

std::u16string twoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return common::AsciiToText(buffer);
}

// The log path as the failure messages show it: absolute when the current folder is known.
std::u16string absoluteForMessage(const std::u16string& path, const platform::FileSystem& files) {
  std::u16string absolute;
  // Falls back to the path as given, so a message can still name the log when no absolute path can
  // be made.
  if (common::MakeAbsolutePath(path, files, absolute) != 0) return path;
  return absolute;
}

}  // namespace

common::UserText FormatReportTime(const common::DateTimeParts& now) {
  using common::UserText;
  char year[16];
  std::snprintf(year, sizeof year, "%04d", now.Year);
  // The padded numbers fill numbered places, so a translation can put them in another order.
  return UserText(
      N_(u"%1年%2月%3日%4時%5分%6秒"),
      {UserText::Plain(common::AsciiToText(year)), UserText::Plain(twoDigits(now.Month)),
       UserText::Plain(twoDigits(now.Day)), UserText::Plain(twoDigits(now.Hour)),
       UserText::Plain(twoDigits(now.Minute)), UserText::Plain(twoDigits(now.Second))});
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

ReportLines BuildReport(const ErrorList& errors, const common::DateTimeParts& now,
                        const common::MessageCatalog& texts) {
  ReportLines lines;
  // Two lines at the top plus five per entry: two failures make 12 lines.
  lines.reserve(2 + 5 * errors.size());
  lines.push_back(FormatReportTime(now).In(texts));
  lines.push_back(common::UserText(N_(u"エラーが発生したファイルがあります。")).In(texts));
  const std::u16string fileNameHeading = texts.Translate(kFileNameHeading.Text());
  const std::u16string detailHeading = texts.Translate(kDetailHeading.Text());
  for (const ErrorEntry& entry : errors) {
    lines.push_back(fileNameHeading);
    lines.push_back(entry.FileName);
    lines.push_back(detailHeading);
    // A detail with a line feed stays one element, which keeps the count at five per entry.
    lines.push_back(entry.Detail.In(texts));
    lines.emplace_back();
  }
  return lines;
}

ReportLines BuildReport(const ErrorList& errors, const common::MessageCatalog& texts) {
  return BuildReport(errors, LocalTimeNow(), texts);
}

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
  using common::UserText;
  // The code is a parameter because the first open and the second attempt further down keep their
  // errors apart.
  const auto openFailure = [&](int code) {
    return common::Exception(UserText(N_(u"ファイル %1 は開けません。"),
                                      {UserText::Outside(absoluteForMessage(logPath, files))}) +
                             UserText::Plain(u" " + common::SystemErrorText(code) + u" "));
  };
  // Only a missing file leads to creation; another refusal, such as a folder or denied access,
  // skips to the open failure below.
  if (!log && platform::IsNotFoundError(error)) {
    log = files.CreateNew(pathBytes, error);
    // Another process may have created it in between: append to that one instead.
    if (!log && platform::IsAlreadyExistsError(error)) {
      // Kept apart from error, which must still say "already exists" for the dangling link test
      // below.
      int openError = 0;
      log = files.OpenExistingForWriting(pathBytes, true, openError);
      if (!log && !platform::IsNotFoundError(openError)) throw openFailure(openError);
    }
    if (!log) {
      const UserText cannotCreate(N_(u"ファイル \"%1\" を作成できません。"),
                                  {UserText::Outside(absoluteForMessage(logPath, files))});
      // The name is there but leads nowhere: a link whose target is missing, which can be
      // neither opened nor created. The system's "exists" would not tell a person that.
      if (platform::IsAlreadyExistsError(error) &&
          files.Status(pathBytes, false).Kind == platform::FileKind::Other &&
          files.Status(pathBytes, true).Kind == platform::FileKind::Missing)
        throw common::Exception(cannotCreate + UserText(N_(u"リンクの指す先がありません。")));
      throw common::Exception(cannotCreate + UserText::Plain(common::SystemErrorText(error)));
    }
  }
  // Null here means the first open failed for a reason other than a missing file, since the block
  // above either gets a log or throws.
  if (!log) throw openFailure(error);

  const std::string bytes = common::TextToUtf8(reportText + u"\r\n");
  error = log->Write(bytes.data(), bytes.size());
  // Closing can report a write the system deferred; it is a write failure all the same.
  const int closeError = log->Close();
  // The write error wins, being the earlier one; a close error counts only after a write that
  // succeeded.
  if (error == 0) error = closeError;
  if (error != 0)
    throw common::Exception(UserText(N_(u"ファイル \"%1\" に書き込めません。"),
                                     {UserText::Outside(absoluteForMessage(logPath, files))}) +
                            UserText::Plain(common::SystemErrorText(error)));
}

}  // namespace quillmark::batch
