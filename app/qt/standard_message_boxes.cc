/*
 * Shows warnings and exceptions as boxes that block the caller until closed. The two kinds differ
 * only in their icon and share one helper.
 */
#include "app/qt/standard_message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "common/text.h"

namespace quillmark::app {
namespace {

void showBox(QMessageBox::Icon icon, QWidget* parent, const std::u16string& text) {
  QMessageBox box(icon, QGuiApplication::applicationDisplayName(), BoxText(text), QMessageBox::Ok,
                  parent);
  box.setTextFormat(Qt::PlainText);
  // Runs a nested event loop, so queued events are still handled while the box is open.
  box.exec();
}

}  // namespace

void StandardMessageBoxes::ShowWarning(const std::u16string& text) {
  showBox(QMessageBox::Warning, FParent, text);
}

void StandardMessageBoxes::ShowException(const std::u16string& message) {
  showBox(QMessageBox::Critical, FParent, message);
}

QString BoxText(const std::u16string& text) {
  return QString::fromStdU16String(common::CrLfToLf(text));
}

}  // namespace quillmark::app
