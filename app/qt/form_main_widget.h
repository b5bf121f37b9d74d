// FormMainWidget: the Qt 6 window of the program, a thin view over TFormMain. It makes the
// controls at their design places, shows what TFormMain tells it to, and passes the user's acts
// (a drop, the cancel button, Esc, closing) and the first idle moment on to it. Its message
// queue is Qt's own: a call posted by the worker is a queued call to this widget.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/form_main.h"
#include "app/message_queue.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quillmark::app {

class MessageBoxes;

class FormMainWidget final : public QWidget, private FormView, private MessageQueue {
  Q_OBJECT

 public:
  // A window without an owner gets its own task-bar entry.
  FormMainWidget(FormMainEnvironment environment, MessageBoxes& boxes, QWidget* owner = nullptr);
  ~FormMainWidget() override;

  // The window's logic.
  TFormMain& Form() { return *FForm; }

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

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  // The controls with their captions in the catalog's language.
  void createControls(const common::MessageCatalog& catalog);
  void keepEveryControlVisible();

  // FormView.
  void SetStatusText(const std::u16string& text) override;
  void SetProgressMax(int count) override;
  void SetProgressPosition(int count) override;
  void ShowStatusPanel(bool shown) override;
  void SetErrorLines(const std::vector<std::u16string>& lines) override;
  void ShowErrors(bool shown) override;
  bool IgnoreErrorsChecked() const override;
  void SetIgnoreErrorsChecked(bool checked) override;
  void AcceptDrops(bool accept) override;
  void ProcessPendingMessages() override;
  void PostQuit() override;
  void PostClose() override;

  // MessageQueue.
  void Post(std::function<void()> call) override;

  std::unique_ptr<TFormMain> FForm;
  // Calls posted from any thread, one per posted event, taken up in order by customEvent. They
  // pass through our own lock rather than inside Qt's event (whose queue locks ThreadSanitizer
  // cannot see), so that the hand-over from the worker is ordered for every checker.
  std::mutex FPostedLock;
  std::deque<std::function<void()>> FPosted;
};

}  // namespace quillmark::app
