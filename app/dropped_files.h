// What was dropped on the window, as the drop intake reads it: the number of names and each
// name in full, in the order the shell lists them, and the release of the drop once it is read.
// Each view wraps its toolkit's drop in this (Qt: the URL list of the drop; Win32: the HDROP).
#pragma once

#include <string>

namespace quillmark::app {

class DroppedFiles {
 public:
  virtual ~DroppedFiles() = default;
  // Reading may fail with an exception that carries the reason.
  virtual int Count() = 0;
  virtual std::u16string NameAt(int index) = 0;
  // Called exactly once by the intake, whatever happens to the drop.
  virtual void Release() = 0;
};

}  // namespace quillmark::app
