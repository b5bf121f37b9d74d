// Character sets through ICU's converters, by ICU's own alias table.
#include "platform/code_page.h"

#include <unicode/ucnv.h>

#include <memory>

namespace quillmark::platform {
namespace {

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

// ICU's converter for a charset name, or none. Only printable ASCII names are asked: ICU takes
// an empty name for the process's default converter.
Converter openConverter(std::u16string_view charSet, Unmappable unmappable) {
  // A null converter is how all three public functions learn that there is no conversion.
  if (charSet.empty() || charSet.size() > 64) return Converter(nullptr, &ucnv_close);
  std::string name;
  for (const char16_t c : charSet) {
    // Rejects names such as "Shift JIS" for the space, and makes the narrowing to char below
    // lossless.
    if (c <= u' ' || c > u'~') return Converter(nullptr, &ucnv_close);
    name += static_cast<char>(c);
  }
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name.c_str(), &status), &ucnv_close);
  if (U_FAILURE(status)) return Converter(nullptr, &ucnv_close);
  // A newly opened converter substitutes by default, so only Fail needs callbacks. STOP turns an
  // unmappable character into an error status, and the callers turn that into an empty result.
  // Both directions are set because decoding and encoding share this function.
  if (unmappable == Unmappable::Fail) {
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
  }
  return converter;
}

}  // namespace

// The converter is opened only to see whether it exists and is closed again at once; the
// Unmappable value has no bearing on the answer.
bool HasCharSet(std::u16string_view charSet) {
  return openConverter(charSet, Unmappable::Substitute) != nullptr;
}

std::u16string DecodeCharSet(std::u16string_view charSet, const std::vector<uint8_t>& bytes,
                             Unmappable unmappable) {
  const Converter converter = openConverter(charSet, unmappable);
  // Empty input gives the same empty result as an unknown charset; HasCharSet tells the two apart.
  if (!converter || bytes.empty()) return {};
  const char* source = reinterpret_cast<const char*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  // A first guess that usually saves a second pass: 4 bytes of Shift_JIS get 10 units, of which
  // "日本" uses 2.
  std::u16string text(bytes.size() * 2 + 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = ucnv_toUChars(converter.get(), text.data(), static_cast<int32_t>(text.size()),
                                  source, length, &status);
  // On overflow ICU still returns the full length needed, so the second try allocates that plus
  // one for the terminating NUL.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    text.assign(static_cast<size_t>(written) + 1, u'\0');
    // ICU functions do nothing when handed a failed status, so it must be cleared before the
    // retry.
    status = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    written = ucnv_toUChars(converter.get(), text.data(), static_cast<int32_t>(text.size()), source,
                            length, &status);
  }
  if (U_FAILURE(status)) return {};
  // written leaves out the NUL, so this cuts off both it and the spare room.
  text.resize(static_cast<size_t>(written));
  return text;
}

std::vector<uint8_t> EncodeCharSet(std::u16string_view charSet, std::u16string_view text,
                                   Unmappable unmappable) {
  const Converter converter = openConverter(charSet, unmappable);
  if (!converter || text.empty()) return {};
  const auto length = static_cast<int32_t>(text.size());
  // Encoding "日本" as UTF-7 starts with 2 * 4 + 8 = 16 bytes and uses 8, shift characters included.
  std::vector<uint8_t> bytes(text.size() * 4 + 8);
  UErrorCode status = U_ZERO_ERROR;
  int32_t written =
      ucnv_fromUChars(converter.get(), reinterpret_cast<char*>(bytes.data()),
                      static_cast<int32_t>(bytes.size()), text.data(), length, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    bytes.assign(static_cast<size_t>(written) + 1, 0);
    status = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    written = ucnv_fromUChars(converter.get(), reinterpret_cast<char*>(bytes.data()),
                              static_cast<int32_t>(bytes.size()), text.data(), length, &status);
  }
  // An unmappable character under Fail ends here, and the part already converted is dropped.
  if (U_FAILURE(status)) return {};
  bytes.resize(static_cast<size_t>(written));
  return bytes;
}

}  // namespace quillmark::platform
