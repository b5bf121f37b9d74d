#include "message/header_parameter.h"

#include "common/text.h"

namespace quillmark::message {
namespace {

bool isControlOrBlank(char16_t c) { return c <= u' ' || c == 0x7F; }

// The characters that end a token value and make a written value quoted (MIME's specials).
bool isMimeSpecial(char16_t c) {
  switch (c) {
    case u'"':
    case u'(':
    case u')':
    case u'<':
    case u'>':
    case u'@':
    case u',':
    case u';':
    case u':':
    case u'\\':
    case u'/':
    case u'[':
    case u']':
    case u'?':
    case u'=':
      return true;
    default:
      return false;
  }
}

// RFC 822's specials add "."; every style that quotes at all also quotes what ends a token
// when reading, so that a value written is read back whole.
bool isRfc822Special(char16_t c) { return isMimeSpecial(c) || c == u'.'; }

bool isHttpSeparator(char16_t c) { return isMimeSpecial(c) || c == u'{' || c == u'}'; }

bool needsQuotes(char16_t c, TQmHeaderQuotingType style) {
  if (isControlOrBlank(c)) return true;
  switch (style) {
    case QuotePlain:
      return false;
    case QuoteRFC822:
      return isRfc822Special(c);
    case QuoteMIME:
      return isMimeSpecial(c);
    case QuoteHTTP:
      return isHttpSeparator(c);
  }
  return false;
}

// The value escaped with a backslash before each double quote, backslash and CR, and quoted
// when anything was escaped or a character needs quotes in the style.
void appendValue(std::u16string& out, std::u16string_view value, TQmHeaderQuotingType style) {
  bool quote = false;
  if (style != QuotePlain) {
    for (const char16_t c : value) {
      if (c == u'"' || c == u'\\' || c == u'\r' || needsQuotes(c, style)) {
        quote = true;
        break;
      }
    }
  }
  if (!quote) {
    out += value;
    return;
  }
  out += u'"';
  for (const char16_t c : value) {
    if (c == u'"' || c == u'\\' || c == u'\r') out += u'\\';
    out += c;
  }
  out += u'"';
}

// Reads the parameters of a header value, the text after its first ";" (ARest), and gives
// every one whose name and value are both non-empty to AOnParameter(name, value), in order.
// A value is a view into ARest, or into AScratch when escapes had to be undone; either is
// valid during the call only.
template <class OnParameter>
void readParameters(std::u16string_view ARest, std::u16string& AScratch,
                    OnParameter&& AOnParameter) {
  const std::u16string_view rest = ARest;
  const size_t n = rest.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && rest[i] <= u' ') ++i;
    if (i >= n) break;
    const size_t nameStart = i;
    while (i < n && rest[i] != u'=' && rest[i] != u';') ++i;
    const std::u16string_view name = common::TrimView(rest.substr(nameStart, i - nameStart));
    std::u16string_view value;
    if (i < n && rest[i] == u'=') {
      ++i;
      while (i < n && rest[i] <= u' ') ++i;
      if (i < n && rest[i] == u'"') {
        ++i;
        const size_t valueStart = i;
        bool escaped = false;
        bool closed = false;
        AScratch.clear();
        while (i < n) {
          const char16_t c = rest[i++];
          if (c == u'"') {
            closed = true;
            break;
          }
          if (c == u'\\' && i < n) {
            if (!escaped) AScratch = rest.substr(valueStart, i - 1 - valueStart);
            escaped = true;
            AScratch += rest[i++];
            continue;
          }
          if (escaped) AScratch += c;
        }
        if (closed)
          value =
              escaped ? std::u16string_view(AScratch) : rest.substr(valueStart, i - 1 - valueStart);
      } else {
        const size_t valueStart = i;
        while (i < n && !isControlOrBlank(rest[i]) && !isMimeSpecial(rest[i])) ++i;
        value = rest.substr(valueStart, i - valueStart);
      }
      while (i < n && rest[i] <= u' ') ++i;
    }
    if (i < n && rest[i] == u';') ++i;
    if (!name.empty() && !value.empty()) AOnParameter(name, value);
  }
}

}  // namespace

ParameterizedValue parseParameterizedValue(std::u16string_view value) {
  ParameterizedValue result;
  const size_t semicolon = value.find(u';');
  result.MediaItem = common::TrimView(value.substr(0, semicolon));
  if (semicolon == std::u16string_view::npos) return result;
  std::u16string scratch;
  readParameters(
      value.substr(semicolon + 1), scratch,
      [&](std::u16string_view name, std::u16string_view parameterValue) {
        result.Parameters.push_back({std::u16string(name), std::u16string(parameterValue)});
      });
  return result;
}

std::u16string writeParameterizedValue(const ParameterizedValue& value,
                                       TQmHeaderQuotingType style) {
  if (value.MediaItem.empty()) return {};
  std::u16string out = value.MediaItem;
  for (const HeaderParameter& parameter : value.Parameters) {
    out += u"; ";
    out += parameter.Name;
    out += u'=';
    appendValue(out, parameter.Value, style);
  }
  return out;
}

std::u16string TakeParameter(std::u16string& VHeaderValue, std::u16string_view AName) {
  // One pass, as parseParameterizedValue and writeParameterizedValue would do it, writing each
  // parameter again as it is read.
  const std::u16string_view value = VHeaderValue;
  const size_t semicolon = value.find(u';');
  const std::u16string_view mediaItem = common::TrimView(value.substr(0, semicolon));
  if (semicolon == std::u16string_view::npos) {
    if (mediaItem.size() != value.size()) VHeaderValue = std::u16string(mediaItem);
    return {};
  }
  std::u16string taken;
  bool found = false;
  std::u16string written(mediaItem);
  std::u16string scratch;
  readParameters(value.substr(semicolon + 1), scratch,
                 [&](std::u16string_view name, std::u16string_view parameterValue) {
                   if (!found && common::SameTextIgnoringCase(name, AName)) {
                     taken = parameterValue;
                     found = true;
                     return;
                   }
                   if (mediaItem.empty()) return;
                   written += u"; ";
                   written += name;
                   written += u'=';
                   appendValue(written, parameterValue, QuoteMIME);
                 });
  VHeaderValue = std::move(written);
  return taken;
}

bool IsMediaType(std::u16string_view value, std::u16string_view AType) {
  const std::u16string_view media = common::TrimView(value.substr(0, value.find(u';')));
  if (AType.find(u'/') != std::u16string_view::npos)
    return common::SameTextIgnoringCase(media, AType);
  return media.size() > AType.size() && media[AType.size()] == u'/' &&
         common::SameTextIgnoringCase(media.substr(0, AType.size()), AType);
}

}  // namespace quillmark::message
