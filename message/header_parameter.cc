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

void appendValue(std::u16string& out, std::u16string_view value, TQmHeaderQuotingType style) {
  if (style == QuotePlain) {
    out += value;
    return;
  }
  std::u16string escaped;
  bool quote = false;
  for (const char16_t c : value) {
    if (c == u'"' || c == u'\\' || c == u'\r') {
      escaped += u'\\';
      quote = true;
    }
    quote = quote || needsQuotes(c, style);
    escaped += c;
  }
  if (quote) out += u'"';
  out += escaped;
  if (quote) out += u'"';
}

}  // namespace

ParameterizedValue parseParameterizedValue(std::u16string_view value) {
  ParameterizedValue result;
  const size_t semicolon = value.find(u';');
  result.MediaItem = common::Trim(value.substr(0, semicolon));
  if (semicolon == std::u16string_view::npos) return result;
  const std::u16string_view rest = value.substr(semicolon + 1);
  const size_t n = rest.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && rest[i] <= u' ') ++i;
    if (i >= n) break;
    const size_t nameStart = i;
    while (i < n && rest[i] != u'=' && rest[i] != u';') ++i;
    HeaderParameter parameter{common::Trim(rest.substr(nameStart, i - nameStart)), {}};
    if (i < n && rest[i] == u'=') {
      ++i;
      while (i < n && rest[i] <= u' ') ++i;
      if (i < n && rest[i] == u'"') {
        ++i;
        bool closed = false;
        while (i < n) {
          const char16_t c = rest[i++];
          if (c == u'"') {
            closed = true;
            break;
          }
          if (c == u'\\' && i < n) {
            parameter.Value += rest[i++];
            continue;
          }
          parameter.Value += c;
        }
        if (!closed) parameter.Value.clear();
      } else {
        const size_t valueStart = i;
        while (i < n && !isControlOrBlank(rest[i]) && !isMimeSpecial(rest[i])) ++i;
        parameter.Value = rest.substr(valueStart, i - valueStart);
      }
      while (i < n && rest[i] <= u' ') ++i;
    }
    if (i < n && rest[i] == u';') ++i;
    if (!parameter.Name.empty() && !parameter.Value.empty())
      result.Parameters.push_back(std::move(parameter));
  }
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
  ParameterizedValue parsed = parseParameterizedValue(VHeaderValue);
  std::u16string taken;
  for (auto it = parsed.Parameters.begin(); it != parsed.Parameters.end(); ++it) {
    if (common::SameTextIgnoringCase(it->Name, AName)) {
      taken = std::move(it->Value);
      parsed.Parameters.erase(it);
      break;
    }
  }
  VHeaderValue = writeParameterizedValue(parsed, QuoteMIME);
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
