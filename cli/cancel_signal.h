// Asking the running batch to stop at its next check: SIGINT and SIGTERM on Linux, Ctrl-C and
// Ctrl-Break on Windows. A second SIGINT or Ctrl-C ends the process at once with status 130.
// On Linux SIGPIPE (the reader of a pipe we write to is gone, as after `| head -1`) asks the same
// instead of ending the process where it stands: the write fails with EPIPE, the files in hand
// are finished and the journal is completed.
#pragma once

#include <atomic>

namespace quillmark::cli {

// The flag the handlers set. Lock-free, so the handlers may touch it.
const std::atomic<bool>& CancelFlag();

// Set, with the cancel flag, when a pipe the program writes to has lost its reader. Never set on
// Windows, where such a write only fails.
const std::atomic<bool>& OutputClosedFlag();

// Installs the handlers (restarting interrupted system calls).
void InstallCancelHandlers();

}  // namespace quillmark::cli
