// The channel through which the worker of a run gets things done on the user-interface thread
// and waits until they are done: status texts, progress values, warning boxes, the report.
//
// Every hand-over is synchronous and there are many (one per file for the progress bar), so
// one must be cheap. It costs no allocation: the request lives on the worker's stack. The
// worker watches for a moment, then sleeps on a futex, until it is done. The first hand-over of
// a burst wakes the user-interface thread through an eventfd watched by its event loop; having
// performed it, that thread watches for the next one for a moment and then parks on a futex,
// because the next hand-over usually follows within microseconds: the worker then finds it
// watching, or wakes it directly, without a round through the event loop. After a moment without
// hand-overs, and at the latest after a few milliseconds of them, it goes back to its event loop,
// so that input and painting are never held up for long.
//
// One worker at a time posts; any number of hand-overs in a row.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <exception>

#include "app/watch.h"

class QSocketNotifier;

namespace quillmark::app {

class HandOverChannel : public QObject {
  Q_OBJECT

 public:
  // Made on the user-interface thread, which performs the hand-overs.
  explicit HandOverChannel(QObject* parent = nullptr);
  ~HandOverChannel() override;

  // Worker: performs operation() on the user-interface thread and returns when it is done.
  // What the operation threw is thrown again here.
  template <class Operation>
  void Perform(Operation& operation) {
    Request request{[](void* op) { (*static_cast<Operation*>(op))(); }, &operation, nullptr};
    post(request);
  }

  // User-interface thread: performs the hand-over that waits now, if there is one.
  bool PerformPending();
  // User-interface thread: a hand-over is being performed (and may be in a modal box).
  bool Performing() const { return FPerformingDepth > 0; }
  // User-interface thread, outside its event loop: sleeps until something is posted or Wake()
  // is called, at most the given time.
  void WaitForPost(int milliseconds);
  // Any thread: the user-interface thread emits Woken() soon.
  void Wake();

 signals:
  // On the user-interface thread, after the hand-overs waiting then have been performed.
  void Woken();

 private:
  struct Request {
    void (*Invoke)(void*);
    void* Operation;
    std::exception_ptr Error;
  };

  void post(Request& request);
  void wakeUiThread();
  void signal();
  void drainSignal();
  void onReady();

  int FEventFd = -1;
  QSocketNotifier* FNotifier = nullptr;
  std::atomic<Request*> FPending{nullptr};
  // Counts performed hand-overs; the worker waits for it to move on from its ticket.
  std::atomic<uint32_t> FCompleted{0};
  // Counts posts (and wakes); the parked user-interface thread sleeps on it.
  std::atomic<uint32_t> FPosted{0};
  // The user-interface thread is parked on FPosted: wake it there, not through the eventfd.
  std::atomic<bool> FParked{false};
  // The user-interface thread is in a burst and looks for the next hand-over by itself before
  // it parks: no wake needed.
  std::atomic<bool> FPolling{false};
  // The worker sleeps on FCompleted: the user-interface thread must wake it.
  std::atomic<bool> FWorkerSleeping{false};
  const Watch FUiWatch;      // used by the user-interface thread only
  const Watch FWorkerWatch;  // used by the posting worker only
  int FPerformingDepth = 0;
};

}  // namespace quillmark::app
