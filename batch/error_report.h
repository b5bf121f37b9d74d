// The report of a run's failures and the error log it is appended to. The report is a list of
// lines: a time stamp, a heading and five lines per failed file; as text each line ends with
// CR LF. The log is UTF-8 without a byte-order mark, only ever appended to, and gets one report
// text plus one more CR LF per run that had failures and a log path.
#pragma once

#include <string>
#include <vector>

#include "batch/error_entry.h"
#include "common/date_time.h"
#include "common/message_catalog.h"
#include "common/user_text.h"
#include "platform/file_system.h"

namespace quillmark::batch {

using ReportLines = std::vector<std::u16string>;

// The headings of a failure's two parts, in the report and in a warning.
inline constexpr common::CatalogId kFileNameHeading = common::N_(u"[ファイル名]");
inline constexpr common::CatalogId kDetailHeading = common::N_(u"[エラーの詳細]");

// "yyyy年mm月dd日hh時nn分ss秒" as written.
common::UserText FormatReportTime(const common::DateTimeParts& now);

// The local date and time of this moment, to the second.
common::DateTimeParts LocalTimeNow();

// The report in the language of texts: as written (common::SourceLanguage()) for the log.
ReportLines BuildReport(const ErrorList& errors, const common::DateTimeParts& now,
                        const common::MessageCatalog& texts);
// With the local time of the call.
ReportLines BuildReport(const ErrorList& errors, const common::MessageCatalog& texts);

// Every line followed by CR LF.
std::u16string ReportText(const ReportLines& lines);

// Opens the log (the existing file at its end, or a new one), writes the report text and one
// more CR LF as UTF-8, and closes it, on failure too. Throws common::Exception with the
// message for a log that cannot be opened, created or written.
void AppendErrorLog(const std::u16string& logPath, const std::u16string& reportText,
                    const platform::FileSystem& files);

}  // namespace quillmark::batch
