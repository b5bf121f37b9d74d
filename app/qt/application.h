// The application object of the window program: title "Quillmark", the window icon, and the
// standard exception box for an exception that an event handler lets escape (the event loop then
// goes on), as for one that reaches the program entry.
//
// Every argument on the command line is the program's: Qt is given the program name only, so
// that it takes none of them as its own option (-style, -reverse, -platform, ...). The platform
// plugin is still chosen through the environment (QT_QPA_PLATFORM).
#pragma once

#include <QApplication>

#include "app/command_line.h"
#include "common/message_catalog.h"

namespace quillmark::app {

class MessageBoxes;

namespace detail {
// The argument count and vector Qt is given; they must outlive the application object, which is
// built right after them.
struct ProgramNameOnly {
  explicit ProgramNameOnly(char* programName);
  int Argc = 1;
  char* Argv[2];
};
}  // namespace detail

class QuillmarkApplication : private detail::ProgramNameOnly, public QApplication {
 public:
  // argv as main received it; nothing in it is changed or taken away. The exception box speaks
  // the language of texts, which must outlive the application.
  QuillmarkApplication(int argc, char** argv, MessageBoxes& boxes,
                       const common::MessageCatalog& texts);

  // The arguments after the program path, every one of them.
  const ProgramArguments& Arguments() const { return FArguments; }

  bool notify(QObject* receiver, QEvent* event) override;

  // Where the exception box of notify comes from.
  void SetMessageBoxes(MessageBoxes& boxes) { FBoxes = &boxes; }

 private:
  ProgramArguments FArguments;
  MessageBoxes* FBoxes;
  const common::MessageCatalog& FTexts;
};

}  // namespace quillmark::app
