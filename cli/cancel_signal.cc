/*
 * Turns SIGINT, SIGTERM and SIGPIPE into flags to be polled, so that work stops between steps.
 */
#include "cli/cancel_signal.h"

#include <signal.h>
#include <unistd.h>

namespace quillmark::cli {
namespace {

// The one piece of state a signal handler can reach.
std::atomic<bool> gCancelRequested{false};
std::atomic<bool> gOutputClosed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onSignal(int signalNumber) {
  // Any earlier signal counts as the first, so SIGTERM then SIGINT also exits; _exit is
  // async-signal-safe, exit is not.
  if (signalNumber == SIGINT && gCancelRequested.load()) ::_exit(130);
  // Stored before the cancel flag, so whoever sees a SIGPIPE's cancel also sees its cause.
  if (signalNumber == SIGPIPE) gOutputClosed.store(true);
  gCancelRequested.store(true);
}

}  // namespace

const std::atomic<bool>& CancelFlag() { return gCancelRequested; }
const std::atomic<bool>& OutputClosedFlag() { return gOutputClosed; }

void InstallCancelHandlers() {
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace quillmark::cli
