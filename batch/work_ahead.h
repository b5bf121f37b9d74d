// Work done ahead of a run on a small pool of threads. For each item of a list, a first job runs
// ahead of the run's turn, started in list order and never more than a fixed window of items
// beyond the oldest item the run still holds; a second job (optional) runs once the run has
// permitted it for that item. The run takes the items in list order (WaitFirst, Permit,
// WaitSecond, Release), so what it does with them, and in which order, stays what it was without
// the pool; only the waiting is shorter.
//
// Results live with the caller, in a ring of Window() slots indexed by item % Window(): a job
// writes the slot of its own item only, and a slot is not reused before the run has released its
// item, so no slot is ever shared. What a job wrote is visible to the run once the matching Wait
// has returned, and what the run wrote before Permit is visible to the second job.
//
// The pool calls nothing but the jobs; the run's front end is never touched from its threads.
// Only std::thread, std::mutex and std::condition_variable: the same code builds for Windows,
// whose C++ library loses wake-ups in the newer waiting primitives.
#pragma once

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

  WorkAhead(int threads, size_t window);
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;
  // Abandons the list at hand and ends the threads.
  ~WorkAhead();

  size_t Window() const { return FWindow; }

  // A new list of count items. The list before it must have been abandoned, or every item of it
  // released. Jobs must not throw: each keeps its own failure in its slot. second may be empty.
  void Start(size_t count, Job first, Job second);
  // Waits until first(item) has returned. The item must lie within the window: below the oldest
  // unreleased item plus Window().
  void WaitFirst(size_t item);
  // Lets second(item) run; items are permitted in list order, each after its WaitFirst.
  void Permit(size_t item);
  // True when second(item) has returned; never waits.
  bool SecondFinished(size_t item);
  // Waits until second(item) has returned; the item must have been permitted.
  void WaitSecond(size_t item);
  // The run is done with every item up to and including this one: their slots are free.
  void Release(size_t item);
  // No job begins any more for this list; returns when the running ones have returned.
  void Abandon();

 private:
  enum : char { kFirstDone = 1, kSecondDone = 2 };
  void work();
  bool firstMayStartLocked() const;
  size_t batch() const;
  void wakeLocked(bool force);
  void waitLocked(std::unique_lock<std::mutex>& lock, size_t item, size_t until, char done);
  bool doneLocked(size_t from, size_t until, char done) const;

  const size_t FWindow;
  std::mutex FMutex;
  std::condition_variable FWorkReady;  // workers wait here for a job they may start
  std::condition_variable FJobDone;    // the run waits here for the job it needs
  Job FFirst;
  Job FSecond;
  std::vector<char> FDone;        // per slot: which of its item's jobs have returned
  size_t FCount = 0;              // items in the list
  size_t FNextFirst = 0;          // the next item whose first job starts
  size_t FPermitted = 0;          // second jobs may start below this
  size_t FNextSecond = 0;         // the next item whose second job starts
  size_t FReleased = 0;           // items below this are released
  size_t FWaitingFor = SIZE_MAX;  // the first item the run waits for, if it waits,
  size_t FWaitingUntil = 0;       // and the last one it lets itself be woken for
  char FWaitingOn = 0;            // and for which of their jobs
  int FIdle = 0;                  // workers waiting for a job
  int FRunning = 0;               // jobs running now
  bool FAbandoned = false;        // no job of this list begins any more
  bool FExiting = false;          // the threads end
  std::vector<std::thread> FThreads;
};

}  // namespace quillmark::batch
