#include "app/win32/form_main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "app/dropped_files.h"
#include "app/window_layout.h"
#include "app/window_texts.h"
#include "common/exceptions.h"
#include "common/text_convert.h"
#include "platform/error_text.h"

namespace quillmark::app {
namespace {

using namespace layout;

// The window's own messages: run the calls posted to it, and its first idle moment.
constexpr UINT kRunPostedCalls = WM_APP + 1;
constexpr UINT kFirstIdle = WM_APP + 2;
// The cancel button's identifier; IDCANCEL stays what Esc sends through IsDialogMessageW.
constexpr int kBtnCancelId = 101;

const wchar_t kWindowClass[] = L"QuillmarkFormMain";
const wchar_t kPanelClass[] = L"QuillmarkPanel";

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
const wchar_t* wide(const std::u16string& text) { return wide(text.c_str()); }

// The names in a WM_DROPFILES message, read through the shell.
class DroppedHandle final : public DroppedFiles {
 public:
  explicit DroppedHandle(HDROP drop) : FDrop(drop) {}
  int Count() override { return static_cast<int>(DragQueryFileW(FDrop, 0xFFFFFFFF, nullptr, 0)); }
  std::u16string NameAt(int index) override {
    // The length first, so that a name of any length is read whole.
    const UINT length = DragQueryFileW(FDrop, static_cast<UINT>(index), nullptr, 0);
    std::u16string name(length, u'\0');
    const UINT read = DragQueryFileW(FDrop, static_cast<UINT>(index),
                                     reinterpret_cast<wchar_t*>(name.data()), length + 1);
    if (length == 0 || read != length)
      throw common::Exception(
          common::TextFromUtf8(platform::SystemErrorMessage(static_cast<int>(GetLastError()))));
    return name;
  }
  void Release() override { DragFinish(FDrop); }

 private:
  HDROP FDrop;
};

// Windows 10's per-monitor DPI functions are looked up when the program runs, so that it still
// starts on Windows 7, where the screen's one DPI and the plain frame sizes stand in.
template <typename Function>
Function user32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int dpiOfWindow(HWND window) {
  static const auto getDpiForWindow = user32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  int dpi = 0;
  if (getDpiForWindow) {
    dpi = static_cast<int>(getDpiForWindow(window));
  } else {
    HDC dc = GetDC(window);
    dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
  }
  return dpi > 0 ? dpi : 96;
}

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

// The size of the window whose client area has the given size, at the given DPI.
SIZE frameSize(SIZE client, int dpi) {
  static const auto adjustForDpi =
      user32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, client.cx, client.cy};
  if (adjustForDpi)
    adjustForDpi(&frame, kFormStyle, FALSE, kFormExStyle, static_cast<UINT>(dpi));
  else
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void registerClasses(HINSTANCE instance) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = DefWindowProcW;  // replaced per window (see the constructor)
  form.hInstance = instance;
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kWindowClass;
  form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  form.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  RegisterClassExW(&form);
  WNDCLASSEXW panel = form;
  panel.lpszClassName = kPanelClass;
  panel.hIcon = panel.hIconSm = nullptr;
  RegisterClassExW(&panel);
}

}  // namespace

void Win32MessageBoxes::ShowWarning(const std::u16string& text) {
  MessageBoxW(FOwner, wide(text), wide(texts::kApplicationTitle), MB_OK | MB_ICONWARNING);
}

void Win32MessageBoxes::ShowException(const std::u16string& message) {
  MessageBoxW(FOwner, wide(message), wide(texts::kApplicationTitle), MB_OK | MB_ICONERROR);
}

FormMainWindow::FormMainWindow(HINSTANCE instance, FormMainEnvironment environment,
                               MessageBoxes& boxes)
    : FInstance(instance), FBoxes(boxes), FTexts(environment.Texts) {
  static const bool registered = (registerClasses(instance), true);
  (void)registered;
  // A window of its own (no owner): it gets its own task-bar button.
  FWindow = CreateWindowExW(kFormExStyle, kWindowClass, wide(texts::kApplicationTitle), kFormStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, instance, nullptr);
  if (FWindow == nullptr)
    throw common::Exception(
        common::TextFromUtf8(platform::SystemErrorMessage(static_cast<int>(GetLastError()))));
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));
  FDpi = dpiOfWindow(FWindow);
  createControls();
  FormView& view = *this;
  MessageQueue& queue = *this;
  FForm = std::make_unique<TFormMain>(view, queue, boxes, std::move(environment));
}

FormMainWindow::~FormMainWindow() {
  // A run still active ends first; its finish step reaches the controls while they exist.
  FForm.reset();
  if (IsWindow(FWindow)) DestroyWindow(FWindow);
  if (FFont) DeleteObject(FFont);
}

int FormMainWindow::scaled(int designPixels) const { return MulDiv(designPixels, FDpi, 96); }

void FormMainWindow::makeFont() {
  if (FFont) DeleteObject(FFont);
  // Tahoma at 8 points; Windows links a Japanese face in for the characters Tahoma lacks.
  FFont = CreateFontW(-MulDiv(8, FDpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

void FormMainWindow::createControls() {
  makeFont();
  const auto child = [&](HWND parent, const wchar_t* kind, const std::u16string& text,
                         DWORD style, int id = 0) {
    HWND control =
        CreateWindowExW(0, kind, wide(text), WS_CHILD | style, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), FInstance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    return control;
  };
  // Creation order is the tab order: PanelStatus (status text, bar, button), Panel1 (texts,
  // check box), MemoErrors. The panels and the bar carry their names (which assistive technology
  // reads) as window text, which they do not paint.
  PanelStatus = child(FWindow, kPanelClass, caption(texts::kAccessibleStatusPanel), WS_CLIPCHILDREN);
  SetWindowLongPtrW(PanelStatus, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
  SetWindowLongPtrW(PanelStatus, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&panelProc));
  StaticTextStatus = child(PanelStatus, L"STATIC", caption(texts::kStatusInitial), WS_VISIBLE | SS_LEFT);
  ProgressBar1 = child(PanelStatus, PROGRESS_CLASSW, caption(texts::kAccessibleProgress), WS_VISIBLE);
  SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
  SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
  BtnCancel = child(PanelStatus, L"BUTTON", caption(texts::kCancel), WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                    kBtnCancelId);
  // The platform's cancel picture (its stop sign) beside the caption.
  if (HICON picture = static_cast<HICON>(
          LoadImageW(nullptr, IDI_HAND, IMAGE_ICON, scaled(16), scaled(16), LR_SHARED))) {
    SendMessageW(BtnCancel, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
  }

  Panel1 =
      child(FWindow, kPanelClass, caption(texts::kAccessibleInstructions), WS_VISIBLE | WS_CLIPCHILDREN);
  SetWindowLongPtrW(Panel1, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
  SetWindowLongPtrW(Panel1, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&panelProc));
  StaticText1 = child(Panel1, L"STATIC", caption(texts::kInstructionDrop), WS_VISIBLE | SS_LEFT);
  StaticText2 = child(Panel1, L"STATIC", caption(texts::kInstructionWhat), WS_VISIBLE | SS_LEFT);
  StaticText3 = child(Panel1, L"STATIC", caption(texts::kInstructionArguments), WS_VISIBLE | SS_LEFT);
  CheckBoxIgnoreError =
      child(Panel1, L"BUTTON", caption(texts::kIgnoreErrors), WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);

  FToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FWindow,
                             nullptr, FInstance, nullptr);
  TOOLINFOW tip{};
  tip.cbSize = sizeof tip;
  tip.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tip.hwnd = FWindow;
  tip.uId = reinterpret_cast<UINT_PTR>(CheckBoxIgnoreError);
  FTipText = caption(texts::kIgnoreErrorsTip);
  tip.lpszText = const_cast<wchar_t*>(wide(FTipText));
  SendMessageW(FToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tip));
  SendMessageW(FToolTip, TTM_SETMAXTIPWIDTH, 0, scaled(400));

  MemoErrors =
      child(FWindow, L"EDIT", std::u16string(),
            WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL);
  SetWindowLongPtrW(MemoErrors, GWL_EXSTYLE, WS_EX_CLIENTEDGE);

  // The client area at its design size, or larger where the texts need it in this font; the
  // window centred on the work area.
  const SIZE least = minimumClientSize();
  const SIZE frame = frameSize({std::max<LONG>(scaled(kClientWidth), least.cx),
                                std::max<LONG>(scaled(kClientHeight), least.cy)},
                               FDpi);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = frame.cx, height = frame.cy;
  SetWindowPos(FWindow, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  layOut();
}

// The text's width in the window's font, so that a static text or the check box is never cut.
SIZE FormMainWindow::minimumClientSize() const {
  HDC dc = GetDC(FWindow);
  HGDIOBJ old = SelectObject(dc, FFont);
  int right = 0;
  const std::pair<std::u16string, Place> placed[] = {
      {caption(texts::kInstructionDrop), kStaticText1},
      {caption(texts::kInstructionWhat), kStaticText2},
      {caption(texts::kInstructionArguments), kStaticText3},
      {caption(texts::kIgnoreErrors), kCheckBoxIgnoreError},
  };
  for (const auto& [text, place] : placed) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide(text), static_cast<int>(text.size()), &extent);
    // The check box's box and gap come before its caption.
    const int box = place.Top == kCheckBoxIgnoreError.Top ? scaled(20) : 0;
    const int textWidth = static_cast<int>(extent.cx) + box;
    right = std::max(right, scaled(place.Left) + std::max(scaled(place.Width), textWidth));
  }
  SelectObject(dc, old);
  ReleaseDC(FWindow, dc);
  return {std::max(right + scaled(kStaticText1.Left), scaled(2 * kCancelWidth)),
          scaled(kPanel1Height + kPanelStatusHeight + kMemoErrorsHeight)};
}

void FormMainWindow::layOut() {
  RECT client{};
  GetClientRect(FWindow, &client);
  const int width = client.right, height = client.bottom;
  const SIZE needed = minimumClientSize();
  const int textWidth = needed.cx - 2 * scaled(kStaticText1.Left);
  // Panel1 at the top, PanelStatus at the bottom (when shown), MemoErrors between.
  MoveWindow(Panel1, 0, 0, width, scaled(kPanel1Height), TRUE);
  const int statusHeight = IsWindowVisible(PanelStatus) ? scaled(kPanelStatusHeight) : 0;
  MoveWindow(PanelStatus, 0, height - scaled(kPanelStatusHeight), width, scaled(kPanelStatusHeight),
             TRUE);
  MoveWindow(MemoErrors, 0, scaled(kPanel1Height), width,
             std::max(0, height - scaled(kPanel1Height) - statusHeight), TRUE);
  // Inside PanelStatus: the text along the bottom, the button on the right, the bar between.
  const int barHeight = scaled(kPanelStatusHeight - kStatusTextHeight);
  MoveWindow(StaticTextStatus, 0, barHeight, width, scaled(kStatusTextHeight), TRUE);
  MoveWindow(BtnCancel, width - scaled(kCancelWidth), 0, scaled(kCancelWidth),
             scaled(kCancelHeight), TRUE);
  MoveWindow(ProgressBar1, 0, 0, std::max(0, width - scaled(kCancelWidth)), barHeight, TRUE);
  const auto place = [&](HWND control, Place at) {
    MoveWindow(control, scaled(at.Left), scaled(at.Top), std::max(scaled(at.Width), textWidth),
               scaled(at.Height), TRUE);
  };
  place(StaticText1, kStaticText1);
  place(StaticText2, kStaticText2);
  place(StaticText3, kStaticText3);
  place(CheckBoxIgnoreError, kCheckBoxIgnoreError);
}

void FormMainWindow::Show(int showCommand) {
  ShowWindow(FWindow, showCommand);
  UpdateWindow(FWindow);
  // Posted after the window has painted: the first message the loop finds.
  PostMessageW(FWindow, kFirstIdle, 0, 0);
}

void FormMainWindow::dispatch(MSG& message) {
  if (IsDialogMessageW(FWindow, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int FormMainWindow::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  return static_cast<int>(message.wParam);
}

LRESULT CALLBACK FormMainWindow::windowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* self = reinterpret_cast<FormMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->FForm == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  // What a handler lets escape is shown in the standard exception box, and the loop goes on.
  try {
    return self->handle(message, wParam, lParam);
  } catch (...) {
    ShowCurrentException(self->FBoxes, self->FTexts);
    return 0;
  }
}

// A panel passes what its controls report on to the window.
LRESULT CALLBACK FormMainWindow::panelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(panel), message, wParam, lParam);
    default:
      return DefWindowProcW(panel, message, wParam, lParam);
  }
}

LRESULT FormMainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kFirstIdle:
      FForm->FirstIdle();
      return 0;
    case kRunPostedCalls:
      runPostedCalls();
      return 0;
    case WM_DROPFILES: {
      DroppedHandle drop(reinterpret_cast<HDROP>(wParam));
      FForm->HandleDropFiles(drop);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kBtnCancelId && HIWORD(wParam) == BN_CLICKED) {
        FForm->BtnCancelClick();
      } else if (LOWORD(wParam) == IDCANCEL) {
        FForm->CancelKeyPressed();  // Esc, through IsDialogMessageW
      }
      return 0;
    case WM_SIZE:
      layOut();
      return 0;
    case WM_GETMINMAXINFO: {
      const SIZE frame = frameSize(minimumClientSize(), FDpi);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {frame.cx, frame.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      FDpi = HIWORD(wParam);
      makeFont();
      for (HWND control : {StaticTextStatus, ProgressBar1, BtnCancel, StaticText1, StaticText2,
                           StaticText3, CheckBoxIgnoreError, MemoErrors})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(FWindow, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      if (FForm->FormCloseQuery()) DestroyWindow(FWindow);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(FWindow, message, wParam, lParam);
  }
}

void FormMainWindow::SetStatusText(const std::u16string& text) {
  SetWindowTextW(StaticTextStatus, wide(text));
  UpdateWindow(StaticTextStatus);
}

void FormMainWindow::SetProgressMax(int count) {
  SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, count);
  UpdateWindow(ProgressBar1);
}

void FormMainWindow::SetProgressPosition(int count) {
  SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(count), 0);
  UpdateWindow(ProgressBar1);
}

void FormMainWindow::ShowStatusPanel(bool shown) {
  ShowWindow(PanelStatus, shown ? SW_SHOW : SW_HIDE);
  layOut();
}

void FormMainWindow::SetErrorLines(const std::vector<std::u16string>& lines) {
  // The edit control breaks lines at CR LF only; a detail's own line feeds become CR LF too.
  std::u16string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u"\r\n";
    for (const char16_t c : lines[i]) {
      if (c == u'\n' && (text.empty() || text.back() != u'\r')) text += u'\r';
      text += c;
    }
  }
  SetWindowTextW(MemoErrors, wide(text));
}

void FormMainWindow::ShowErrors(bool shown) { ShowWindow(MemoErrors, shown ? SW_SHOW : SW_HIDE); }

bool FormMainWindow::IgnoreErrorsChecked() const {
  return SendMessageW(CheckBoxIgnoreError, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void FormMainWindow::SetIgnoreErrorsChecked(bool checked) {
  SendMessageW(CheckBoxIgnoreError, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void FormMainWindow::AcceptDrops(bool accept) { DragAcceptFiles(FWindow, accept ? TRUE : FALSE); }

void FormMainWindow::ProcessPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the message loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    dispatch(message);
  }
}

void FormMainWindow::PostQuit() { PostQuitMessage(0); }

void FormMainWindow::PostClose() { PostMessageW(FWindow, WM_CLOSE, 0, 0); }

void FormMainWindow::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> hold(FPostedLock);
    FPosted.push_back(std::move(call));
  }
  PostMessageW(FWindow, kRunPostedCalls, 0, 0);
}

void FormMainWindow::runPostedCalls() {
  // One call per message, in the order posted; a call may run a modal loop (a box) that
  // dispatches the next message meanwhile.
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> hold(FPostedLock);
    if (FPosted.empty()) return;
    call = std::move(FPosted.front());
    FPosted.pop_front();
  }
  call();
}

}  // namespace quillmark::app
