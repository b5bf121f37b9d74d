// quillmark.exe: the window program for Windows. Stamps saved e-mail files dropped on its
// window, or named on its command line, with the time each message was sent.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/win32/form_main_window.h"
#include "batch/run_batch.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/state_folder.h"
#include "common/message_catalog.h"
#include "common/text_convert.h"

namespace {

// A window program has no console of its own: the version goes to the standard output it was
// handed (a pipe or a file), else to the console of the shell that started it, else into a box.
void ShowVersion() {
  const std::string text = quillmark::app::VersionText();
  const auto writeTo = [&](HANDLE handle) {
    DWORD written = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
  };
  if (writeTo(GetStdHandle(STD_OUTPUT_HANDLE))) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    const bool shown = writeTo(console);
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    if (shown) return;
  }
  const std::wstring line(text.begin(), text.end() - 1);  // ASCII, without its line end
  MessageBoxW(nullptr, line.c_str(), L"Quillmark", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  using namespace quillmark;
  // The process command line, split by the platform's rule; argument 0 is never looked at.
  const auto* commandLine = reinterpret_cast<const char16_t*>(GetCommandLineW());
  app::ProgramArguments arguments = app::SplitCommandLine(commandLine);
  const auto namesEntry = [](std::u16string_view path) {
    return platform::SystemFileSystem().Status(common::TextToUtf8(path), false).Kind !=
           platform::FileKind::Missing;
  };
  if (app::AsksForVersion(arguments, namesEntry)) {
    ShowVersion();
    return 0;
  }
  // Common controls version 6 (visual styles) come with the manifest; the progress bar and the
  // tool tip need their classes registered.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // The window speaks the user's UI language.
  const common::MessageCatalog texts = common::UserCatalog();
  app::Win32MessageBoxes boxes;
  try {
    // Each run keeps an undo journal under %LOCALAPPDATA%\Quillmark, unseen in the window; a
    // journal that cannot be written ends the run in the exception box before any change.
    app::FormMainWindow FormMain(
        instance,
        {std::move(arguments), platform::SystemServices(),
         batch::JournaledRunBatch({platform::StateFolder(), "quillmark", &platform::SystemClock()}),
         texts},
        boxes);
    boxes.SetOwner(FormMain.Handle());
    FormMain.Show(showCommand);
    FormMain.Run();
    boxes.SetOwner(nullptr);
  } catch (...) {
    boxes.SetOwner(nullptr);  // the window is gone
    app::ShowCurrentException(boxes, texts);
  }
  return 0;
}
