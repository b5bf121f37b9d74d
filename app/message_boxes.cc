/*
 * Turns the exception now being handled into text in the catalog's language for the exception box.
 */
#include "app/message_boxes.h"

#include <exception>

#include "common/exceptions.h"

namespace quillmark::app {

void ShowCurrentException(MessageBoxes& boxes, const common::MessageCatalog& texts) {
  boxes.ShowException(common::ExceptionUserText(std::current_exception()).In(texts));
}

}  // namespace quillmark::app
