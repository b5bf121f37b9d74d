// One self-redrawing line on a terminal: the phase's status text and n/N. Redrawn at most
// about ten times a second (a new status text, or a terminal that changed its size, is drawn at
// once), cleared before other output and at the end. The line is cut to the terminal's width
// (the last column left free) so that it never wraps: a wrapped line would leave a new line
// behind at every redraw. A disabled line writes nothing at all.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "platform/terminal.h"

namespace quillmark::cli {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // terminal: the one standard error goes to, asked for its width.
  ProgressLine(std::ostream& out, platform::Terminal& terminal, bool enabled)
      : FOut(out), FTerminal(terminal), FEnabled(enabled) {}

  void SetStatus(const std::u16string& text, Clock::time_point now = Clock::now());
  void SetMax(int max, Clock::time_point now = Clock::now());
  void SetPosition(int position, Clock::time_point now = Clock::now());
  // Takes the line off the screen (before a warning, and at the end).
  void Clear();

 private:
  void redraw(Clock::time_point now, bool force);
  std::u16string fitted() const;

  std::ostream& FOut;
  platform::Terminal& FTerminal;
  bool FEnabled;
  bool FShown = false;
  int FColumns = -1;  // not asked yet
  std::u16string FStatus;
  int FMax = 0;
  int FPosition = 0;
  bool FCounted = false;  // a position was set since the status text
  Clock::time_point FLastDrawn{};
};

}  // namespace quillmark::cli
