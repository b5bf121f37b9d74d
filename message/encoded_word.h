// Encoded words in header values: "=?charset?encoding?payload?=" with the encodings Q, B and 8.
#pragma once

#include <cstdint>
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

// The work one decoding did, in characters: looked at while searching for words and their
// parts, and written to the result. Both stay within a small multiple of the value's length
// whatever it holds.
struct ScanWork {
  uint64_t Examined = 0;
  uint64_t Moved = 0;
};
// DecodeEncodedWords, adding its work to VWork.
std::u16string DecodeEncodedWords(std::u16string_view value, const TQmHeaderCoderList& coders,
                                  ScanWork& VWork);

}  // namespace quillmark::message
