// The modal boxes the window program shows: the warning box with a single OK button, and the
// standard exception box (also used for an unexpected error that ends a run). Everything that
// shows a box goes through this interface; each view has its real boxes, tests put in boxes that
// record and return.
#pragma once

#include <string>

#include "common/message_catalog.h"

namespace quillmark::app {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Modal, on the user-interface thread; returns when the user has closed the box. The answer
  // is not used. Lines may end with CR LF.
  virtual void ShowWarning(const std::u16string& text) = 0;
  // An exception's message; empty for a thrown value that was no exception.
  virtual void ShowException(const std::u16string& message) = 0;
};

// Shows what is being handled in the standard exception box: an exception's message in the
// catalog's language, or an empty message for any other thrown value. Call inside a catch block.
void ShowCurrentException(MessageBoxes& boxes, const common::MessageCatalog& texts);

}  // namespace quillmark::app
