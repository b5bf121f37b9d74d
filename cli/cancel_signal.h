// Asking the running batch to stop at its next check: SIGINT and SIGTERM on Linux, Ctrl-C and
// Ctrl-Break on Windows. A second SIGINT or Ctrl-C ends the process at once with status 130.
#pragma once

#include <atomic>

namespace quillmark::cli {

// The flag the handlers set. Lock-free, so the handlers may touch it.
const std::atomic<bool>& CancelFlag();

// Installs the handlers (restarting interrupted system calls).
void InstallCancelHandlers();

}  // namespace quillmark::cli
