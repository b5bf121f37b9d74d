#include "app/hand_over.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace quillmark::app {
namespace {

using Clock = std::chrono::steady_clock;

// How long the worker spins before it sleeps on the futex, and how long the user-interface
// thread keeps listening for the next hand-over before it returns to its event loop.
constexpr auto kWorkerSpin = std::chrono::microseconds(50);
constexpr auto kListenWindow = std::chrono::microseconds(100);
// At most this long in hand-overs before input and paint events get their turn.
constexpr auto kLongestBurst = std::chrono::milliseconds(8);

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

HandOverChannel::HandOverChannel(QObject* parent) : QObject(parent) {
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

void HandOverChannel::Wake() { signal(); }

void HandOverChannel::post(Request& request) {
  const uint32_t ticket = FCompleted.load(std::memory_order_acquire);
  FPending.store(&request, std::memory_order_seq_cst);
  if (!FListening.load(std::memory_order_seq_cst)) signal();

  const auto spinUntil = Clock::now() + kWorkerSpin;
  while (FCompleted.load(std::memory_order_acquire) == ticket && Clock::now() < spinUntil)
    cpuRelax();
  while (FCompleted.load(std::memory_order_acquire) == ticket)
    FCompleted.wait(ticket, std::memory_order_acquire);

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
  FCompleted.fetch_add(1, std::memory_order_release);
  FCompleted.notify_one();
  return true;
}

void HandOverChannel::WaitForPost(int milliseconds) {
  if (FPending.load(std::memory_order_acquire) != nullptr) return;
  pollfd ready{FEventFd, POLLIN, 0};
  if (::poll(&ready, 1, milliseconds) > 0) drainSignal();
}

void HandOverChannel::onReady() {
  drainSignal();
  FListening.store(true, std::memory_order_seq_cst);
  const auto start = Clock::now();
  auto lastWork = start;
  for (;;) {
    if (PerformPending()) {
      lastWork = Clock::now();
      if (lastWork - start >= kLongestBurst) break;
      continue;
    }
    if (Clock::now() - lastWork >= kListenWindow) break;
    cpuRelax();
  }
  FListening.store(false, std::memory_order_seq_cst);
  // A hand-over posted while we stopped listening, or left for after the other events.
  if (FPending.load(std::memory_order_seq_cst) != nullptr) signal();
  emit Woken();
}

}  // namespace quillmark::app
