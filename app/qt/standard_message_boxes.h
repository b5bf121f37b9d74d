// The real boxes of the Qt window: QMessageBox with the application's title and plain text (a
// file name with "<" in it stays text), modal to the window they belong to.
#pragma once

#include <QString>
#include <string>

#include "app/message_boxes.h"

class QWidget;

namespace quillmark::app {

class StandardMessageBoxes final : public MessageBoxes {
 public:
  // The window the boxes belong to; none until SetParent.
  void SetParent(QWidget* parent) { FParent = parent; }
  void ShowWarning(const std::u16string& text) override;
  void ShowException(const std::u16string& message) override;

 private:
  QWidget* FParent = nullptr;
};

// Box texts end their lines with CR LF; the box shows line feeds.
QString BoxText(const std::u16string& text);

}  // namespace quillmark::app
