#include "cli/progress_line.h"

namespace quillmark::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

void ProgressLine::SetStatus(const std::string& text, Clock::time_point now) {
  FStatus = text;
  redraw(now, true);
}

void ProgressLine::SetMax(int max, Clock::time_point now) {
  FMax = max;
  redraw(now, false);
}

void ProgressLine::SetPosition(int position, Clock::time_point now) {
  FPosition = position;
  redraw(now, false);
}

void ProgressLine::Clear() {
  if (!FShown) return;
  FOut << "\r\x1b[K" << std::flush;
  FShown = false;
}

void ProgressLine::redraw(Clock::time_point now, bool force) {
  if (!FEnabled) return;
  if (!force && FShown && now - FLastDrawn < kRedrawInterval) return;
  FLastDrawn = now;
  FShown = true;
  FOut << "\r" << FStatus;
  if (FMax > 0 || FPosition > 0) FOut << ' ' << FPosition << '/' << FMax;
  FOut << "\x1b[K" << std::flush;
}

}  // namespace quillmark::cli
