#include "app/application.h"

#include <exception>

#include "app/message_boxes.h"
#include "common/exceptions.h"

namespace quillmark::app {

QuillmarkApplication::QuillmarkApplication(int& argc, char** argv)
    : QApplication(argc, argv), FBoxes(&StandardMessageBoxes()) {
  setApplicationName(QStringLiteral("quillmark"));
  setApplicationDisplayName(QStringLiteral("Quillmark"));
  setApplicationVersion(QStringLiteral(QUILLMARK_VERSION));
  // Ties the window to org.quillmark.quillmark.desktop (its icon and name in the task bar).
  setDesktopFileName(QStringLiteral("org.quillmark.quillmark"));
}

bool QuillmarkApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException(*FBoxes);
    return false;
  }
}

void QuillmarkApplication::ShowCurrentException(MessageBoxes& boxes) {
  QString message;
  try {
    throw;
  } catch (const common::Exception& e) {
    message = QString::fromStdU16String(e.Message());
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    // Not an exception: shown as one with an empty message.
  }
  boxes.ShowException(nullptr, message);
}

}  // namespace quillmark::app
