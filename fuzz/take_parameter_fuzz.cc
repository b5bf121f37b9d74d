// Fuzzes TakeParameter, which header interpretation uses to take "charset" and "boundary" out of
// a message's Content-Type, and the parameter reading and writing under it.
//
// Input: one byte that picks the parameter name (a fixed one, or with bit 7 set the first few
// characters of the text) and with bit 6 makes the text one character per byte, then the header
// value as UTF-16 code units.
//
// Checked: it never throws; the value taken is that of the first parameter of that name (case
// ignored), and the value left is the rest written again; whatever is written reads back as the
// same media item and the same parameters under every quoting style that quotes, so taking
// parameters one after the other never garbles the ones that stay.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "message/header_parameter.h"

namespace quillmark::fuzz {
namespace {

using message::HeaderParameter;
using message::ParameterizedValue;

constexpr std::u16string_view kNames[] = {u"charset", u"boundary", u"CHARSET",
                                          u"name",    u"",         u"ch\u0430rset"};

bool sameParameters(const std::vector<HeaderParameter>& a, const std::vector<HeaderParameter>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Name != b[i].Name || a[i].Value != b[i].Value) return false;
  return true;
}

std::u16string describe(const ParameterizedValue& value) {
  std::u16string text = u"[" + value.MediaItem + u"]";
  for (const HeaderParameter& p : value.Parameters)
    text += u" [" + p.Name + u"]=[" + p.Value + u"]";
  return text;
}

// What is written reads back whole.
void checkRoundTrip(const ParameterizedValue& parsed) {
  if (parsed.MediaItem.empty()) return;  // written as the empty text
  for (const message::TQmHeaderQuotingType style :
       {message::QuoteRFC822, message::QuoteMIME, message::QuoteHTTP}) {
    const std::u16string written = message::writeParameterizedValue(parsed, style);
    const ParameterizedValue again = message::parseParameterizedValue(written);
    check(
        again.MediaItem == parsed.MediaItem && sameParameters(again.Parameters, parsed.Parameters),
        "a written value reads back the same", describe(parsed) + u" -> " + written);
  }
}

}  // namespace
}  // namespace quillmark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark;
  using namespace quillmark::fuzz;
  if (size == 0) return 0;
  std::u16string value =
      data[0] & 0x40 ? latin1FromBytes(data + 1, size - 1) : utf16FromBytes(data + 1, size - 1);
  const std::u16string name = data[0] & 0x80
                                  ? value.substr(0, data[0] & 7)
                                  : std::u16string(kNames[(data[0] & 0x3F) % std::size(kNames)]);

  const ParameterizedValue parsed = message::parseParameterizedValue(value);
  for (const HeaderParameter& p : parsed.Parameters)
    check(!p.Name.empty() && !p.Value.empty(), "parameters without a name or value are dropped",
          value);
  checkRoundTrip(parsed);

  ParameterizedValue rest = parsed;
  std::u16string expectedTaken;
  for (auto it = rest.Parameters.begin(); it != rest.Parameters.end(); ++it) {
    if (common::SameTextIgnoringCase(it->Name, name)) {
      expectedTaken = it->Value;
      rest.Parameters.erase(it);
      break;
    }
  }
  std::u16string left = value;
  std::u16string taken;
  try {
    taken = message::TakeParameter(left, name);
  } catch (...) {
    fail("TakeParameter never fails", value);
  }
  check(taken == expectedTaken, "the first parameter of the name is taken", value);
  check(left == message::writeParameterizedValue(rest, message::QuoteMIME),
        "the value left is the rest written again", value);
  if (!rest.MediaItem.empty()) {
    const ParameterizedValue again = message::parseParameterizedValue(left);
    check(again.MediaItem == rest.MediaItem && sameParameters(again.Parameters, rest.Parameters),
          "the parameters left read back the same", value + u" -> " + left);
  }
  (void)message::IsMediaType(value, name);
  return 0;
}
