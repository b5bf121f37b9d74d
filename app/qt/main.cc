// quillmark: the window program. Stamps saved e-mail files dropped on its window, or named on
// its command line, with the time each message was sent.
#include <cstdio>

#include "app/command_line.h"
#include "app/qt/application.h"
#include "app/qt/form_main_widget.h"
#include "app/qt/standard_message_boxes.h"
#include "batch/run_batch.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/state_folder.h"
#include "common/message_catalog.h"
#include "common/text_convert.h"

int main(int argc, char** argv) {
  using namespace quillmark;
  // Answered before the window toolkit starts, so that it needs no display.
  const auto namesEntry = [](std::u16string_view path) {
    return platform::SystemFileSystem().Status(common::TextToUtf8(path), false).Kind !=
           platform::FileKind::Missing;
  };
  if (app::AsksForVersion(app::ArgumentsFromArgv(argc, argv), namesEntry)) {
    std::fputs(app::VersionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const common::MessageCatalog texts = common::UserCatalog();
  app::StandardMessageBoxes boxes;
  app::QuillmarkApplication application(argc, argv, boxes, texts);
  try {
    // Each run keeps an undo journal, as the console program's runs do; the window does not
    // show it, and a journal that cannot be written ends the run in the exception box.
    app::FormMainWidget FormMain({application.Arguments(), platform::SystemServices(),
                                  batch::JournaledRunBatch({platform::StateFolder(), "quillmark",
                                                            &platform::SystemClock()}),
                                  texts},
                                 boxes);
    boxes.SetParent(&FormMain);
    FormMain.show();
    app::QuillmarkApplication::exec();
    boxes.SetParent(nullptr);
  } catch (...) {
    boxes.SetParent(nullptr);  // the window is gone
    app::ShowCurrentException(boxes, texts);
  }
  return 0;
}
