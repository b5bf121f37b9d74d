// E-mail addresses of a message's address headers (From, To, Cc, Bcc, Reply-To) and of its
// single-address fields (Sender, the receipt recipient).
//
// An item keeps an address and a display name. Setting its Text parses an address text: the
// address is the text inside "<" and ">", or without angle brackets the word around the
// at-sign; the display name is the quoted text or the words before "<"; text inside parentheses
// is dropped. Reading Text gives the normalised form: the address alone, or the display name
// (quoted when it needs quotes) followed by " <address>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "message/packed_lines.h"

namespace quillmark::message {

class TQmEMailAddressItem {
 public:
  std::u16string Text() const;
  void SetText(std::u16string_view AText);

  const std::u16string& Address() const { return FAddress; }
  void SetAddress(std::u16string_view value) { FAddress = value; }
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string_view value) { FName = value; }

 private:
  std::u16string FAddress;
  std::u16string FName;
};

class TQmEMailAddressList {
 public:
  // The items' Text joined by ", ".
  std::u16string EMailAddresses() const;
  // Empties the list and parses the text into items: cut at commas and semicolons outside
  // double quotes and parentheses, a backslash keeping the next character, a group name (the
  // text up to a colon) dropped. An item whose Text is empty or "<>" is not kept, wherever it
  // was cut (a list of a million semicolons is no list of a million items).
  void SetEMailAddresses(std::u16string_view AList);

  int Count() const { return static_cast<int>(FItems.Count()); }
  // A copy of the item at that index; throws std::out_of_range outside the list.
  TQmEMailAddressItem Items(int index) const;
  void Add(const TQmEMailAddressItem& AItem);
  void Clear() { FItems.Clear(); }

 private:
  struct ItemFacts {
    uint32_t NameLength = 0;
  };
  // Each item as its display name followed by its address.
  PackedLines<ItemFacts> FItems;
};

}  // namespace quillmark::message
