#include "message/encoded_word.h"

#include <algorithm>
#include <optional>

#include "common/ascii.h"
#include "common/text.h"

namespace quillmark::message {
namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

TQmBytes decodeQ(std::u16string_view payload) {
  TQmBytes bytes;
  bytes.reserve(payload.size());
  for (size_t i = 0; i < payload.size(); ++i) {
    const char16_t c = payload[i];
    if (c == u'_') {
      bytes.push_back(32);
    } else if (c == u'=' && i + 2 < payload.size()) {
      const int high = common::HexDigitValue(payload[i + 1]);
      const int low = common::HexDigitValue(payload[i + 2]);
      bytes.push_back(high < 0 || low < 0 ? 32 : static_cast<uint8_t>(high * 16 + low));
      i += 2;
    } else {
      bytes.push_back(static_cast<uint8_t>(c));
    }
  }
  return bytes;
}

int base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return 0;  // outside the alphabet: counts as 0
}

// Whole groups of four; a trailing part shorter than four is ignored; a group ending in "="
// ends the decoding.
TQmBytes decodeB(std::u16string_view payload) {
  TQmBytes bytes;
  bytes.reserve(payload.size() / 4 * 3);
  for (size_t i = 0; i + 4 <= payload.size(); i += 4) {
    const int v0 = base64Value(payload[i]);
    const int v1 = base64Value(payload[i + 1]);
    const int v2 = base64Value(payload[i + 2]);
    const int v3 = base64Value(payload[i + 3]);
    bytes.push_back(static_cast<uint8_t>((v0 << 2) | (v1 >> 4)));
    if (payload[i + 3] == u'=') {
      if (payload[i + 2] != u'=')
        bytes.push_back(static_cast<uint8_t>(((v1 & 15) << 4) | (v2 >> 2)));
      break;
    }
    bytes.push_back(static_cast<uint8_t>(((v1 & 15) << 4) | (v2 >> 2)));
    bytes.push_back(static_cast<uint8_t>(((v2 & 3) << 6) | v3));
  }
  return bytes;
}

std::optional<TQmBytes> payloadBytes(std::u16string_view encoding, std::u16string_view payload) {
  if (encoding.size() != 1) return std::nullopt;
  switch (encoding[0]) {
    case u'Q':
    case u'q':
      return decodeQ(payload);
    case u'B':
    case u'b':
      return decodeB(payload);
    case u'8':
      return Shared8BitEncoding().GetBytes(payload);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::u16string DecodeEncodedWords(std::u16string_view value, const TQmHeaderCoderList& coders) {
  ScanWork ignored;
  return DecodeEncodedWords(value, coders, ignored);
}

std::u16string DecodeEncodedWords(std::u16string_view value, const TQmHeaderCoderList& coders,
                                  ScanWork& VWork) {
  // The text is written anew in one pass: what lies before a decoded word is copied, the word
  // becomes its text. Every search starts where the last one stopped, within the token at hand,
  // and a token's end is found once, so no character is looked at more than a few times.
  constexpr size_t kNone = std::u16string_view::npos;
  const size_t n = value.size();
  // text.find(what, from), counting what it looked at.
  const auto find = [&VWork](std::u16string_view text, std::u16string_view what, size_t from) {
    const size_t at = text.find(what, from);
    const size_t stop = at == kNone ? text.size() : at + what.size();
    VWork.Examined += stop - std::min(from, stop);
    return at;
  };
  std::u16string result;
  size_t copied = 0;          // value before this is in result (or was dropped)
  bool afterDecoded = false;  // a decoded word ends at copied
  size_t pos = 0;             // where the search for the next word starts
  size_t tokenEnd = 0;        // end of the token the search is in, once known
  // The coder of the last charset asked for: the list's answer depends on the name alone, and
  // asking may open a converter of the system's.
  std::optional<std::u16string_view> lastCharset;
  TQmHeaderCoderClass lastCoder = nullptr;
  for (;;) {
    // A word is found from the first "=?" of a token; the tokens before this one hold none.
    const size_t wordStart = find(value, u"=?", pos);
    if (wordStart == kNone) break;
    if (wordStart >= tokenEnd) {
      tokenEnd = wordStart + 2;
      while (tokenEnd < n && !isBlank(value[tokenEnd])) ++tokenEnd;
      VWork.Examined += tokenEnd - wordStart - 2;
    }
    const std::u16string_view word =  // the rest of the token, from the "=?"
        value.substr(wordStart, tokenEnd - wordStart);

    const size_t charsetEnd = find(word, u"?", 2);
    const size_t encodingEnd = charsetEnd == kNone ? kNone : find(word, u"?", charsetEnd + 1);
    const size_t payloadEnd = encodingEnd == kNone ? kNone : find(word, u"?=", encodingEnd + 1);
    if (payloadEnd == kNone) {  // no (complete) encoded word in the rest of this token
      pos = tokenEnd;
      continue;
    }
    const size_t wordEnd = wordStart + payloadEnd + 2;
    pos = wordEnd;  // the scan goes on after the word, decoded or not
    const std::u16string_view charset = word.substr(2, charsetEnd - 2);
    const std::u16string_view encoding = word.substr(charsetEnd + 1, encodingEnd - charsetEnd - 1);
    const std::u16string_view payload = word.substr(encodingEnd + 1, payloadEnd - encodingEnd - 1);

    const std::optional<TQmBytes> bytes = payloadBytes(encoding, payload);
    if (bytes && charset != lastCharset) {  // a run of words in one charset asks once
      lastCharset = charset;
      lastCoder = coders.ByCharSet(charset);
    }
    const TQmHeaderCoderClass coder = bytes ? lastCoder : nullptr;
    if (!coder) continue;  // left as it is
    // Blanks (and nothing else) between two decoded words disappear.
    const std::u16string_view gap = value.substr(copied, wordStart - copied);
    VWork.Examined += gap.size();
    if (!afterDecoded || !std::all_of(gap.begin(), gap.end(), isBlank)) {
      result += gap;
      VWork.Moved += gap.size();
    }
    const std::u16string decoded = coder->Decode(charset, *bytes);
    result += decoded;
    VWork.Moved += decoded.size();
    copied = wordEnd;
    afterDecoded = true;
  }
  VWork.Moved += n - copied;
  if (copied == 0) return std::u16string(value);
  result += value.substr(copied);
  return result;
}

}  // namespace quillmark::message
