#include "app/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace quillmark::app {
namespace {

void showBox(QMessageBox::Icon icon, QWidget* parent, const QString& text) {
  QMessageBox box(icon, QGuiApplication::applicationDisplayName(), BoxText(text), QMessageBox::Ok,
                  parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

class Standard final : public MessageBoxes {
 public:
  void ShowWarning(QWidget* parent, const QString& text) override {
    showBox(QMessageBox::Warning, parent, text);
  }
  void ShowException(QWidget* parent, const QString& message) override {
    showBox(QMessageBox::Critical, parent, message);
  }
};

}  // namespace

MessageBoxes& StandardMessageBoxes() {
  static Standard boxes;
  return boxes;
}

QString BoxText(const QString& text) {
  QString shown = text;
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return shown;
}

}  // namespace quillmark::app
