// The terminal on Linux: isatty, TERM, the TIOCGWINSZ size query and SIGWINCH.
#include "platform/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quillmark::platform {
namespace {

// Set by the signal handler and cleared by TakeResized, so several changes between two calls count
// as one.
std::atomic<bool> gResized{false};
// A signal handler may use an atomic only if it is lock-free; a lock could be held by the very
// code it interrupted.
static_assert(std::atomic<bool>::is_always_lock_free);

void onWindowChange(int) { gResized.store(true); }

int descriptorOf(ConsoleStream stream) {
  return stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

class SystemConsoleTerminal final : public Terminal {
 public:
  SystemConsoleTerminal() {
    struct sigaction action = {};
    action.sa_handler = onWindowChange;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a resize never interrupts a read or a write of the run
    ::sigaction(SIGWINCH, &action, nullptr);
  }

  bool IsTerminal(ConsoleStream stream) const override {
    return ::isatty(descriptorOf(stream)) == 1;
  }
  bool CanRedrawLine(ConsoleStream stream) const override {
    const char* term = std::getenv("TERM");
    // An unset TERM does not rule out redrawing.
    return IsTerminal(stream) && !(term && std::strcmp(term, "dumb") == 0);
  }
  int Columns(ConsoleStream stream) const override {
    struct winsize size = {};
    if (::ioctl(descriptorOf(stream), TIOCGWINSZ, &size) != 0) return 0;
    // A terminal that reports a width of 0 reads as unknown, like a failed query.
    return size.ws_col;
  }
  // Reading and clearing in one step keeps a signal that arrives in between from being lost.
  bool TakeResized() override { return gResized.exchange(false); }
};

}  // namespace

Terminal& SystemTerminal() {
  static SystemConsoleTerminal terminal;
  return terminal;
}

}  // namespace quillmark::platform
