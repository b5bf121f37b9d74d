// Encoded words in header values: "=?charset?encoding?payload?=" with the encodings Q, B and 8.
#pragma once

#include <string>
#include <string_view>

#include "message/header_coder.h"

namespace quillmark::message {

// The value with its encoded words decoded. Tokens are runs of characters other than blank
// and tab; an encoded word lies within one token, found from the first "=?" in it. A word is
// left as it is when its encoding is not Q, B or 8 or no coder accepts its charset. Blanks and
// tabs between two decoded words disappear. Never fails.
std::u16string DecodeEncodedWords(std::u16string_view value,
                                  const TQmHeaderCoderList& coders = HeaderCoderList());

}  // namespace quillmark::message
