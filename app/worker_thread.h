// TWorkerThread: the window program's worker-thread component. One start makes one worker
// thread that runs the execute event; the begin and finish events run on the user-interface
// thread before and after it. The component is exclusive (a start while a run is active is
// refused), offers a cancel event and a terminate flag, performs hand-overs from the worker on
// the user-interface thread while the worker waits, shows warning boxes on the worker's behalf,
// and shows an exception that escapes the execute event as an unexpected error.
//
// The worker never touches a widget: everything it wants shown goes through Synchronize or
// ShowWarning.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

#include "app/hand_over.h"

class QThread;
class QWidget;

namespace quillmark::app {

class MessageBoxes;

class TWorkerThread : public QObject {
  Q_OBJECT

 public:
  using Event = std::function<void(TWorkerThread& sender)>;
  using ExecuteEvent = std::function<void(TWorkerThread& sender, void* parameter)>;

  // Made on the user-interface thread.
  explicit TWorkerThread(QObject* owner = nullptr);
  // A run still active is terminated and waited for (see WaitFor).
  ~TWorkerThread() override;

  // The events. OnExecute runs on the worker; the others on the user-interface thread.
  Event OnBegin;
  ExecuteEvent OnExecute;
  Event OnFinish;
  Event OnCancelExecute;

  // Where the boxes shown on the worker's behalf come from, and the window they belong to.
  void SetMessageBoxes(MessageBoxes& boxes, QWidget* parent);

  // User-interface thread. Starts a run: OnBegin at once, then the worker. False, and nothing
  // happens, while a run is active.
  bool Start(void* parameter = nullptr);
  // From the start until the finish event has returned.
  bool Active() const { return FState != State::Idle; }
  // The begin event has returned and the worker has been started.
  bool Running() const { return FState == State::Running; }

  // User-interface thread: the cancel request. Calls OnCancelExecute when one is bound and does
  // nothing else; without one it sets the terminate flag. Nothing happens outside a run.
  void Cancel();
  // The terminate flag of the current run: set by Terminate, cleared by each start.
  void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
  bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }

  // User-interface thread: waits until the running worker has ended, performing its pending
  // hand-overs meanwhile (and nothing else: no input is handled), then finishes the run.
  // Returns at once when no worker runs (also in the begin step, before the worker exists) and
  // inside a hand-over, where the worker cannot end; Active() then tells that it did not wait.
  void WaitFor();

  // Runs operation on the user-interface thread while the calling worker waits; on the
  // user-interface thread itself it runs at once. What it throws is thrown here.
  template <class Operation>
  void Synchronize(Operation&& operation) {
    if (std::this_thread::get_id() == FUiThread) {
      operation();
    } else {
      FChannel->Perform(operation);
    }
  }

  // The modal warning box with a single OK button, shown on the user-interface thread; the
  // worker waits until it is closed.
  void ShowWarning(const QString& text);

 private:
  enum class State { Idle, Beginning, Running, Finishing };

  void workerMain(void* parameter);
  void onWoken();
  void finishRun();

  std::thread::id FUiThread;
  HandOverChannel* FChannel;
  MessageBoxes* FBoxes;
  QWidget* FBoxParent = nullptr;

  State FState = State::Idle;
  QThread* FThread = nullptr;
  std::atomic<bool> FTerminated{false};
  // Set by the worker as its last act; read on the user-interface thread.
  std::atomic<bool> FEnded{false};
  // What escaped OnExecute, for the unexpected-error box.
  bool FFailed = false;
  QString FFailure;
};

}  // namespace quillmark::app
