#include "app/message_boxes.h"

#include <exception>

#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::app {

std::u16string CurrentExceptionText() {
  try {
    throw;
  } catch (const common::Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return common::TextFromUtf8(e.what());
  } catch (...) {
    // Not an exception: shown as one with an empty message.
    return {};
  }
}

void ShowCurrentException(MessageBoxes& boxes) { boxes.ShowException(CurrentExceptionText()); }

}  // namespace quillmark::app
