// TFormMain: the program's only window. Its upper panel explains what to do and carries the
// ignore-errors check box; its lower part shows, during a run, the status text, the progress
// bar and the cancel button, and after a run with failures the error report. It reads the
// command line once at its first idle moment, takes dropped files and folders whenever no run
// is active, and runs each batch on its worker-thread component ThreadDrop.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "batch/run_batch.h"
#include "platform/services.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quillmark::app {

class DroppedNames;
class MessageBoxes;
class TWorkerThread;

// The body of one run; the program's is batch::RunBatch.
using RunBody =
    std::function<void(std::deque<std::u16string>& targets, const batch::RunSettings& settings,
                       batch::RunFrontEnd& frontEnd, const platform::Services& services)>;

// What the window works with besides its controls. The program passes its own; tests pass
// theirs (arguments, a file system that refuses, boxes that record, a run body they control).
struct FormMainEnvironment {
  ProgramArguments Arguments;
  std::optional<platform::Services> Services;  // the system's when none is given
  MessageBoxes* Boxes = nullptr;               // the standard boxes when none is given
  RunBody Run = batch::RunBatch;
};

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  // With the application's arguments (after Qt has taken its own options out).
  explicit TFormMain(QWidget* owner = nullptr);
  explicit TFormMain(FormMainEnvironment environment, QWidget* owner = nullptr);
  ~TFormMain() override;

  // The controls, in creation (and tab) order.
  QWidget* PanelStatus;
  QLabel* StaticTextStatus;
  QProgressBar* ProgressBar1;
  QPushButton* BtnCancel;
  QWidget* Panel1;
  QLabel* StaticText1;
  QLabel* StaticText2;
  QLabel* StaticText3;
  QCheckBox* CheckBoxIgnoreError;
  QPlainTextEdit* MemoErrors;
  TWorkerThread* ThreadDrop;

  // The run's inputs.
  const std::deque<std::u16string>& Targets() const { return FTargets; }
  bool QuitAtEnd() const { return FQuitAtEnd; }
  const std::u16string& ErrorLogPath() const { return FErrorLogPath; }
  // Whether FirstIdle has run.
  bool FirstIdleDone() const { return !FIdlePending; }

  // The application's idle handler, once, after the window has been shown.
  void FirstIdle();
  // The handler of dropped files and folders.
  void HandleDropFiles(const DroppedNames& drop);

  void BtnCancelClick();
  void ThreadDropBegin(TWorkerThread& sender);
  void ThreadDropExecute(TWorkerThread& sender, void* parameter);
  void ThreadDropFinish(TWorkerThread& sender);
  void ThreadDropCancelExecute(TWorkerThread& sender);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class FrontEnd;

  void createControls();
  void installIdleHandler();
  bool acceptsDropNow() const;

  // What the hand-overs do on the user-interface thread.
  void setStatusText(const QString& text);
  void setProgressMax(int count);
  void setProgressPosition(int count);
  void setReport(const QString& text);

  std::deque<std::u16string> FTargets;
  bool FQuitAtEnd = false;
  std::u16string FErrorLogPath;

  ProgramArguments FArguments;
  platform::Services FServices;
  MessageBoxes* FBoxes;
  RunBody FRun;

  // Taken in the begin step; a plain value for the worker from then on.
  batch::RunSettings FRunSettings;
  // FirstIdle is installed until it runs; it is armed when the window is first shown.
  bool FIdlePending = false;
  bool FIdleArmed = false;
  // An intake (the command-line start or a drop) is filling FTargets; it lets the toolkit
  // process pending events meanwhile, and a drop arriving then must not replace FTargets.
  bool FIntakeBusy = false;
  // The window was closed while the run could not be waited for; it closes after the finish.
  bool FCloseAfterRun = false;
};

}  // namespace quillmark::app
