#include "batch/work_ahead.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <system_error>
#include <utility>

namespace quillmark::batch {

WorkAhead::WorkAhead(int threads, size_t window, int runners)
    : FWindow(std::max<size_t>(window, 1)),
      FRunners(static_cast<size_t>(std::clamp(runners, 1, std::max(threads, 1)))),
      FThreadLimit(static_cast<size_t>(std::max(threads, 1))),
      FDone(FWindow, 0) {
  // Reserved at once: a thread started later must not move the others.
  FThreads.reserve(FThreadLimit);
  {
    std::lock_guard<std::mutex> lock(FMutex);
    startLocked(FRunners);
  }
  if (FThreads.empty())
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "no thread could be started for reading ahead");
}

WorkAhead::~WorkAhead() {
  Abandon();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FExiting = true;
    FWorkReady.notify_all();
  }
  // No thread starts any more: starting takes the lock and stops once exiting.
  for (std::thread& thread : FThreads) thread.join();
}

void WorkAhead::Start(size_t count, Job first, Job second, Job third) {
  std::unique_lock<std::mutex> lock(FMutex);
  FAbandoned = true;  // whatever still runs of the list before belongs to it
  while (FRunning > 0) FJobDone.wait(lock);
  FJobs[0] = std::move(first);
  FJobs[1] = std::move(second);
  FJobs[2] = std::move(third);
  std::fill(FDone.begin(), FDone.end(), 0);
  FCount = count;
  std::fill(std::begin(FNext), std::end(FNext), 0);
  std::fill(std::begin(FPermitted), std::end(FPermitted), 0);
  FReleased = 0;
  FWaitingFor = SIZE_MAX;
  FWaitingOn = 0;
  FLastSlow = 0;
  FSlow = false;
  FAbandoned = false;
  wakeLocked(true);
}

void WorkAhead::Extend(size_t count) {
  std::unique_lock<std::mutex> lock(FMutex);
  FCount = std::max(FCount, count);
  unlockAndWake(lock);
}

// The items whose job of this step may start are those below this one: for the first step the
// window's end, for the second the run's permit.
size_t WorkAhead::reachableLocked(size_t step) const {
  return step == 0 ? std::min(FCount, FReleased + FWindow) : FPermitted[step];
}

// Whether the step's next job may start.
bool WorkAhead::startableLocked(size_t step) const { return FNext[step] < reachableLocked(step); }

// Waking a thread costs more than a job on a fast disk, so sleepers are woken in batches: the
// workers once a quarter of the window has work for them, the run once a quarter of the window
// past the item it needs is done too (see Wait). The run forces a wake-up when it is about to
// wait itself, so nothing it needs is left unstarted.
size_t WorkAhead::batch() const { return std::max<size_t>(FWindow / 4, 1); }

// How many sleeping workers to wake for the jobs that may start: one for each, but only while
// fewer than the runners are awake, or, once jobs are slow, fewer than the thread limit; where
// none sleeps then, threads are started. Workers that are awake take the next job as soon as
// theirs returns, and on a fast disk more threads than the cores can run only take turns with
// the others. They are counted as woken at once; the caller notifies them, where it can after
// letting go of the lock, so that they do not wake only to wait for it.
size_t WorkAhead::toWakeLocked(bool force) {
  if (FAbandoned || FExiting || (FIdle == FWaking && (!FSlow || FThreads.size() == FThreadLimit)))
    return 0;
  size_t jobs = 0;
  for (size_t step = 0; step < kSteps; ++step)
    if (startableLocked(step)) jobs += reachableLocked(step) - FNext[step];
  if (jobs == 0 || (!force && jobs < batch())) return 0;
  const size_t runners = FSlow ? FThreadLimit : FRunners;
  const size_t awake = FThreads.size() - FIdle + FWaking;
  const size_t wanted = std::min(jobs, runners - std::min(awake, runners));
  const size_t woken = std::min(wanted, FIdle - FWaking);
  FWaking += woken;
  startLocked(wanted - woken);
  return woken;
}

// Starts up to `wanted` more threads, within the limit; they look for jobs as soon as they get
// the lock. A thread the system refuses is done without: the pool goes on with those it has.
void WorkAhead::startLocked(size_t wanted) {
  for (; wanted > 0 && FThreads.size() < FThreadLimit; --wanted) {
    try {
      FThreads.emplace_back([this] { work(); });
    } catch (const std::exception&) {  // std::system_error, or no memory for its state
      FThreadLimit = FThreads.size();
    }
  }
}

void WorkAhead::wakeLocked(bool force) { notifyWorkers(toWakeLocked(force)); }

void WorkAhead::notifyWorkers(size_t count) {
  for (; count > 0; --count) FWorkReady.notify_one();
}

// Lets go of the lock, then wakes workers for the jobs that may start now (see toWakeLocked).
void WorkAhead::unlockAndWake(std::unique_lock<std::mutex>& lock) {
  const size_t woken = toWakeLocked(false);
  lock.unlock();
  notifyWorkers(woken);
}

bool WorkAhead::doneLocked(size_t from, size_t until, char done) const {
  for (size_t item = from; item <= until; ++item)
    if (!(FDone[item % FWindow] & done)) return false;
  return true;
}

void WorkAhead::work() {
  std::unique_lock<std::mutex> lock(FMutex);
  // Wake-ups this worker owes, given once it lets go of the lock.
  size_t workersToWake = 0;
  bool runToWake = false;
  const auto unlockAndNotify = [&] {
    lock.unlock();
    notifyWorkers(std::exchange(workersToWake, 0));
    if (std::exchange(runToWake, false)) FJobDone.notify_all();
  };
  for (;;) {
    // The latest step first: it finishes items the run is waiting to hand on.
    size_t step = kSteps;
    if (!FAbandoned) {
      for (size_t later = kSteps; later-- > 0;) {
        if (startableLocked(later)) {
          step = later;
          break;
        }
      }
    }
    if (step == kSteps) {
      if (workersToWake > 0 || runToWake) {
        unlockAndNotify();
        lock.lock();
        continue;
      }
      if (FExiting) return;
      ++FIdle;
      FWorkReady.wait(lock);
      --FIdle;
      if (FWaking > 0) --FWaking;
      continue;
    }
    const size_t item = FNext[step]++;
    const Job& job = FJobs[step];
    ++FRunning;
    unlockAndNotify();
    const bool slow = timedSlow([&] { job(item); });
    lock.lock();
    --FRunning;
    workersToWake += slowLocked(slow);
    const char done = doneBit(step);
    FDone[item % FWindow] |= done;
    if ((FWaitingOn == done && item >= FWaitingFor && item <= FWaitingUntil &&
         doneLocked(FWaitingFor, FWaitingUntil, done)) ||
        (FAbandoned && FRunning == 0))
      runToWake = true;
  }
}

// Notes whether the job that just returned was slow; once kSlowOfLast of the last kLastJobs
// have been, sleeping workers are woken and more started for whatever may start now (returns how
// many to wake, see toWakeLocked).
size_t WorkAhead::slowLocked(bool slow) {
  FLastSlow = ((FLastSlow << 1) | (slow ? 1u : 0u)) & ((1u << kLastJobs) - 1);
  const bool wasSlow = std::exchange(FSlow, std::popcount(FLastSlow) >= kSlowOfLast);
  return FSlow && !wasSlow ? toWakeLocked(true) : 0;
}

// Waits for the item's job, and lets itself be woken only when the jobs of the step up to a
// quarter window further are done as well (as far as they can start without the run doing
// anything more): the items that follow are then at hand without another wait.
void WorkAhead::Wait(Step which, size_t item) {
  const auto step = static_cast<size_t>(which);
  const char done = doneBit(step);
  std::unique_lock<std::mutex> lock(FMutex);
  if (FDone[item % FWindow] & done) return;
  const size_t until = std::max(item, std::min(item + batch(), reachableLocked(step)) - 1);
  FWaitingFor = item;
  FWaitingUntil = until;
  FWaitingOn = done;
  wakeLocked(true);
  while (!(FDone[item % FWindow] & done) || !(FAbandoned || doneLocked(item, until, done)))
    FJobDone.wait(lock);
  FWaitingFor = SIZE_MAX;
  FWaitingOn = 0;
}

void WorkAhead::Permit(Step which, size_t item) {
  const auto step = static_cast<size_t>(which);
  std::unique_lock<std::mutex> lock(FMutex);
  if (item < FPermitted[step]) return;
  if (!FJobs[step]) {
    // Nothing to run: the step is over at once.
    for (size_t next = FPermitted[step]; next <= item; ++next) FDone[next % FWindow] |= doneBit(step);
    FNext[step] = item + 1;
  }
  FPermitted[step] = item + 1;
  unlockAndWake(lock);
}

size_t WorkAhead::Finished(Step which, size_t from, size_t until) {
  const char done = doneBit(static_cast<size_t>(which));
  std::lock_guard<std::mutex> lock(FMutex);
  for (; from < until; ++from)
    if (!(FDone[from % FWindow] & done)) return from;
  return until;
}

void WorkAhead::Release(size_t item) {
  std::unique_lock<std::mutex> lock(FMutex);
  for (; FReleased <= item; ++FReleased) FDone[FReleased % FWindow] = 0;
  unlockAndWake(lock);
}

void WorkAhead::Abandon() {
  std::unique_lock<std::mutex> lock(FMutex);
  FAbandoned = true;
  while (FRunning > 0) FJobDone.wait(lock);
}

}  // namespace quillmark::batch
