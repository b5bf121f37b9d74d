#include "cli/console_front_end.h"

#include <cstdio>

#include "common/text.h"
#include "common/text_convert.h"

namespace quillmark::cli {

std::string FormatLocalTime(common::TDateTime localTime) {
  common::DateTimeParts p;
  if (!common::TryDecodeDateTime(localTime, p)) return "(no date)";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day,
                p.Hour, p.Minute, p.Second);
  return buffer;
}

std::string TerminalText(const std::u16string& text) {
  return common::TextToUtf8(common::CrLfToLf(text));
}

ConsoleFrontEnd::ConsoleFrontEnd(std::ostream& out, std::ostream& err,
                                 const ConsoleSettings& settings,
                                 const std::atomic<bool>& cancelFlag)
    : FOut(out),
      FErr(err),
      FSettings(settings),
      FCancelFlag(cancelFlag),
      FProgress(err, settings.Progress) {}

void ConsoleFrontEnd::SetStatusText(const std::u16string& text) {
  FProgress.SetStatus(common::TextToUtf8(text));
}

void ConsoleFrontEnd::SetProgressMax(int count) { FProgress.SetMax(count); }

void ConsoleFrontEnd::SetProgressPosition(int count) { FProgress.SetPosition(count); }

void ConsoleFrontEnd::ShowWarning(const std::u16string& text) {
  FProgress.Clear();
  FOut << std::flush;  // keeps the order when both streams go to one place
  std::string shown = TerminalText(text);
  if (shown.empty() || shown.back() != '\n') shown += '\n';
  FErr << shown << '\n' << std::flush;  // a blank line between one warning and the next
}

void ConsoleFrontEnd::ShowReport(const std::vector<std::u16string>& lines) {
  FProgress.Clear();
  FOut << std::flush;
  for (const std::u16string& line : lines) FErr << TerminalText(line) << '\n';
  FErr << std::flush;
}

bool ConsoleFrontEnd::CancellationRequested() {
  if (FCancelFlag.load(std::memory_order_relaxed)) FCancelled = true;
  return FCancelled;
}

void ConsoleFrontEnd::FileStamped(const std::u16string& fileName, common::TDateTime localTime) {
  if (!FSettings.PrintStamped) return;
  FProgress.Clear();
  FOut << FormatLocalTime(localTime) << "  " << TerminalText(fileName) << '\n';
  if (FSettings.Progress) FOut << std::flush;  // before the progress line is drawn again
}

void ConsoleFrontEnd::FileFailed(const std::u16string& fileName, const std::u16string& detail) {
  ++FFailedCount;
  if (!FSettings.DryRun) return;
  FProgress.Clear();
  std::string reason = TerminalText(detail);
  for (char& c : reason)
    if (c == '\n') c = ' ';
  FOut << "failed               " << TerminalText(fileName) << ": " << reason << '\n';
  if (FSettings.Progress) FOut << std::flush;
}

void ConsoleFrontEnd::Finish() {
  FProgress.Clear();
  FOut << std::flush;
}

}  // namespace quillmark::cli
