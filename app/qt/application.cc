#include "app/qt/application.h"

#include <QIcon>

#include "app/message_boxes.h"
#include "app/window_texts.h"

namespace quillmark::app {
namespace {

char kProgramName[] = "quillmark";

}  // namespace

detail::ProgramNameOnly::ProgramNameOnly(char* programName)
    : Argv{programName != nullptr ? programName : kProgramName, nullptr} {}

QuillmarkApplication::QuillmarkApplication(int argc, char** argv, MessageBoxes& boxes,
                                           const common::MessageCatalog& texts)
    : ProgramNameOnly(argc > 0 ? argv[0] : nullptr),
      QApplication(Argc, Argv),
      FArguments(ArgumentsFromArgv(argc, argv)),
      FBoxes(&boxes),
      FTexts(texts) {
  setApplicationName(QStringLiteral("quillmark"));
  setApplicationDisplayName(QString::fromUtf16(texts::kApplicationTitle));
  setApplicationVersion(QStringLiteral(QUILLMARK_VERSION));
  // Ties the window to org.quillmark.quillmark.desktop (its name in the task bar); the window
  // carries its own icon also where no desktop file is installed, and so do the boxes.
  setDesktopFileName(QStringLiteral("org.quillmark.quillmark"));
  setWindowIcon(QIcon(QStringLiteral(":/quillmark/quillmark.png")));
}

bool QuillmarkApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException(*FBoxes, FTexts);
    return false;
  }
}

}  // namespace quillmark::app
