// One self-redrawing line on a terminal: the phase's status text and n/N. Redrawn at most
// about ten times a second (a new status text is drawn at once), cleared before other output
// and at the end. A disabled line writes nothing at all.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace quillmark::cli {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressLine(std::ostream& out, bool enabled) : FOut(out), FEnabled(enabled) {}

  void SetStatus(const std::string& text, Clock::time_point now = Clock::now());
  void SetMax(int max, Clock::time_point now = Clock::now());
  void SetPosition(int position, Clock::time_point now = Clock::now());
  // Takes the line off the screen (before a warning, and at the end).
  void Clear();

 private:
  void redraw(Clock::time_point now, bool force);

  std::ostream& FOut;
  bool FEnabled;
  bool FShown = false;
  std::string FStatus;
  int FMax = 0;
  int FPosition = 0;
  Clock::time_point FLastDrawn{};
};

}  // namespace quillmark::cli
