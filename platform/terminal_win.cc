// The console program's terminal on Windows: a standard handle that is a console. Redrawing the
// progress line needs the console to take VT sequences (Windows 10 and later), which is switched
// on here; a console that refuses gets no progress line. A change of the console's width is
// seen by comparing it with the width last seen.
#include <windows.h>

#include "platform/terminal.h"

namespace quillmark::platform {
namespace {

HANDLE handleOf(ConsoleStream stream) {
  return ::GetStdHandle(stream == ConsoleStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

class SystemConsoleTerminal final : public Terminal {
 public:
  bool IsTerminal(ConsoleStream stream) const override {
    DWORD mode = 0;
    return ::GetConsoleMode(handleOf(stream), &mode) != 0;
  }
  bool CanRedrawLine(ConsoleStream stream) const override {
    DWORD mode = 0;
    const HANDLE handle = handleOf(stream);
    if (!::GetConsoleMode(handle, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  int Columns(ConsoleStream stream) const override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(handleOf(stream), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  bool TakeResized() override {
    const int columns = Columns(ConsoleStream::Error);
    const bool resized = columns != FLastColumns && FLastColumns != -1;
    FLastColumns = columns;
    return resized;
  }

 private:
  int FLastColumns = -1;
};

}  // namespace

Terminal& SystemTerminal() {
  static SystemConsoleTerminal terminal;
  return terminal;
}

}  // namespace quillmark::platform
