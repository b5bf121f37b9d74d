// quillmark: the window program. Stamps saved e-mail files dropped on its window, or named on
// its command line, with the time each message was sent.
#include "app/application.h"
#include "app/command_line.h"
#include "app/form_main.h"
#include "app/message_boxes.h"

int main(int argc, char** argv) {
  using namespace quillmark::app;
  // The application takes its own options (-platform, -style, ...) out of argv; what is left
  // belongs to the program.
  QuillmarkApplication application(argc, argv);
  try {
    FormMainEnvironment environment;
    environment.Arguments = ArgumentsFromArgv(argc, argv);
    // A window without an owner: it gets its own task-bar entry.
    TFormMain FormMain(std::move(environment));
    FormMain.show();
    QuillmarkApplication::exec();
  } catch (...) {
    QuillmarkApplication::ShowCurrentException(StandardMessageBoxes());
  }
  return 0;
}
