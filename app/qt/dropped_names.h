// The names in a Qt drop: the local files and folders of a text/uri-list, in the order the file
// manager lists them. Reading a name can fail (a link to a web page is no local name); the
// intake decides what that means for the drop.
#pragma once

#include <QList>
#include <QUrl>
#include <string>

#include "app/dropped_files.h"

class QMimeData;

namespace quillmark::app {

class DroppedNames final : public DroppedFiles {
 public:
  explicit DroppedNames(const QMimeData& data);

  // Whether the data carries names at all (a text/uri-list).
  static bool Offered(const QMimeData& data);

  int Count() override { return static_cast<int>(FUrls.size()); }
  // The full path of name index, whole. Throws common::Exception with the reason when the name
  // is not that of a local file or folder.
  std::u16string NameAt(int index) override;
  // The names were copied out of the drop when it arrived: nothing is held.
  void Release() override {}

 private:
  QList<QUrl> FUrls;
};

}  // namespace quillmark::app
