// quillmark.exe: the window program for Windows. Stamps saved e-mail files dropped on its
// window, or named on its command line, with the time each message was sent.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "app/command_line.h"
#include "app/win32/form_main_window.h"
#include "batch/run_batch.h"
#include "platform/clock.h"
#include "platform/state_folder.h"
#include "common/message_catalog.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  using namespace quillmark;
  // Common controls version 6 (visual styles) come with the manifest; the progress bar and the
  // tool tip need their classes registered.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // The window speaks the user's UI language.
  const common::MessageCatalog texts = common::UserCatalog();
  app::Win32MessageBoxes boxes;
  try {
    // The process command line, split by the platform's rule; argument 0 is never looked at.
    const auto* commandLine = reinterpret_cast<const char16_t*>(GetCommandLineW());
    // Each run keeps an undo journal under %LOCALAPPDATA%\Quillmark, unseen in the window; a
    // journal that cannot be written ends the run in the exception box before any change.
    app::FormMainWindow FormMain(
        instance,
        {app::SplitCommandLine(commandLine), platform::SystemServices(),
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
