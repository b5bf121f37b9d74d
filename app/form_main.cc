#include "app/form_main.h"

#include <utility>

#include "app/dropped_files.h"
#include "app/message_boxes.h"
#include "app/window_texts.h"
#include "common/exceptions.h"

namespace quillmark::app {

// The run's front end: every call from the worker becomes a hand-over that the user-interface
// thread performs while the worker waits. Each value travels with its call; nothing of the
// window is read on the worker.
class TFormMain::FrontEnd final : public batch::RunFrontEnd {
 public:
  FrontEnd(TFormMain& form, TWorkerThread& worker) : FForm(form), FWorker(worker) {}

  void SetStatusText(const std::u16string& text) override {
    FWorker.Synchronize([&] { FForm.FView.SetStatusText(text); });
  }
  void SetProgressMax(int count) override {
    FWorker.Synchronize([&] { FForm.FView.SetProgressMax(count); });
  }
  void SetProgressPosition(int count) override {
    FWorker.Synchronize([&] { FForm.FView.SetProgressPosition(count); });
  }
  void ShowWarning(const std::u16string& text) override { FWorker.ShowWarning(text); }
  void ShowReport(const std::vector<std::u16string>& lines) override {
    FWorker.Synchronize([&] { FForm.setErrorLines(lines); });
  }
  bool CancellationRequested() override { return FWorker.Terminated(); }

 private:
  TFormMain& FForm;
  TWorkerThread& FWorker;
};

TFormMain::TFormMain(FormView& view, MessageQueue& queue, MessageBoxes& boxes,
                     FormMainEnvironment environment)
    : FView(view),
      FBoxes(boxes),
      FArguments(std::move(environment.Arguments)),
      FServices(environment.Services),
      FRun(std::move(environment.Run)),
      FTexts(environment.Texts),
      ThreadDrop(queue, boxes, FTexts) {
  ThreadDrop.OnBegin = [this](TWorkerThread& sender) { ThreadDropBegin(sender); };
  ThreadDrop.OnExecute = [this](TWorkerThread& sender, void* parameter) {
    ThreadDropExecute(sender, parameter);
  };
  ThreadDrop.OnFinish = [this](TWorkerThread& sender) { ThreadDropFinish(sender); };
  ThreadDrop.OnCancelExecute = [this](TWorkerThread& sender) { ThreadDropCancelExecute(sender); };
  FView.AcceptDrops(true);
}

void TFormMain::FirstIdle() {
  if (FState != FormState::Starting) return;
  FState = FormState::TakingIn;

  FView.SetIgnoreErrorsChecked(FindSwitch(FArguments, u"i", u"/", true));

  FTargets.clear();
  for (const std::u16string& argument : FArguments) {
    if (argument == u"/i") continue;
    if (argument.starts_with(u"/errorlog")) continue;
    FTargets.push_back(argument);
  }
  if (FTargets.empty()) {
    FState = FormState::Waiting;
    if (std::exchange(FCloseRequested, false)) FView.PostClose();
    return;
  }

  FView.SetStatusText(Text(texts::kStatusSearching));
  FView.ProcessPendingMessages();

  FindSwitchValue(FArguments, u"errorlog", FErrorLogPath, true, NextArgument | Appended);
  FQuitAtEnd = true;
  startRun();
}

void TFormMain::HandleDropFiles(DroppedFiles& drop) {
  // The command line comes first, also for a drop that arrives before the first idle moment.
  if (FState == FormState::Starting) FirstIdle();
  // A drop that was under way when a run (or another intake) began: not read at all.
  if (FState != FormState::Waiting) {
    drop.Release();
    return;
  }
  FState = FormState::TakingIn;

  FView.SetStatusText(Text(texts::kStatusSearching));
  FView.ProcessPendingMessages();

  try {
    const int count = drop.Count();
    FView.SetProgressMax(count);
    FTargets.clear();
    for (int i = 0; i < count; ++i) {
      FView.SetProgressPosition(i + 1);
      FTargets.push_back(drop.NameAt(i));
    }
  } catch (...) {
    // What was read stays in FTargets, unused, until the next intake replaces it.
    const common::UserText reason = common::ExceptionUserText(std::current_exception());
    drop.Release();
    FBoxes.ShowWarning(
        Text(common::UserText(texts::kDropFailed) + common::UserText::Plain(u"\n") + reason));
    ThreadDropFinish(ThreadDrop);
    return;
  }
  drop.Release();
  startRun();
}

void TFormMain::startRun() {
  FState = FormState::RunActive;
  try {
    ThreadDrop.Start();
  } catch (...) {
    // The begin step failed: no worker runs. The window returns to its state after a run.
    ThreadDropFinish(ThreadDrop);
    throw;
  }
  // Asked to close while the intake let pending messages through: the run stops at its first
  // check point and the window closes after its finish step.
  if (FCloseRequested) ThreadDrop.Terminate();
}

void TFormMain::BtnCancelClick() { ThreadDrop.Cancel(); }

void TFormMain::CancelKeyPressed() {
  if (FStatusPanelShown) BtnCancelClick();
}

bool TFormMain::FormCloseQuery() {
  switch (FState) {
    case FormState::Starting:
    case FormState::Waiting:
      return true;
    case FormState::TakingIn:
      // The intake is inside a round of pending messages; it sees the request when it is over.
      FCloseRequested = true;
      return false;
    case FormState::RunActive:
      // As a cancel request, without the cancel text; the run ends at its next check point and
      // its finish step runs before the window goes.
      ThreadDrop.Terminate();
      ThreadDrop.WaitFor();
      if (!ThreadDrop.Active()) return true;
      FCloseRequested = true;
      return false;
  }
  return true;
}

void TFormMain::ThreadDropBegin(TWorkerThread&) {
  FView.AcceptDrops(false);
  // The maximum stays: after a drop it is the number of dropped names.
  FView.SetProgressPosition(0);
  showStatusPanel(true);
  FView.ShowErrors(false);
  setErrorLines({});
  // The component cleared the run's cancellation flag when it started.
  FRunSettings = batch::RunSettings{};
  FRunSettings.IgnoreErrors = FView.IgnoreErrorsChecked();
  FRunSettings.ErrorLogPath = FErrorLogPath;
  // Files are read ahead; the stamps stay the worker's own, one at a time, after each warning.
  FRunSettings.Ahead = batch::kProgramReadAhead;
  FRunSettings.Texts = &FTexts;
  FView.ProcessPendingMessages();
}

void TFormMain::ThreadDropExecute(TWorkerThread& sender, void*) {
  FrontEnd frontEnd(*this, sender);
  FRun(FTargets, FRunSettings, frontEnd, FServices);
}

void TFormMain::ThreadDropFinish(TWorkerThread&) {
  // Posted: it takes effect once the message loop gets to it, after this step.
  if (FQuitAtEnd) FView.PostQuit();
  showStatusPanel(false);
  FView.AcceptDrops(true);
  FView.ShowErrors(FErrorsHaveLines);
  FState = FormState::Waiting;
  if (std::exchange(FCloseRequested, false)) FView.PostClose();
}

void TFormMain::ThreadDropCancelExecute(TWorkerThread& sender) {
  sender.Terminate();
  FView.SetStatusText(Text(texts::kStatusCancelled));
}

void TFormMain::showStatusPanel(bool shown) {
  FStatusPanelShown = shown;
  FView.ShowStatusPanel(shown);
}

void TFormMain::setErrorLines(const std::vector<std::u16string>& lines) {
  FErrorsHaveLines = !lines.empty();
  FView.SetErrorLines(lines);
}

}  // namespace quillmark::app
