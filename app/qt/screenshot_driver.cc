// quillmark_screenshot_driver: opens the main window and drops a folder on it, then holds the
// window in the state a screenshot wants (scripts/screenshots.sh). Not installed.
//
//   quillmark_screenshot_driver running FOLDER   the run stops halfway through stamping
//   quillmark_screenshot_driver report FOLDER    the run ends (errors ignored) with its report
//
// Prints "ready" on standard output once the window shows that state, and stays until killed.
#include <QCheckBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/qt/application.h"
#include "app/qt/dropped_names.h"
#include "app/qt/form_main_widget.h"
#include "app/qt/standard_message_boxes.h"

using namespace quillmark;

namespace {

// Passes everything on to the window's front end, and holds the worker once the progress bar
// stands halfway through the stamping phase.
class HoldingFrontEnd final : public batch::RunFrontEnd {
 public:
  explicit HoldingFrontEnd(batch::RunFrontEnd& window) : FWindow(window) {}
  // The run's second status text starts the stamping, in whatever language it comes.
  void SetStatusText(const std::u16string& text) override {
    FStamping = ++FStatusTexts == 2;
    FWindow.SetStatusText(text);
  }
  void SetProgressMax(int count) override {
    FMax = count;
    FWindow.SetProgressMax(count);
  }
  void SetProgressPosition(int count) override {
    FWindow.SetProgressPosition(count);
    if (FStamping && count == FMax / 2 + 1) {
      std::puts("ready");
      std::fflush(stdout);
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
  }
  void ShowWarning(const std::u16string& text) override { FWindow.ShowWarning(text); }
  void ShowReport(const std::vector<std::u16string>& lines) override { FWindow.ShowReport(lines); }
  bool CancellationRequested() override { return FWindow.CancellationRequested(); }

 private:
  batch::RunFrontEnd& FWindow;
  bool FStamping = false;
  int FStatusTexts = 0;
  int FMax = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // The window speaks the user's language, as the program does.
  const common::MessageCatalog texts = common::UserCatalog();
  app::StandardMessageBoxes boxes;
  app::QuillmarkApplication application(argc, argv, boxes, texts);
  if (argc != 3 || (std::strcmp(argv[1], "running") != 0 && std::strcmp(argv[1], "report") != 0)) {
    std::fputs("usage: quillmark_screenshot_driver running|report FOLDER\n", stderr);
    return 2;
  }
  const bool running = std::strcmp(argv[1], "running") == 0;

  app::FormMainEnvironment environment{{}, platform::SystemServices(), batch::RunBatch, texts};
  if (running) {
    environment.Run = [](std::deque<std::u16string>& targets, const batch::RunSettings& settings,
                         batch::RunFrontEnd& frontEnd, const platform::Services& services) {
      HoldingFrontEnd holding(frontEnd);
      batch::RunBatch(targets, settings, holding, services);
    };
  }
  app::FormMainWidget form(std::move(environment), boxes);
  boxes.SetParent(&form);
  // The report reads better in a window the user has made larger.
  if (!running) form.resize(480, 300);
  form.show();

  QMimeData drop;
  drop.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]))});
  QTimer poll;
  int stage = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (stage == 0 && form.Form().FirstIdleDone()) {
      stage = 1;
      if (!running) form.CheckBoxIgnoreError->setChecked(true);
      app::DroppedNames names(drop);
      form.Form().HandleDropFiles(names);
    } else if (stage == 1 && !running && !form.Form().ThreadDrop.Active()) {
      stage = 2;
      form.repaint();
      std::puts("ready");
      std::fflush(stdout);
    }
  });
  poll.start(50);
  return app::QuillmarkApplication::exec();
}
