#include "cli/progress_line.h"

#include "cli/console_text.h"
#include "common/text_convert.h"

namespace quillmark::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// For a terminal that does not tell its width.
constexpr int kAssumedColumns = 80;
constexpr char16_t kElision[] = u"...";

}  // namespace

// A new phase counts afresh: the count of the one before (the files a search found, say) is not
// shown beside the new status text, and the first position of the phase is drawn at once, so
// that the line never shows the end of a phase that has only begun.
void ProgressLine::SetStatus(const std::u16string& text, Clock::time_point now) {
  FStatus = text;
  FMax = 0;
  FPosition = 0;
  FCounted = false;
  redraw(now, true);
}

void ProgressLine::SetMax(int max, Clock::time_point now) {
  FMax = max;
  redraw(now, false);
}

void ProgressLine::SetPosition(int position, Clock::time_point now) {
  FPosition = position;
  const bool first = !FCounted;
  FCounted = true;
  redraw(now, first);
}

void ProgressLine::Clear() {
  if (!FShown) return;
  FOut << "\r\x1b[K" << std::flush;
  FShown = false;
}

// The status cut short (with "...") so that status and counter fit in the columns but the last;
// the counter alone, or nothing, when not even one character of the status fits beside it.
std::u16string ProgressLine::fitted() const {
  const int room = (FColumns > 0 ? FColumns : kAssumedColumns) - 1;
  std::u16string counter;
  if (FMax > 0 || FPosition > 0)
    counter = u' ' + common::AsciiToText(std::to_string(FPosition) + "/" + std::to_string(FMax));
  if (TerminalColumns(FStatus) + TerminalColumns(counter) <= room) return FStatus + counter;
  const int statusRoom = room - TerminalColumns(counter) - TerminalColumns(kElision);
  const std::u16string_view kept = FitColumns(FStatus, statusRoom);
  if (!kept.empty()) return std::u16string(kept) + kElision + counter;
  if (!counter.empty() && TerminalColumns(counter) - 1 <= room) return counter.substr(1);
  return {};
}

void ProgressLine::redraw(Clock::time_point now, bool force) {
  if (!FEnabled) return;
  if (FColumns < 0 || FTerminal.TakeResized()) {
    FColumns = FTerminal.Columns(platform::ConsoleStream::Error);
    force = true;
  }
  if (!force && FShown && now - FLastDrawn < kRedrawInterval) return;
  FLastDrawn = now;
  FShown = true;
  FOut << "\r" << ConsoleText(fitted(), true, LineBreaks::Escape) << "\x1b[K" << std::flush;
}

}  // namespace quillmark::cli
