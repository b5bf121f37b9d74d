// A layout that docks widgets to the sides of their parent, the way the window's design places
// its panels: top and bottom bands keep their height, left and right bands their width, and a
// client widget takes what is left. Bands are placed in the order top, bottom, left, right,
// client; within one kind, in the order they were added. Hidden widgets take no room.
// Widgets with fixed places are simply not added to the layout.
#pragma once

#include <QLayout>
#include <QList>

namespace quillmark::app {

enum class Dock { Top, Bottom, Left, Right, Client };

class DockLayout : public QLayout {
 public:
  explicit DockLayout(QWidget* parent);
  ~DockLayout() override;

  // extent: the band's height (Top, Bottom) or width (Left, Right); unused for Client.
  void addWidget(QWidget* widget, Dock dock, int extent = 0);

  void addItem(QLayoutItem* item) override;  // as a client item
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct Entry {
    QLayoutItem* Item;
    Dock Where;
    int Extent;
  };
  QList<Entry> FEntries;
};

}  // namespace quillmark::app
