// Ctrl-C and Ctrl-Break in the console ask the running batch to stop at its next check; a
// second Ctrl-C ends the process at once with status 130. Closing the console window, logging
// off and shutting down ask the same, but Windows ends the process soon after anyway.
#include <windows.h>

#include <cstdlib>

#include "cli/cancel_signal.h"

namespace quillmark::cli {
namespace {

std::atomic<bool> gCancelRequested{false};
const std::atomic<bool> gOutputClosed{false};

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT && gCancelRequested.load()) std::_Exit(130);
  gCancelRequested.store(true);
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

}  // namespace

const std::atomic<bool>& CancelFlag() { return gCancelRequested; }
const std::atomic<bool>& OutputClosedFlag() { return gOutputClosed; }

void InstallCancelHandlers() { ::SetConsoleCtrlHandler(onControl, TRUE); }

}  // namespace quillmark::cli
