// Work done ahead of a run on a small pool of threads. For each item of a list, a first job runs
// ahead of the run's turn, started in list order and never more than a fixed window of items
// beyond the oldest item the run still holds; a second and a third job (optional) run once the
// run has permitted them for that item. The run takes the items in list order (Wait for the
// first job, Permit, Wait, ..., Release), so what it does with them, and in which order, stays what it was
// without the pool; only the waiting is shorter.
//
// Results live with the caller, in a ring of Window() slots indexed by item % Window(): a job
// writes the slot of its own item only, and a slot is not reused before the run has released its
// item, so no slot is ever shared. What a job wrote is visible to the run once the matching Wait
// or Finished has seen it returned, and what the run wrote before a Permit is visible to the job
// it permits.
//
// The pool calls nothing but the jobs; the run's front end is never touched from its threads.
// Only std::thread, std::mutex and std::condition_variable: the same code builds for Windows,
// whose C++ library loses wake-ups in the newer waiting primitives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmark::batch {

class WorkAhead {
 public:
  using Job = std::function<void(size_t item)>;
  // An item's jobs, in the order they run for it.
  enum class Step { First, Second, Third };

  // At most `runners` threads take jobs at once while jobs return quickly; up to `threads` once
  // jobs take long (they wait for slow storage). Only the runners are started at once, the
  // others when slow jobs first need them.
  WorkAhead(int threads, size_t window, int runners);
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;
  // Abandons the list at hand and ends the threads.
  ~WorkAhead();

  size_t Window() const { return FWindow; }

  // A new list of count items. The list before it must have been abandoned, or every item of it
  // released. Jobs must not throw: each keeps its own failure in its slot. second and third may
  // be empty: that step is then over for an item as soon as it is permitted.
  void Start(size_t count, Job first, Job second, Job third = nullptr);
  // The list grows to count items: their first jobs may start. A list can start empty and grow
  // while the run is still finding its items.
  void Extend(size_t count);
  // Waits until the step's job has returned for the item. The item must lie within the window
  // (below the oldest unreleased item plus Window()), and for the second step have been permitted.
  void Wait(Step step, size_t item);
  // Lets the step's job (the second or the third) run for every item up to and including this
  // one. Items are permitted in list order, each after the job of the step before was waited for.
  void Permit(Step step, size_t item);
  // The first item from `from` on, and below `until`, whose job of this step has not returned
  // (until when all have); never waits. Those before it are finished.
  size_t Finished(Step step, size_t from, size_t until);
  bool Finished(Step step, size_t item) { return Finished(step, item, item + 1) > item; }
  // The run is done with every item up to and including this one: their slots are free.
  void Release(size_t item);
  // No job begins any more for this list; returns when the running ones have returned.
  void Abandon();

 private:
  static constexpr size_t kSteps = 3;
  // While at least kSlowOfLast of the last kLastJobs jobs took longer than kSlowJob (slow
  // storage), workers beyond the runners are woken or started. A slow job now and then says
  // little: on a busy machine a quick job is slow whenever its thread loses its core for a while,
  // and waking more threads then only makes them take turns. A quick job now and then (a file
  // the cache already holds) does not end slow storage either.
  static constexpr std::chrono::microseconds kSlowJob{250};
  static constexpr int kLastJobs = 8;
  static constexpr int kSlowOfLast = 4;
  // Whether a job took longer than kSlowJob.
  template <class Run>
  static bool timedSlow(Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::steady_clock::now() - start > kSlowJob;
  }
  size_t slowLocked(bool slow);
  static char doneBit(size_t step) { return static_cast<char>(1 << step); }
  void work();
  size_t reachableLocked(size_t step) const;
  bool startableLocked(size_t step) const;
  size_t batch() const;
  size_t toWakeLocked(bool force);
  void startLocked(size_t wanted);
  void wakeLocked(bool force);
  void notifyWorkers(size_t count);
  void unlockAndWake(std::unique_lock<std::mutex>& lock);
  bool doneLocked(size_t from, size_t until, char done) const;

  const size_t FWindow;
  const size_t FRunners;
  size_t FThreadLimit;  // the most threads the pool starts
  std::mutex FMutex;
  std::condition_variable FWorkReady;  // workers wait here for a job they may start
  std::condition_variable FJobDone;    // the run waits here for the job it needs
  Job FJobs[kSteps];
  std::vector<char> FDone;        // per slot: which of its item's jobs have returned, one bit each
  size_t FCount = 0;              // items in the list
  size_t FNext[kSteps] = {};      // per step: the next item whose job starts
  size_t FPermitted[kSteps] = {}; // for the second step: its jobs may start below this
  size_t FReleased = 0;           // items below this are released
  size_t FWaitingFor = SIZE_MAX;  // the first item the run waits for, if it waits,
  size_t FWaitingUntil = 0;       // and the last one it lets itself be woken for
  char FWaitingOn = 0;            // and for which of their jobs
  size_t FIdle = 0;               // workers waiting for a job,
  size_t FWaking = 0;             // and of those, how many were woken and have not yet run
  int FRunning = 0;               // jobs running now
  bool FAbandoned = false;        // no job of this list begins any more
  bool FExiting = false;          // the threads end
  uint32_t FLastSlow = 0;         // of the last kLastJobs jobs, which were slow: one bit each
  bool FSlow = false;             // kSlowOfLast or more of them were
  std::vector<std::thread> FThreads;  // grows, under FMutex, while jobs are slow
};

}  // namespace quillmark::batch
