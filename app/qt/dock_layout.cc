/*
 * Keeps a flat list of entries and, on each setGeometry, cuts bands off a shrinking remainder, so
 * a band's place depends on the visible ones placed before it. The layout owns the items in the
 * list, not the widgets they wrap. Size queries report fixed extents only and never hold the
 * window at a minimum.
 */
#include "app/qt/dock_layout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

namespace quillmark::app {

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  // The window may be made as small as the user likes; bands are then cut, not squeezed.
  setSizeConstraint(QLayout::SetNoConstraint);
}

DockLayout::~DockLayout() {
  // Deleting an item leaves its widget alive; that belongs to its parent widget.
  for (const Entry& entry : FEntries) delete entry.Item;
}

void DockLayout::addWidget(QWidget* widget, Dock dock, int extent) {
  addChildWidget(widget);
  FEntries.append({new QWidgetItem(widget), dock, extent});
  invalidate();
}

void DockLayout::addItem(QLayoutItem* item) { FEntries.append({item, Dock::Client, 0}); }

int DockLayout::count() const { return static_cast<int>(FEntries.size()); }

QLayoutItem* DockLayout::itemAt(int index) const {
  return index >= 0 && index < FEntries.size() ? FEntries[index].Item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
  if (index < 0 || index >= FEntries.size()) return nullptr;
  // Ownership passes to the caller: once off the list, the destructor no longer deletes the item.
  return FEntries.takeAt(index).Item;
}

QSize DockLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const Entry& entry : FEntries) {
    if (entry.Item->isEmpty()) continue;
    // Client entries add nothing: a top band of 20 and a bottom band of 30 give height 50, width
    // 0.
    if (entry.Where == Dock::Top || entry.Where == Dock::Bottom) height += entry.Extent;
    if (entry.Where == Dock::Left || entry.Where == Dock::Right) width += entry.Extent;
  }
  return {width, height};
}

QSize DockLayout::minimumSize() const { return {0, 0}; }

void DockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  QRect rest = rect;
  for (const Dock kind : {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Client}) {
    for (const Entry& entry : FEntries) {
      if (entry.Where != kind || entry.Item->isEmpty()) continue;
      // With 30 left, an extent of 50 gets 30 and later bands get 0. The inner max keeps clamp's
      // upper bound from falling below its lower one.
      const int height = std::clamp(entry.Extent, 0, std::max(rest.height(), 0));
      const int width = std::clamp(entry.Extent, 0, std::max(rest.width(), 0));
      QRect band;
      switch (kind) {
        case Dock::Top:
          band = {rest.left(), rest.top(), rest.width(), height};
          rest.setTop(rest.top() + height);
          break;
        case Dock::Bottom:
          // QRect's bottom() is top + height - 1, hence the + 1: for rows 0 to 99 and height 20,
          // the band starts at 80 and rest ends at 79.
          band = {rest.left(), rest.bottom() + 1 - height, rest.width(), height};
          rest.setBottom(rest.bottom() - height);
          break;
        case Dock::Left:
          band = {rest.left(), rest.top(), width, rest.height()};
          rest.setLeft(rest.left() + width);
          break;
        case Dock::Right:
          band = {rest.right() + 1 - width, rest.top(), width, rest.height()};
          rest.setRight(rest.right() - width);
          break;
        case Dock::Client:
          // rest is not reduced here, so all visible client items get the same rectangle.
          band = rest;
          break;
      }
      // A widget fills its band whatever its size policy says.
      if (QWidget* widget = entry.Item->widget()) {
        widget->setGeometry(band);
      } else {
        entry.Item->setGeometry(band);
      }
    }
  }
}

}  // namespace quillmark::app
