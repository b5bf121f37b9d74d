// The console program's terminal: whether a standard stream goes to one, whether it can redraw
// a line in place, how many columns it has, and whether its size has changed. Behind an
// interface so that the console front end runs the same in tests (a fake of any width) and on
// each system.
#pragma once

namespace quillmark::platform {

enum class ConsoleStream { Output, Error };

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The stream goes to a terminal (not a file or a pipe).
  virtual bool IsTerminal(ConsoleStream stream) const = 0;
  // A terminal that understands going back to the line's start and erasing to its end (on
  // Linux: TERM is not "dumb").
  virtual bool CanRedrawLine(ConsoleStream stream) const = 0;
  // The terminal's width in columns; 0 when it cannot be told.
  virtual int Columns(ConsoleStream stream) const = 0;
  // True once after each change of the terminal's size since the last call.
  virtual bool TakeResized() = 0;
};

// The process's own terminal. The first call starts listening for size changes (SIGWINCH).
Terminal& SystemTerminal();

}  // namespace quillmark::platform
