// Parameters of a structured header value: "text/plain; charset=UTF-8; format=flowed" is the
// media item "text/plain" with the parameters charset and format.
//
// Reading is forgiving: blanks are skipped, a name runs up to "=" (a ";" first ends a parameter
// that has no value), a value is a quoted string (a backslash takes the next character; an
// unterminated quote gives the empty value) or a token that stops at a control character,
// blank, special or DEL. Parameters with an empty name or value are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::message {

// Quoting styles for parameter values inside headers.
enum TQmHeaderQuotingType { QuotePlain = 0, QuoteRFC822 = 1, QuoteMIME = 2, QuoteHTTP = 3 };

struct HeaderParameter {
  std::u16string Name;
  std::u16string Value;
};

struct ParameterizedValue {
  std::u16string MediaItem;  // the text before the first ";", trimmed
  std::vector<HeaderParameter> Parameters;
};

ParameterizedValue parseParameterizedValue(std::u16string_view value);

// The media item followed by "; name=value" for every parameter, each value escaped and
// quoted as the style requires; the empty text when the media item is empty.
std::u16string writeParameterizedValue(const ParameterizedValue& value, TQmHeaderQuotingType style);

// The value of the parameter AName (letter case ignored; the first one when repeated), empty
// when absent; VHeaderValue becomes the header value written again without that parameter.
std::u16string TakeParameter(std::u16string& VHeaderValue, std::u16string_view AName);

// The text of value before its first ";", trimmed, is of the media type AType: with a "/" in
// AType the two are equal; without one, the text begins with AType and "/". Case is ignored.
bool IsMediaType(std::u16string_view value, std::u16string_view AType);

}  // namespace quillmark::message
