#include "app/hand_over.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace quillmark::app {
namespace {

using Clock = std::chrono::steady_clock;

// Between the hand-overs of a burst the user-interface thread first watches for the next one
// for a moment, then parks on a futex; after a while without one it goes back to its event
// loop, and a burst lasts at most a few milliseconds, so input and painting get their turn.
constexpr timespec kParkTimeout{0, 2'000'000};
constexpr auto kLongestBurst = std::chrono::milliseconds(8);
// How long each side watches for the other before it sleeps (see Watch): the worker
// for its hand-over to be done, the user-interface thread for the next hand-over, which follows
// after one file's work.
constexpr auto kUiWatch = std::chrono::microseconds(150);
constexpr auto kWorkerWatch = std::chrono::microseconds(100);
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

uint32_t* futexWord(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

// Sleeps while word holds expected (or until the timeout); returns at once when it does not.
void futexWait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* timeout) {
  ::syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void futexWake(std::atomic<uint32_t>& word) {
  ::syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

HandOverChannel::HandOverChannel(QObject* parent)
    : QObject(parent), FUiWatch(kUiWatch), FWorkerWatch(kWorkerWatch) {
  FEventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FEventFd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  FNotifier = new QSocketNotifier(FEventFd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &HandOverChannel::onReady);
}

HandOverChannel::~HandOverChannel() {
  delete FNotifier;
  ::close(FEventFd);
}

void HandOverChannel::signal() {
  const uint64_t one = 1;
  // Fails only when the counter would overflow, and then the wake is pending anyway.
  while (::write(FEventFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void HandOverChannel::drainSignal() {
  uint64_t count;
  while (::read(FEventFd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

void HandOverChannel::wakeUiThread() {
  FPosted.fetch_add(1, std::memory_order_seq_cst);
  if (FParked.load(std::memory_order_seq_cst)) {
    futexWake(FPosted);
  } else if (!FPolling.load(std::memory_order_seq_cst)) {
    signal();
  }
}

void HandOverChannel::Wake() { wakeUiThread(); }

void HandOverChannel::post(Request& request) {
  const uint32_t ticket = FCompleted.load(std::memory_order_acquire);
  FPending.store(&request, std::memory_order_seq_cst);
  wakeUiThread();
  FWorkerWatch.For([&] { return FCompleted.load(std::memory_order_acquire) != ticket; });
  while (FCompleted.load(std::memory_order_acquire) == ticket) {
    FWorkerSleeping.store(true, std::memory_order_seq_cst);
    if (FCompleted.load(std::memory_order_seq_cst) == ticket)
      futexWait(FCompleted, ticket, nullptr);
    FWorkerSleeping.store(false, std::memory_order_relaxed);
  }
  if (request.Error) std::rethrow_exception(request.Error);
}

bool HandOverChannel::PerformPending() {
  Request* request = FPending.exchange(nullptr, std::memory_order_acq_rel);
  if (request == nullptr) return false;
  ++FPerformingDepth;
  try {
    request->Invoke(request->Operation);
  } catch (...) {
    request->Error = std::current_exception();
  }
  --FPerformingDepth;
  // The request lives on the worker's stack: not touched after this.
  FCompleted.fetch_add(1, std::memory_order_seq_cst);
  if (FWorkerSleeping.load(std::memory_order_seq_cst)) futexWake(FCompleted);
  return true;
}

void HandOverChannel::WaitForPost(int milliseconds) {
  if (FPending.load(std::memory_order_acquire) != nullptr) return;
  pollfd ready{FEventFd, POLLIN, 0};
  if (::poll(&ready, 1, milliseconds) > 0) drainSignal();
}

void HandOverChannel::onReady() {
  drainSignal();
  FPolling.store(true, std::memory_order_seq_cst);
  const auto burstEnd = Clock::now() + kLongestBurst;
  for (;;) {
    if (PerformPending()) {
      if (Clock::now() >= burstEnd) break;
      continue;
    }
    if (FUiWatch.For([&] { return FPending.load(std::memory_order_acquire) != nullptr; })) continue;
    // Parked until the worker posts again (it wakes us through the futex, not the event loop)
    // or the moment passes.
    const uint32_t seen = FPosted.load(std::memory_order_seq_cst);
    FParked.store(true, std::memory_order_seq_cst);
    FPolling.store(false, std::memory_order_seq_cst);
    if (FPending.load(std::memory_order_seq_cst) == nullptr)
      futexWait(FPosted, seen, &kParkTimeout);
    FParked.store(false, std::memory_order_seq_cst);
    if (FPending.load(std::memory_order_seq_cst) == nullptr) break;
    FPolling.store(true, std::memory_order_seq_cst);
  }
  FPolling.store(false, std::memory_order_seq_cst);
  // A hand-over posted as we left, or left for after the other events.
  if (FPending.load(std::memory_order_seq_cst) != nullptr) signal();
  emit Woken();
}
}  // namespace quillmark::app
