#include "app/worker_thread.h"

#include <utility>

#include "app/message_boxes.h"
#include "app/message_queue.h"
#include "common/exceptions.h"

namespace quillmark::app {
namespace {

using Clock = std::chrono::steady_clock;

// Having performed a hand-over, the user-interface thread waits this long for the next one
// before it goes back to its message loop, and it goes back after a burst of this length at the
// latest, so that input and painting are never held up for long.
constexpr auto kNextHandOverWait = std::chrono::microseconds(500);
constexpr auto kLongestBurst = std::chrono::milliseconds(8);

}  // namespace

TWorkerThread::TWorkerThread(MessageQueue& queue, MessageBoxes& boxes,
                             const common::MessageCatalog& texts)
    : FQueue(queue),
      FBoxes(boxes),
      FTexts(texts),
      FUiThread(std::this_thread::get_id()),
      FSelf(std::make_shared<TWorkerThread*>(this)) {}

TWorkerThread::~TWorkerThread() {
  if (FState == State::Running) {
    Terminate();
    WaitFor();
  }
}

bool TWorkerThread::Start(void* parameter) {
  if (FState != State::Idle) return false;
  FState = State::Beginning;
  FTerminated.store(false);
  {
    std::lock_guard<std::mutex> hold(FLock);
    FEnded = false;
    FFailure = nullptr;
  }
  try {
    if (OnBegin) OnBegin(*this);
  } catch (...) {
    FState = State::Idle;
    throw;
  }
  FState = State::Running;
  FThread = std::thread([this, parameter] { workerMain(parameter); });
  return true;
}

void TWorkerThread::workerMain(void* parameter) {
  std::exception_ptr failure;
  try {
    if (OnExecute) OnExecute(*this, parameter);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> hold(FLock);
    FFailure = std::move(failure);
    FEnded = true;
  }
  FChanged.notify_all();
  postWake();
}

void TWorkerThread::postWake() {
  FQueue.Post([self = std::weak_ptr<TWorkerThread*>(FSelf)] {
    if (const auto component = self.lock()) (*component)->onPosted();
  });
}

void TWorkerThread::handOver(Request& request) {
  std::unique_lock<std::mutex> lock(FLock);
  FPending = &request;
  const bool uiWaits = FUiWaiting;
  lock.unlock();
  FChanged.notify_all();
  // A user-interface thread that waits for the next hand-over (or in WaitFor) takes it up by
  // itself; otherwise it hears of it through its message loop.
  if (!uiWaits) postWake();
  lock.lock();
  FChanged.wait(lock, [&] { return request.Done; });
  lock.unlock();
  if (request.Error) std::rethrow_exception(request.Error);
}

void TWorkerThread::perform(Request& request) {
  ++FHandOverDepth;
  try {
    request.Invoke(request.Operation);
  } catch (...) {
    request.Error = std::current_exception();
  }
  --FHandOverDepth;
  {
    std::lock_guard<std::mutex> hold(FLock);
    request.Done = true;
  }
  // The request lives on the worker's stack: not touched after this.
  FChanged.notify_all();
}

void TWorkerThread::onPosted() {
  const auto burstEnd = Clock::now() + kLongestBurst;
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    Request* request = std::exchange(FPending, nullptr);
    if (request == nullptr) break;
    lock.unlock();
    perform(*request);
    lock.lock();
    if (Clock::now() >= burstEnd) break;
    FUiWaiting = true;
    FChanged.wait_for(lock, kNextHandOverWait, [&] { return FPending != nullptr || FEnded; });
    FUiWaiting = false;
  }
  const bool ended = FEnded;
  lock.unlock();
  // The worker's own post at its end may have been taken up in the burst above; either way the
  // run is finished once, here or in WaitFor.
  if (ended && FState == State::Running) finishRun();
}

void TWorkerThread::Cancel() {
  if (FState == State::Idle) return;
  if (OnCancelExecute) {
    OnCancelExecute(*this);
  } else {
    Terminate();
  }
}

void TWorkerThread::ShowWarning(const std::u16string& text) {
  Synchronize([&] { FBoxes.ShowWarning(text); });
}

void TWorkerThread::WaitFor() {
  // Inside a hand-over the worker waits for us: it cannot end before we return.
  if (FState != State::Running || InHandOver()) return;
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    if (Request* request = std::exchange(FPending, nullptr)) {
      lock.unlock();
      perform(*request);
      lock.lock();
      continue;
    }
    if (FEnded) break;
    FUiWaiting = true;
    FChanged.wait(lock);
    FUiWaiting = false;
  }
  lock.unlock();
  finishRun();
}

void TWorkerThread::finishRun() {
  FState = State::Finishing;
  FThread.join();
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> hold(FLock);
    failure = std::exchange(FFailure, nullptr);
  }
  if (failure) FBoxes.ShowException(common::ExceptionUserText(failure).In(FTexts));
  try {
    if (OnFinish) OnFinish(*this);
  } catch (...) {
    // The finish step must not take the window down; whatever it threw is dropped.
  }
  FState = State::Idle;
}

}  // namespace quillmark::app
