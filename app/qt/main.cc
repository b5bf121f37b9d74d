// quillmark: the window program. Stamps saved e-mail files dropped on its window, or named on
// its command line, with the time each message was sent.
#include "app/qt/application.h"
#include "app/qt/form_main_widget.h"
#include "app/qt/standard_message_boxes.h"
#include "batch/run_batch.h"

int main(int argc, char** argv) {
  using namespace quillmark;
  app::StandardMessageBoxes boxes;
  app::QuillmarkApplication application(argc, argv, boxes);
  try {
    app::FormMainWidget FormMain(
        {application.Arguments(), platform::SystemServices(), batch::RunBatch}, boxes);
    boxes.SetParent(&FormMain);
    FormMain.show();
    app::QuillmarkApplication::exec();
    boxes.SetParent(nullptr);
  } catch (...) {
    boxes.SetParent(nullptr);  // the window is gone
    app::ShowCurrentException(boxes);
  }
  return 0;
}
