#include "batch/work_ahead.h"

#include <algorithm>
#include <utility>

namespace quillmark::batch {

WorkAhead::WorkAhead(int threads, size_t window)
    : FWindow(std::max<size_t>(window, 1)), FDone(FWindow, 0) {
  const int count = std::max(threads, 1);
  FThreads.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) FThreads.emplace_back([this] { work(); });
}

WorkAhead::~WorkAhead() {
  Abandon();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FExiting = true;
    FWorkReady.notify_all();
  }
  for (std::thread& thread : FThreads) thread.join();
}

void WorkAhead::Start(size_t count, Job first, Job second) {
  std::unique_lock<std::mutex> lock(FMutex);
  FAbandoned = true;  // whatever still runs of the list before belongs to it
  while (FRunning > 0) FJobDone.wait(lock);
  FFirst = std::move(first);
  FSecond = std::move(second);
  std::fill(FDone.begin(), FDone.end(), 0);
  FCount = count;
  FNextFirst = FPermitted = FNextSecond = FReleased = 0;
  FWaitingFor = SIZE_MAX;
  FAbandoned = false;
  wakeLocked(true);
}

bool WorkAhead::firstMayStartLocked() const {
  return FNextFirst < FCount && FNextFirst < FReleased + FWindow;
}

// Waking a thread costs more than a job on a fast disk, so sleepers are woken in batches: the
// workers once a quarter of the window has work for them (as many as there are jobs), the run
// once a quarter of the window past the item it needs is done too (see waitLocked). The run
// forces a wake-up when it is about to wait itself, so nothing it needs is left unstarted.
size_t WorkAhead::batch() const { return std::max<size_t>(FWindow / 4, 1); }

void WorkAhead::wakeLocked(bool force) {
  if (FIdle == 0 || FAbandoned) return;
  const size_t firsts =
      firstMayStartLocked() ? std::min(FCount, FReleased + FWindow) - FNextFirst : 0;
  const size_t jobs = firsts + (FPermitted - FNextSecond);
  if (jobs == 0 || (!force && jobs < batch())) return;
  for (size_t woken = 0; woken < jobs && woken < static_cast<size_t>(FIdle); ++woken)
    FWorkReady.notify_one();
}

bool WorkAhead::doneLocked(size_t from, size_t until, char done) const {
  for (size_t item = from; item <= until; ++item)
    if (!(FDone[item % FWindow] & done)) return false;
  return true;
}

void WorkAhead::work() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    // Second jobs first: they finish items the run is waiting to hand on.
    const bool second = !FAbandoned && FNextSecond < FPermitted;
    const bool first = !second && !FAbandoned && firstMayStartLocked();
    if (!second && !first) {
      if (FExiting) return;
      ++FIdle;
      FWorkReady.wait(lock);
      --FIdle;
      continue;
    }
    const size_t item = second ? FNextSecond++ : FNextFirst++;
    const Job& job = second ? FSecond : FFirst;
    ++FRunning;
    lock.unlock();
    job(item);
    lock.lock();
    --FRunning;
    const char done = second ? kSecondDone : kFirstDone;
    FDone[item % FWindow] |= done;
    if ((FWaitingOn == done && item >= FWaitingFor && item <= FWaitingUntil &&
         doneLocked(FWaitingFor, FWaitingUntil, done)) ||
        (FAbandoned && FRunning == 0))
      FJobDone.notify_all();
  }
}

// Waits for item's job, and lets itself be woken only when the jobs up to `until` are done as
// well: the items that follow are then at hand without another wait. Every item up to `until`
// can start without the run doing anything more.
void WorkAhead::waitLocked(std::unique_lock<std::mutex>& lock, size_t item, size_t until,
                           char done) {
  if (FDone[item % FWindow] & done) return;
  wakeLocked(true);
  FWaitingFor = item;
  FWaitingUntil = until;
  FWaitingOn = done;
  while (!(FDone[item % FWindow] & done) || !(FAbandoned || doneLocked(item, until, done)))
    FJobDone.wait(lock);
  FWaitingFor = SIZE_MAX;
  FWaitingOn = 0;
}

void WorkAhead::WaitFirst(size_t item) {
  std::unique_lock<std::mutex> lock(FMutex);
  const size_t reachable = std::min(FCount, FReleased + FWindow) - 1;
  waitLocked(lock, item, std::max(item, std::min(item + batch() - 1, reachable)), kFirstDone);
}

void WorkAhead::Permit(size_t item) {
  std::lock_guard<std::mutex> lock(FMutex);
  FPermitted = std::max(FPermitted, item + 1);
  wakeLocked(false);
}

bool WorkAhead::SecondFinished(size_t item) {
  std::lock_guard<std::mutex> lock(FMutex);
  return (FDone[item % FWindow] & kSecondDone) != 0;
}

void WorkAhead::WaitSecond(size_t item) {
  std::unique_lock<std::mutex> lock(FMutex);
  waitLocked(lock, item, std::max(item, std::min(item + batch() - 1, FPermitted - 1)),
             kSecondDone);
}

void WorkAhead::Release(size_t item) {
  std::lock_guard<std::mutex> lock(FMutex);
  for (; FReleased <= item; ++FReleased) FDone[FReleased % FWindow] = 0;
  wakeLocked(false);
}

void WorkAhead::Abandon() {
  std::unique_lock<std::mutex> lock(FMutex);
  FAbandoned = true;
  while (FRunning > 0) FJobDone.wait(lock);
}

}  // namespace quillmark::batch
