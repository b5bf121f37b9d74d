// The channel through which the worker of a run gets things done on the user-interface thread
// and waits until they are done: status texts, progress values, warning boxes, the report.
//
// Every hand-over is synchronous and there are many (one per file for the progress bar), so
// one costs no allocation: the request lives on the worker's stack, the user-interface thread is
// woken through an eventfd watched by the event loop, and the worker waits on an atomic counter
// (a short spin, then a futex). After performing one, the user-interface thread stays listening
// for a short moment, because the next hand-over usually follows within microseconds; it goes
// back to its event loop after that, and at the latest after a few milliseconds of hand-overs,
// so that input and painting are never held up.
//
// One worker at a time posts; any number of hand-overs in a row.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <exception>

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
  void signal();
  void drainSignal();
  void onReady();

  int FEventFd = -1;
  QSocketNotifier* FNotifier = nullptr;
  std::atomic<Request*> FPending{nullptr};
  // Counts performed hand-overs; the worker waits for it to move on from its ticket.
  std::atomic<uint32_t> FCompleted{0};
  // The user-interface thread is polling for the next hand-over: no eventfd wake needed.
  std::atomic<bool> FListening{false};
  int FPerformingDepth = 0;
};

}  // namespace quillmark::app
