// The application object of the window program: title "Quillmark", and the standard exception
// box for an exception that an event handler lets escape (the event loop then goes on), as for
// one that reaches the program entry.
#pragma once

#include <QApplication>

namespace quillmark::app {

class MessageBoxes;

class QuillmarkApplication : public QApplication {
 public:
  QuillmarkApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Where the exception box of notify comes from (the standard boxes unless set).
  void SetMessageBoxes(MessageBoxes& boxes) { FBoxes = &boxes; }

  // Shows what was thrown in the standard exception box: an exception's message, or an empty
  // message for any other thrown value. Call inside a catch block.
  static void ShowCurrentException(MessageBoxes& boxes);

 private:
  MessageBoxes* FBoxes;
};

}  // namespace quillmark::app
