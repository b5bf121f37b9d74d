// quillmark_drop_test.exe PATH...: the window program with a test hook inside its own process.
// Once the window has had its first idle moment, the hook drops the given paths on it as the
// shell does (an HDROP in a WM_DROPFILES message; an HDROP posted from another process would
// crash the receiver, on Windows as under Wine), with errors ignored, and closes the window when
// the run has ended. Prints the names the run was given, one per line (UTF-8), and exits 0 when
// they are the dropped ones.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/win32/form_main_window.h"
#include "batch/run_batch.h"
#include "common/text_convert.h"

namespace {

using namespace quillmark;

// A drop as the shell makes it: DROPFILES, then the UTF-16 names, each ended by U+0000, and one
// more U+0000. DragFinish, called by the window, frees it.
HDROP makeDrop(const app::ProgramArguments& names) {
  std::u16string list;
  for (const std::u16string& name : names) list += name + u'\0';
  list += u'\0';
  const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(char16_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  std::copy(list.begin(), list.end(), reinterpret_cast<char16_t*>(files + 1));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

app::FormMainWindow* gWindow = nullptr;
app::ProgramArguments gNames;
std::vector<std::u16string> gTaken;
int gStage = 0;

void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
  app::TFormMain& form = gWindow->Form();
  if (gStage == 0 && form.FirstIdleDone()) {
    gStage = 1;
    SendMessageW(gWindow->CheckBoxIgnoreError, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(gWindow->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(gNames)), 0);
  } else if (gStage == 1 && !form.ThreadDrop.Active()) {
    gStage = 2;
    PostMessageW(gWindow->Handle(), WM_CLOSE, 0, 0);
  }
}

// What the run was handed, then the real run.
void recordingRun(std::deque<std::u16string>& targets, const batch::RunSettings& settings,
                  batch::RunFrontEnd& frontEnd, const platform::Services& services) {
  gTaken.assign(targets.begin(), targets.end());
  batch::RunBatch(targets, settings, frontEnd, services);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  gNames = app::SplitCommandLine(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  app::Win32MessageBoxes boxes;
  app::FormMainWindow window(
      instance, {{}, platform::SystemServices(), recordingRun, common::SourceLanguage()}, boxes);
  boxes.SetOwner(window.Handle());
  gWindow = &window;
  window.Show(SW_SHOW);
  SetTimer(nullptr, 0, 50, onTimer);
  window.Run();
  for (const std::u16string& name : gTaken) std::printf("%s\n", common::TextToUtf8(name).c_str());
  return gStage == 2 && gTaken == std::vector<std::u16string>(gNames.begin(), gNames.end()) ? 0 : 1;
}
