// The modal boxes the program shows: the warning box with a single OK button, and the standard
// exception box (also used for an unexpected error that ends a run). Everything that shows a box
// goes through this interface, so that tests can put in boxes that record and return.
#pragma once

#include <QString>

class QWidget;

namespace quillmark::app {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Modal; returns when the user has closed the box. The answer is not used.
  virtual void ShowWarning(QWidget* parent, const QString& text) = 0;
  // An exception's message; empty for a thrown value that was no exception.
  virtual void ShowException(QWidget* parent, const QString& message) = 0;
};

// The real boxes: QMessageBox with the application's title and plain text (a file name with
// "<" in it stays text).
MessageBoxes& StandardMessageBoxes();

// Box texts end their lines with CR LF; the box shows line feeds.
QString BoxText(const QString& text);

}  // namespace quillmark::app
