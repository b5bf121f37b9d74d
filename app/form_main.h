// TFormMain: the program's only window, without its drawing. It holds what the window knows and
// decides: the run's inputs (FTargets, FQuitAtEnd, FErrorLogPath), the one-time reading of the
// command line (FirstIdle), the intake of dropped files (HandleDropFiles), the worker-thread
// component ThreadDrop with the begin, execute, finish and cancel steps of a run, the cancel
// button and Esc, closing the window during a run or a box, and which controls are shown when.
//
// It draws nothing and knows no toolkit: a view (the Qt window on Linux, the Win32 window on
// Windows) owns the controls, implements FormView for it, and passes the user's acts and the
// toolkit's events to the handlers below, on the user-interface thread.
//
// The window's states, and which of them shows what:
//
//   state       | status panel | error report             | drops taken
//   Starting    | hidden       | hidden                   | yes (FirstIdle runs first)
//   Waiting     | hidden       | shown if it holds lines  | yes
//   TakingIn    | hidden       | as before                | no
//   RunActive   | shown        | hidden and empty         | no
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/worker_thread.h"
#include "batch/run_batch.h"
#include "common/message_catalog.h"
#include "common/user_text.h"
#include "platform/services.h"

namespace quillmark::app {

class DroppedFiles;
class MessageBoxes;
class MessageQueue;

// What TFormMain asks of the window that draws it. Called on the user-interface thread only.
class FormView {
 public:
  virtual ~FormView() = default;
  // StaticTextStatus's text, repainted at once.
  virtual void SetStatusText(const std::u16string& text) = 0;
  // ProgressBar1's maximum and position, repainted at once.
  virtual void SetProgressMax(int count) = 0;
  virtual void SetProgressPosition(int count) = 0;
  // PanelStatus (status text, progress bar and cancel button) shown or hidden.
  virtual void ShowStatusPanel(bool shown) = 0;
  // MemoErrors: its lines (none: empty), and whether it is shown.
  virtual void SetErrorLines(const std::vector<std::u16string>& lines) = 0;
  virtual void ShowErrors(bool shown) = 0;
  // CheckBoxIgnoreError.
  virtual bool IgnoreErrorsChecked() const = 0;
  virtual void SetIgnoreErrorsChecked(bool checked) = 0;
  // Acceptance of dropped files for the window.
  virtual void AcceptDrops(bool accept) = 0;
  // Lets the toolkit handle the messages pending now (painting, input), then returns.
  virtual void ProcessPendingMessages() = 0;
  // Asks the application to quit once its message loop gets to it.
  virtual void PostQuit() = 0;
  // Asks the window to close once its message loop gets to it; FormCloseQuery decides again.
  virtual void PostClose() = 0;
};

// The body of one run; the program's is batch::RunBatch.
using RunBody =
    std::function<void(std::deque<std::u16string>& targets, const batch::RunSettings& settings,
                       batch::RunFrontEnd& frontEnd, const platform::Services& services)>;

// What the window works with besides its controls: the arguments after the program path, the
// system (or a test's file system, zone and locale), the body of a run, and the catalog of the
// language the window speaks (it must outlive the window).
struct FormMainEnvironment {
  ProgramArguments Arguments;
  platform::Services Services;
  RunBody Run;
  const common::MessageCatalog& Texts;
};

class TFormMain {
 public:
  enum class FormState {
    Starting,   // FirstIdle is installed and has not run yet
    Waiting,    // no run: a drop starts one
    TakingIn,   // FirstIdle or a drop fills FTargets (pending messages are handled meanwhile)
    RunActive,  // ThreadDrop's run, from its start to the end of its finish step
  };

  // Builds the window's logic in the view's start state (the view has made its controls as
  // designed: status panel and report hidden, check box unchecked) and turns acceptance of
  // dropped files on. The view calls FirstIdle at the first idle moment after it is shown.
  TFormMain(FormView& view, MessageQueue& queue, MessageBoxes& boxes,
            FormMainEnvironment environment);
  // A run still active is ended first (its finish step still reaches the view).
  ~TFormMain() = default;
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  FormState State() const { return FState; }
  // A text of the window in its language.
  std::u16string Text(const common::UserText& text) const { return text.In(FTexts); }
  // The run's inputs.
  const std::deque<std::u16string>& Targets() const { return FTargets; }
  bool QuitAtEnd() const { return FQuitAtEnd; }
  const std::u16string& ErrorLogPath() const { return FErrorLogPath; }
  bool FirstIdleDone() const { return FState != FormState::Starting; }
  // Whether a drop offered now would be taken (the view may refuse it while it is dragged).
  bool DropsAccepted() const {
    return FState == FormState::Starting || FState == FormState::Waiting;
  }

  // The application's idle handler, once, after the window has been shown; later calls do
  // nothing.
  void FirstIdle();
  // The handler of dropped files and folders; reads and releases the drop (or only releases it
  // during a run).
  void HandleDropFiles(DroppedFiles& drop);
  // The cancel button's click, and the Esc key, which presses the cancel button while it can be
  // seen.
  void BtnCancelClick();
  void CancelKeyPressed();
  // The window is asked to close: true when it may close now. During a run the run is asked to
  // stop (without the cancel text) and waited for; when it cannot be waited for now (its begin
  // step, or a box it shows), the window closes after the run's finish step.
  bool FormCloseQuery();

  // ThreadDrop's events.
  void ThreadDropBegin(TWorkerThread& sender);
  void ThreadDropExecute(TWorkerThread& sender, void* parameter);
  void ThreadDropFinish(TWorkerThread& sender);
  void ThreadDropCancelExecute(TWorkerThread& sender);

 private:
  class FrontEnd;

  void startRun();
  void showStatusPanel(bool shown);
  void setErrorLines(const std::vector<std::u16string>& lines);

  FormView& FView;
  MessageBoxes& FBoxes;
  const ProgramArguments FArguments;
  const platform::Services FServices;
  const RunBody FRun;
  const common::MessageCatalog& FTexts;

  FormState FState = FormState::Starting;
  std::deque<std::u16string> FTargets;
  bool FQuitAtEnd = false;
  std::u16string FErrorLogPath;
  // Taken in the begin step; a plain value for the worker from then on.
  batch::RunSettings FRunSettings;
  // What the view shows, as far as this logic needs to know it.
  bool FStatusPanelShown = false;
  bool FErrorsHaveLines = false;
  // The window was asked to close while it could not; it closes when the run or intake is over.
  bool FCloseRequested = false;

 public:
  // The worker-thread component; declared last, so that a run still active when the window
  // goes ends (and runs its finish step) while everything above still exists.
  TWorkerThread ThreadDrop;
};

}  // namespace quillmark::app
