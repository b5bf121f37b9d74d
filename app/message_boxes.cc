#include "app/message_boxes.h"

#include <exception>

#include "common/exceptions.h"

namespace quillmark::app {

void ShowCurrentException(MessageBoxes& boxes) {
  boxes.ShowException(common::ExceptionText(std::current_exception()));
}

}  // namespace quillmark::app
