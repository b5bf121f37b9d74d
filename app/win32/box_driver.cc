// quillmark_box_driver.exe COUNT: answers the window program's boxes as a user would, from
// another process. Waits (up to 30 s each) for COUNT boxes titled "Quillmark" (class #32770),
// prints each box's text as UTF-8 followed by a line "--", and presses its OK button. Exits 0
// when all were answered.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window_texts.h"
#include "common/text_convert.h"

namespace {

struct Found {
  std::u16string Text;
  HWND Button = nullptr;
};

BOOL CALLBACK visit(HWND child, LPARAM context) {
  auto& found = *reinterpret_cast<Found*>(context);
  wchar_t kind[32] = {};
  GetClassNameW(child, kind, 32);
  const int length = GetWindowTextLengthW(child);
  std::u16string text(static_cast<size_t>(length), u'\0');
  GetWindowTextW(child, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  if (lstrcmpiW(kind, L"Button") == 0) {
    found.Button = child;
  } else if (lstrcmpiW(kind, L"Static") == 0 && !text.empty()) {
    found.Text = text;  // the box's text (the icon's static has none)
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1;
  const auto* title = reinterpret_cast<const wchar_t*>(quillmark::app::texts::kApplicationTitle);
  for (int answered = 0; answered < count; ++answered) {
    HWND box = nullptr;
    // Found once shown: a box found while it is still being made may lose the click.
    for (int tries = 0; tries < 600 && box == nullptr; ++tries) {
      box = FindWindowW(L"#32770", title);
      if (box != nullptr && !IsWindowVisible(box)) box = nullptr;
      if (box == nullptr) Sleep(50);
    }
    if (box == nullptr) {
      std::fprintf(stderr, "quillmark_box_driver: no box after %d answered\n", answered);
      return 1;
    }
    Found found;
    EnumChildWindows(box, visit, reinterpret_cast<LPARAM>(&found));
    std::printf("%s\n--\n", quillmark::common::TextToUtf8(found.Text).c_str());
    std::fflush(stdout);
    if (found.Button == nullptr) return 1;
    // Pressed again every second until the box is gone (at most 30 s), so that a click the box
    // was not ready for does not leave it open; gone before the next is looked for.
    for (int tries = 0; tries < 1500 && IsWindow(box); ++tries) {
      if (tries % 50 == 0) SendMessageW(found.Button, BM_CLICK, 0, 0);
      Sleep(20);
    }
    if (IsWindow(box)) {
      std::fprintf(stderr, "quillmark_box_driver: the box stays open after its button\n");
      return 1;
    }
  }
  return 0;
}
