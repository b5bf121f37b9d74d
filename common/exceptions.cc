#include "common/exceptions.h"

#include <utility>

#include "common/text_convert.h"

namespace quillmark::common {

Exception::Exception(std::u16string message)
    : FMessage(std::move(message)), FUtf8Message(TextToUtf8(FMessage)) {}

}  // namespace quillmark::common
