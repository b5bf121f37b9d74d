/*
 * Keeps each message in its forms from construction on, and turns a caught error into a text. The
 * exception_ptr functions rethrow to learn the type and then share the path for references.
 */
#include "common/exceptions.h"

#include <utility>

#include "common/text_convert.h"

namespace quillmark::common {

// The members' declaration order matters: FText reads message before FMessage takes it over, and
// FUtf8Message is made from FMessage.
Exception::Exception(std::u16string message)
    : FText(UserText::Plain(message)),
      FMessage(std::move(message)),
      FUtf8Message(TextToUtf8(FMessage)) {}

Exception::Exception(UserText text)
    : FText(std::move(text)), FMessage(FText.Source()), FUtf8Message(TextToUtf8(FMessage)) {}

std::u16string ExceptionText(const std::exception& error) {
  return ExceptionUserText(error).Source();
}

UserText ExceptionUserText(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Text();
  return UserText::Plain(TextFromUtf8(error.what()));
}

std::u16string ExceptionText(const std::exception_ptr& error) {
  return ExceptionUserText(error).Source();
}

UserText ExceptionUserText(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ExceptionUserText(e);
  } catch (...) {
    return {};
  }
}

}  // namespace quillmark::common
