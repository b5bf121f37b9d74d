#include "message/email_address.h"

#include <stdexcept>

#include "common/text.h"

namespace quillmark::message {
namespace {

constexpr size_t kNone = std::u16string::npos;

bool nameNeedsQuotes(std::u16string_view name) {
  for (const char16_t c : name) {
    switch (c) {
      case u'(':
      case u')':
      case u'<':
      case u'>':
      case u'@':
      case u',':
      case u';':
      case u':':
      case u'\\':
      case u'"':
      case u'.':
      case u'[':
      case u']':
        return true;
      default:
        break;
    }
  }
  return false;
}

// The text without its comments (parenthesised parts outside quotes, nested ones included).
std::u16string withoutComments(std::u16string_view text) {
  std::u16string out;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\\' && i + 1 < text.size()) {
      if (depth == 0) {
        out += c;
        out += text[i + 1];
      }
      ++i;
      continue;
    }
    if (depth > 0) {
      if (c == u'(') ++depth;
      if (c == u')') --depth;
      continue;
    }
    if (quoted) {
      out += c;
      if (c == u'"') quoted = false;
      continue;
    }
    if (c == u'(') {
      depth = 1;
      continue;
    }
    if (c == u'"') quoted = true;
    out += c;
  }
  return out;
}

// Position of ch outside double quotes, or kNone.
size_t findUnquoted(std::u16string_view text, char16_t ch, size_t from = 0) {
  bool quoted = false;
  for (size_t i = from; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\\') {
      ++i;
      continue;
    }
    if (c == u'"')
      quoted = !quoted;
    else if (!quoted && c == ch)
      return i;
  }
  return kNone;
}

// A display name without its enclosing quotes and escapes.
std::u16string unquoteName(std::u16string_view name) {
  name = common::TrimView(name);
  if (name.size() < 2 || name.front() != u'"' || name.back() != u'"') return std::u16string(name);
  std::u16string out;
  out.reserve(name.size() - 2);
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    if (name[i] == u'\\' && i + 2 < name.size()) ++i;
    out += name[i];
  }
  return out;
}

// The first quoted part of the text, unquoted and trimmed; empty when there is none.
std::u16string firstQuoted(std::u16string_view text) {
  const size_t open = text.find(u'"');
  if (open == kNone) return {};
  std::u16string out;
  out.reserve(text.size() - open);
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size()) {
      out += text[++i];
      continue;
    }
    if (text[i] == u'"') break;
    out += text[i];
  }
  const std::u16string_view trimmed = common::TrimView(out);
  if (trimmed.size() != out.size()) out = trimmed;
  return out;
}

std::u16string_view trimLeftView(std::u16string_view text) {
  size_t first = 0;
  while (first < text.size() && text[first] <= u' ') ++first;
  return text.substr(first);
}

// Appends the normalised text of an item: the address alone, or the display name (quoted when
// it needs quotes) followed by " <address>".
void appendText(std::u16string& out, std::u16string_view name, std::u16string_view address) {
  if (name.empty()) {
    out += address;
    return;
  }
  if (nameNeedsQuotes(name)) {
    out += u'"';
    for (const char16_t c : name) {
      if (c == u'"' || c == u'\\') out += u'\\';
      out += c;
    }
    out += u'"';
  } else {
    out += name;
  }
  out += u" <";
  out += address;
  out += u'>';
}

// Gives the text of every item of an address list, left-trimmed, to AOnItem, in order: the list
// cut at commas and semicolons outside double quotes and parentheses, a backslash keeping the
// next character, the text up to a colon (a group name) dropped.
template <class OnItem>
void forEachItem(std::u16string_view AList, OnItem&& AOnItem) {
  size_t itemStart = 0;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < AList.size(); ++i) {
    const char16_t c = AList[i];
    if (c == u'\\') {
      ++i;
      continue;
    }
    if (quoted) {
      if (c == u'"') quoted = false;
      continue;
    }
    if (c == u'"') {
      quoted = true;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      if (c == u':') {
        itemStart = i + 1;  // a group name goes
      } else if (c == u',' || c == u';') {
        AOnItem(trimLeftView(AList.substr(itemStart, i - itemStart)));
        itemStart = i + 1;
      }
    }
  }
  if (itemStart <= AList.size()) AOnItem(trimLeftView(AList.substr(itemStart)));
}

}  // namespace

std::u16string TQmEMailAddressItem::Text() const {
  std::u16string text;
  appendText(text, FName, FAddress);
  return text;
}

void TQmEMailAddressItem::SetText(std::u16string_view AText) {
  FName.clear();
  FAddress.clear();
  if (AText.empty()) return;  // every clearing of a message: nothing to look for
  // Comments go; a "(" inside quotes starts none, and then the text stays as it is.
  std::u16string stripped;
  const bool hasComments = AText.find(u'(') != kNone && findUnquoted(AText, u'(') != kNone;
  if (hasComments) stripped = withoutComments(AText);
  const std::u16string_view text = hasComments ? std::u16string_view(stripped) : AText;
  const size_t open = findUnquoted(text, u'<');
  if (open != kNone) {
    const size_t close = text.find(u'>', open + 1);
    FAddress = common::TrimView(text.substr(open + 1, close == kNone ? kNone : close - open - 1));
    FName = unquoteName(text.substr(0, open));
    return;
  }
  const size_t at = findUnquoted(text, u'@');
  if (at == kNone) {
    // No address to be seen: a quoted part is a name, anything else the address.
    if (text.find(u'"') != kNone)
      FName = firstQuoted(text);
    else
      FAddress = common::Trim(text);
    return;
  }
  size_t first = at;
  while (first > 0 && text[first - 1] > u' ' && text[first - 1] != u'"') --first;
  size_t last = at;
  while (last + 1 < text.size() && text[last + 1] > u' ' && text[last + 1] != u'"') ++last;
  FAddress = text.substr(first, last - first + 1);
  const std::u16string_view before = common::TrimView(text.substr(0, first));
  const std::u16string_view after = common::TrimView(text.substr(last + 1));
  if (before.empty() && after.empty()) return;
  std::u16string rest(before);
  if (!rest.empty() && !after.empty()) rest += u' ';
  rest += after;
  FName = rest.find(u'"') != kNone ? firstQuoted(rest) : std::move(rest);
}

std::u16string TQmEMailAddressList::EMailAddresses() const {
  std::u16string text;
  for (size_t i = 0; i < FItems.Count(); ++i) {
    if (i > 0) text += u", ";
    const std::u16string_view item = FItems.Text(i);
    const size_t nameLength = FItems.At(i).Info.NameLength;
    appendText(text, item.substr(0, nameLength), item.substr(nameLength));
  }
  return text;
}

TQmEMailAddressItem TQmEMailAddressList::Items(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("address index out of range");
  const std::u16string_view item = FItems.Text(static_cast<size_t>(index));
  const size_t nameLength = FItems.At(static_cast<size_t>(index)).Info.NameLength;
  TQmEMailAddressItem result;
  result.SetName(item.substr(0, nameLength));
  result.SetAddress(item.substr(nameLength));
  return result;
}

void TQmEMailAddressList::Add(const TQmEMailAddressItem& AItem) {
  const std::u16string_view name = AItem.Name();
  if (name.size() > UINT32_MAX) throw std::length_error("display name too long");
  std::u16string text(name);
  text += AItem.Address();
  FItems.Add(text, {static_cast<uint32_t>(name.size())});
}

void TQmEMailAddressList::SetEMailAddresses(std::u16string_view AList) {
  Clear();
  if (common::TrimView(AList).empty()) return;
  TQmEMailAddressItem item;
  if (AList.find_first_of(u":;(\", \t") == std::u16string_view::npos) {
    item.SetText(AList);
    Add(item);
    return;
  }
  // Counted first, so that the list takes no more room than its items need; blank items cost
  // nothing.
  size_t items = 0;
  size_t characters = 0;
  forEachItem(AList, [&](std::u16string_view text) {
    items += !text.empty();
    characters += text.size();
  });
  FItems.Reserve(items, characters);
  std::u16string joined;
  forEachItem(AList, [&](std::u16string_view text) {
    item.SetText(text);
    // Text() is the address alone when there is no name: empty or "<>" only then.
    if (item.Name().empty() && (item.Address().empty() || item.Address() == u"<>")) return;
    joined = item.Name();
    joined += item.Address();
    FItems.Add(joined, {static_cast<uint32_t>(item.Name().size())});
  });
}

}  // namespace quillmark::message
