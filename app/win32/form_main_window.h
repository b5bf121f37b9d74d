// FormMainWindow: the native Windows window of the program, a thin view over TFormMain. It makes
// the design's controls (panels, static texts, progress bar, cancel button, check box with its
// tool tip, read-only memo) at their 96-dpi places scaled to the window's dots per inch, shows
// what TFormMain tells it to, and passes the user's acts on to it: WM_DROPFILES, the cancel
// button, Esc, WM_CLOSE and the first idle moment. The worker's calls come through the window's
// own message queue.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/form_main.h"
#include "app/message_boxes.h"
#include "app/message_queue.h"

namespace quillmark::app {

// The real boxes: MessageBoxW with the application's title, owned by the main window.
class Win32MessageBoxes final : public MessageBoxes {
 public:
  void SetOwner(HWND owner) { FOwner = owner; }
  void ShowWarning(const std::u16string& text) override;
  void ShowException(const std::u16string& message) override;

 private:
  HWND FOwner = nullptr;
};

class FormMainWindow final : private FormView, private MessageQueue {
 public:
  // Makes the window (hidden) and its controls.
  FormMainWindow(HINSTANCE instance, FormMainEnvironment environment, MessageBoxes& boxes);
  ~FormMainWindow();
  FormMainWindow(const FormMainWindow&) = delete;
  FormMainWindow& operator=(const FormMainWindow&) = delete;

  HWND Handle() const { return FWindow; }
  TFormMain& Form() { return *FForm; }

  // Shows the window centred on the screen and arranges FirstIdle for the first idle moment.
  void Show(int showCommand);
  // The message loop until the application quits; returns the quit code.
  int Run();

  // The controls.
  HWND PanelStatus = nullptr;
  HWND StaticTextStatus = nullptr;
  HWND ProgressBar1 = nullptr;
  HWND BtnCancel = nullptr;
  HWND Panel1 = nullptr;
  HWND StaticText1 = nullptr;
  HWND StaticText2 = nullptr;
  HWND StaticText3 = nullptr;
  HWND CheckBoxIgnoreError = nullptr;
  HWND MemoErrors = nullptr;

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK panelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void createControls();
  // A caption in the window's language.
  std::u16string caption(common::CatalogId id) const { return FTexts.Translate(id.Text()); }
  void makeFont();
  void layOut();
  int scaled(int designPixels) const;
  SIZE minimumClientSize() const;
  void dispatch(MSG& message);
  void runPostedCalls();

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

  // MessageQueue: the calls wait here; a message to the window tells it to run them.
  void Post(std::function<void()> call) override;

  HINSTANCE FInstance;
  MessageBoxes& FBoxes;
  // The language of the captions and boxes (it outlives the window), and the tip's text in it.
  const common::MessageCatalog& FTexts;
  std::u16string FTipText;
  HWND FWindow = nullptr;
  HWND FToolTip = nullptr;
  HFONT FFont = nullptr;
  int FDpi = 96;
  std::mutex FPostedLock;
  std::deque<std::function<void()>> FPosted;
  std::unique_ptr<TFormMain> FForm;
};

}  // namespace quillmark::app
