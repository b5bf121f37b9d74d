// Fuzzes setting EMailAddresses, which header interpretation does for From, To, Cc, Bcc and
// Reply-To of every message, and reading it back.
//
// Input: one byte of choices, then the rest. With bit 0 clear the rest is an address list as
// UTF-16 code units, any at all (with bit 1 set: one character per byte). With bit 0 set the
// rest describes items (a display name of any characters, an address of the characters an
// address may hold), which are written with the items' own Text, joined by ", " and maybe put in
// a group "name: ... ;", so that the reading can be checked against what was written.
//
// Checked: it never throws; a value that is blank gives no item; no more items come out than the
// commas and semicolons allow; reading gives the items' Text joined by ", "; the list's own
// writing reads back as the same names and addresses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "message/email_address.h"

namespace quillmark::fuzz {
namespace {

using message::TQmEMailAddressItem;
using message::TQmEMailAddressList;

void set(TQmEMailAddressList& list, std::u16string_view value) {
  try {
    list.SetEMailAddresses(value);
  } catch (...) {
    fail("setting EMailAddresses never fails", value);
  }
}

void checkAnyValue(const std::u16string& value) {
  TQmEMailAddressList list;
  TQmEMailAddressItem leftOver;
  leftOver.SetText(u"left over");
  list.Add(leftOver);
  set(list, value);
  if (common::TrimView(value).empty())
    check(list.Count() == 0, "a blank value gives no item", value);
  size_t cuts = 0;
  for (const char16_t c : value) cuts += c == u',' || c == u';';
  check(static_cast<size_t>(list.Count()) <= cuts + 1, "at most one item per piece", value);
  std::u16string joined;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) joined += u", ";
    joined += list.Items(i).Text();
  }
  check(list.EMailAddresses() == joined, "reading joins the items' Text by \", \"", value);
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool AtEnd() const { return FPos + 1 >= FSize; }
  char16_t Unit() {
    if (AtEnd()) return u'x';
    const auto c = static_cast<char16_t>(FData[FPos] | (FData[FPos + 1] << 8));
    FPos += 2;
    return c;
  }
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// A display name: any characters but blanks at its ends (reading trims them) and line breaks.
std::u16string nameFrom(Reader& reader, size_t length) {
  std::u16string name;
  for (size_t i = 0; i < length && !reader.AtEnd(); ++i) {
    const char16_t c = reader.Unit();
    name += c < u' ' ? u'x' : c;
  }
  return common::Trim(name);
}

// An address: local part, "@", domain, of the characters an address may hold unquoted.
std::u16string addressFrom(Reader& reader, size_t length) {
  static constexpr std::u16string_view kAllowed =
      u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'*+-/"
      u"=?^_`{|}~.\u00e9\u65e5";
  std::u16string address;
  const size_t at = length / 2;
  for (size_t i = 0; i < length; ++i) {  // never empty: an item without name and address goes
    if (i == at) address += u'@';
    address += kAllowed[reader.Byte() % kAllowed.size()];
  }
  return address;
}

void checkWrittenItems(Reader& reader) {
  const uint8_t options = reader.Byte();
  std::vector<TQmEMailAddressItem> items;
  std::u16string written;
  while (!reader.AtEnd() && items.size() < 6) {
    TQmEMailAddressItem item;
    const uint8_t shape = reader.Byte();
    item.SetName(shape & 1 ? nameFrom(reader, (shape >> 1) & 15) : u"");
    item.SetAddress(addressFrom(reader, 1 + ((shape >> 5) & 7) * 3));
    if (!written.empty()) written += u", ";
    written += item.Text();
    items.push_back(item);
  }
  std::u16string value = written;
  // A group around the items: its name goes, and the empty item after its ";" too.
  if ((options & 1) && !items.empty()) value = u"group: " + value + u";";
  if (options & 2) value = u"  " + value + u" ";

  TQmEMailAddressList list;
  set(list, value);
  check(list.Count() == static_cast<int>(items.size()), "as many items as were written", value);
  for (int i = 0; i < list.Count() && i < static_cast<int>(items.size()); ++i) {
    const TQmEMailAddressItem got = list.Items(i);
    const TQmEMailAddressItem& want = items[static_cast<size_t>(i)];
    check(got.Name() == want.Name(), "a written display name reads back", value);
    check(got.Address() == want.Address(), "a written address reads back", value);
  }
  check(list.EMailAddresses() == written, "the list reads back as written", value);
}

}  // namespace
}  // namespace quillmark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark::fuzz;
  if (size == 0) return 0;
  if (data[0] & 1) {
    Reader reader(data + 1, size - 1);
    checkWrittenItems(reader);
  } else {
    checkAnyValue(data[0] & 2 ? latin1FromBytes(data + 1, size - 1)
                              : utf16FromBytes(data + 1, size - 1));
  }
  return 0;
}
