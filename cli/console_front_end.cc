#include "cli/console_front_end.h"

#include <cstdio>
#include <cstdlib>
#include <iomanip>

#include "batch/error_report.h"
#include "cli/console_text.h"
#include "cli/run_console.h"
#include "common/system_error.h"
#include "common/text_convert.h"

namespace quillmark::cli {
namespace {

// As wide as a shown time, so that the names of --dry-run's lines stand in one column.
constexpr int kTimeColumn = 25;

// Why a file is not a message file of the kinds the run was given: the names those kinds have,
// and the option that takes the file when it is of another known kind.
std::u16string notOfKinds(const batch::MessageKinds& kinds,
                          const std::optional<batch::MessageKind>& kindNotAsked) {
  std::u16string names;
  const auto add = [&](bool asked, std::u16string_view name) {
    if (!asked) return;
    if (!names.empty()) names += u", ";
    names += name;
  };
  add(kinds.Eml, u"*.eml");
  add(kinds.Emlx, u"*.emlx");
  add(kinds.Msg, u"*.msg");
  add(kinds.Maildir, u"a Maildir message");
  std::u16string reason = u"not a message file (" + names + u")";
  if (!kindNotAsked) return reason;
  switch (*kindNotAsked) {
    case batch::MessageKind::Eml:
      return reason + u"; --kind=eml stamps .eml files";
    case batch::MessageKind::Emlx:
      return reason + u"; --kind=emlx stamps Apple Mail files";
    case batch::MessageKind::Msg:
      return reason + u"; --kind=msg stamps Outlook items";
    case batch::MessageKind::Maildir:
      return reason + u"; --kind=maildir stamps Maildir messages";
  }
  return reason;
}

}  // namespace

std::string FormatShownTime(const batch::ShownTime& shown) {
  common::DateTimeParts p;
  if (!common::TryDecodeDateTime(shown.Local, p)) return "(no date)";
  const int offsetMinutes = std::abs(shown.UtcOffsetSeconds) / 60;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", p.Year, p.Month,
                p.Day, p.Hour, p.Minute, p.Second, shown.UtcOffsetSeconds < 0 ? '-' : '+',
                offsetMinutes / 60, offsetMinutes % 60);
  return buffer;
}

ConsoleFrontEnd::ConsoleFrontEnd(std::ostream& out, std::ostream& err,
                                 const ConsoleSettings& settings,
                                 const std::atomic<bool>& cancelFlag, platform::Terminal& terminal,
                                 const platform::TimeZone& zone)
    : FOut(out),
      FErr(err),
      FSettings(settings),
      FCancelFlag(cancelFlag),
      FZone(zone),
      FProgress(err, terminal, settings.Progress) {}

std::string ConsoleFrontEnd::outText(std::u16string_view text, LineBreaks lineBreaks) const {
  return ConsoleText(text, FSettings.OutIsTerminal, lineBreaks);
}

std::string ConsoleFrontEnd::errText(std::u16string_view text, LineBreaks lineBreaks) const {
  return ConsoleText(text, FSettings.ErrIsTerminal, lineBreaks);
}

void ConsoleFrontEnd::SetStatusText(const std::u16string& text) { FProgress.SetStatus(text); }

void ConsoleFrontEnd::SetProgressMax(int count) { FProgress.SetMax(count); }

void ConsoleFrontEnd::SetProgressPosition(int count) { FProgress.SetPosition(count); }

void ConsoleFrontEnd::ShowWarning(const std::u16string& text) {
  FProgress.Clear();
  FOut << std::flush;  // keeps the order when both streams go to one place
  std::string shown = errText(text, LineBreaks::Keep);
  if (shown.empty() || shown.back() != '\n') shown += '\n';
  FErr << shown << '\n' << std::flush;  // a blank line between one warning and the next
}

void ConsoleFrontEnd::ShowReport(const std::vector<std::u16string>& lines) {
  FProgress.Clear();
  FOut << std::flush;
  for (const std::u16string& line : lines) FErr << errText(line, LineBreaks::Keep) << '\n';
  FErr << std::flush;
}

bool ConsoleFrontEnd::CancellationRequested() {
  if (FCancelFlag.load(std::memory_order_relaxed)) FCancelled = true;
  return FCancelled;
}

void ConsoleFrontEnd::FileStamped(const std::u16string& fileName, common::TDateTime localTime) {
  ++FStampedCount;
  if (!FSettings.PrintStamped) return;
  FProgress.Clear();
  const batch::ShownTime shown = batch::ShowMoment(batch::StampedMoment(localTime, FZone), FZone);
  FOut << std::left << std::setw(kTimeColumn) << FormatShownTime(shown) << "  "
       << outText(fileName, LineBreaks::Escape) << '\n';
  if (FSettings.Progress) FOut << std::flush;  // before the progress line is drawn again
}

void ConsoleFrontEnd::FileFailed(const std::u16string& fileName, const std::u16string& detail) {
  FFailures.push_back({fileName, common::UserText::Plain(detail)});  // already in its language
  if (!FSettings.DryRun) return;
  FProgress.Clear();
  // The detail's parts are joined by line breaks; here they share one line.
  std::u16string reason = detail;
  for (char16_t& c : reason)
    if (c == u'\n') c = u' ';
  FOut << std::left << std::setw(kTimeColumn) << "failed"
       << "  " << outText(fileName, LineBreaks::Escape) << ": "
       << outText(reason, LineBreaks::Escape) << '\n';
  if (FSettings.Progress) FOut << std::flush;
}

void ConsoleFrontEnd::PathSkipped(const std::u16string& path, const batch::SkippedPath& why) {
  ++FSkippedCount;
  FProgress.Clear();
  FOut << std::flush;
  std::u16string reason;
  switch (why.Reason) {
    case batch::SkipReason::NotFound:
    case batch::SkipReason::FolderNotListed:
      reason = common::SystemErrorText(why.Error);
      break;
    case batch::SkipReason::NotAMessageFile:
      reason = FSettings.Kinds ? notOfKinds(*FSettings.Kinds, why.KindNotAsked)
                               : u"not a message file (*.eml)";
      break;
    case batch::SkipReason::NotARegularFile:
      reason = u"not a regular file";
      break;
  }
  const char* verb = why.Reason == batch::SkipReason::FolderNotListed ? "search" : "stamp";
  FErr << kProgramName << ": cannot " << verb << " '" << errText(path, LineBreaks::Escape)
       << "': " << errText(reason, LineBreaks::Escape) << '\n'
       << std::flush;
}

void ConsoleFrontEnd::ShowFailuresSoFar(const common::MessageCatalog& texts) {
  if (!FFailures.empty()) ShowReport(batch::BuildReport(FFailures, texts));
}

void ConsoleFrontEnd::Finish() {
  FProgress.Clear();
  FOut << std::flush;
}

}  // namespace quillmark::cli
