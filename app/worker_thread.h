// TWorkerThread: the window program's worker-thread component. One start makes one worker
// thread that runs the execute event; the begin and finish events run on the user-interface
// thread before and after it. The component is exclusive (a start while a run is active is
// refused), offers a cancel event and a terminate flag, performs hand-overs from the worker on
// the user-interface thread while the worker waits, shows warning boxes on the worker's behalf,
// and shows an exception that escapes the execute event as an unexpected error.
//
// Standard C++ only: the toolkit's part is the MessageQueue through which the worker gets the
// user-interface thread's attention. A hand-over is a queued call plus a wait: the worker leaves
// its request in the component and posts a call that performs it; the user-interface thread,
// having performed one, waits a moment for the next (the next progress value follows within
// microseconds), so that a burst of hand-overs costs one trip through the message loop.
//
// The worker never touches a control: everything it wants shown goes through Synchronize or
// ShowWarning.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/message_catalog.h"

namespace quillmark::app {

class MessageBoxes;
class MessageQueue;

class TWorkerThread {
 public:
  using Event = std::function<void(TWorkerThread& sender)>;
  using ExecuteEvent = std::function<void(TWorkerThread& sender, void* parameter)>;

  // Made on the user-interface thread, whose message queue the worker posts to and on which
  // the boxes are shown; an unexpected error is shown in the language of texts.
  TWorkerThread(MessageQueue& queue, MessageBoxes& boxes, const common::MessageCatalog& texts);
  // A run still active is terminated and waited for (see WaitFor).
  ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // The events. OnExecute runs on the worker; the others on the user-interface thread.
  Event OnBegin;
  ExecuteEvent OnExecute;
  Event OnFinish;
  Event OnCancelExecute;

  // User-interface thread. Starts a run: OnBegin at once, then the worker. False, and nothing
  // happens, while a run is active. What OnBegin throws ends the start (no worker runs) and is
  // thrown here.
  bool Start(void* parameter = nullptr);
  // From the start until the finish event has returned.
  bool Active() const { return FState != State::Idle; }
  // The begin event has returned and the worker has been started; its finish has not begun.
  bool Running() const { return FState == State::Running; }
  // User-interface thread: a hand-over is being performed now (perhaps a modal box).
  bool InHandOver() const { return FHandOverDepth > 0; }

  // User-interface thread: the cancel request. Calls OnCancelExecute when one is bound and does
  // nothing else; without one it sets the terminate flag. Nothing happens outside a run.
  void Cancel();
  // The terminate flag of the current run: set by Terminate, cleared by each start.
  void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
  bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }

  // User-interface thread: waits until the running worker has ended, performing its pending
  // hand-overs meanwhile (and nothing else: no other message is handled), then finishes the
  // run. Returns at once when no worker runs (also in the begin step, before the worker
  // exists) and inside a hand-over, where the worker waits for us and cannot end; Active() then
  // tells that it did not wait.
  void WaitFor();

  // Runs operation on the user-interface thread while the calling worker waits; on the
  // user-interface thread itself it runs at once. What it throws is thrown here.
  template <class Operation>
  void Synchronize(Operation&& operation) {
    if (std::this_thread::get_id() == FUiThread) {
      operation();
    } else {
      Request request{[](void* op) { (*static_cast<std::remove_reference_t<Operation>*>(op))(); },
                      &operation};
      handOver(request);
    }
  }

  // The modal warning box with a single OK button, shown on the user-interface thread; the
  // worker waits until it is closed.
  void ShowWarning(const std::u16string& text);

 private:
  enum class State { Idle, Beginning, Running, Finishing };

  // One hand-over, on the waiting worker's stack.
  struct Request {
    void (*Invoke)(void*);
    void* Operation;
    std::exception_ptr Error{};
    bool Done = false;
  };

  void handOver(Request& request);
  void workerMain(void* parameter);
  void postWake();
  void onPosted();
  void perform(Request& request);
  void finishRun();

  MessageQueue& FQueue;
  MessageBoxes& FBoxes;
  const common::MessageCatalog& FTexts;
  const std::thread::id FUiThread;
  // What the calls posted to the queue hold: they find the component through it only while it
  // exists.
  std::shared_ptr<TWorkerThread*> FSelf;

  State FState = State::Idle;  // user-interface thread only
  int FHandOverDepth = 0;      // user-interface thread only
  std::thread FThread;
  std::atomic<bool> FTerminated{false};

  // Shared between the worker and the user-interface thread, under FLock.
  std::mutex FLock;
  std::condition_variable FChanged;
  Request* FPending = nullptr;
  bool FUiWaiting = false;  // the user-interface thread waits for the next hand-over
  bool FEnded = false;      // the worker has left the execute event
  std::exception_ptr FFailure;
};

}  // namespace quillmark::app
