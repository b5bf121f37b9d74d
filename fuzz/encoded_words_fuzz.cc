// Fuzzes DecodeEncodedWords, which header interpretation runs over Subject and the address
// headers of every message.
//
// Input: one byte of choices, then the rest. With bit 0 clear the rest is a header value as
// UTF-16 code units, any at all (with bit 1 set: one character per byte). With bit 0 set the
// rest describes a value made of well-formed encoded words and the text between them (charset,
// encoding, payload bytes, what follows), so that the decoding itself can be checked and not
// only the survival of garbage.
//
// Checked: it never throws; a value without "=?" and any value decoded with no coder at all come
// back unchanged; for well-formed words, each word becomes exactly its bytes decoded for its
// charset (one character per byte for the plain charsets, UTF-8 by the rules of UTF-8 with an
// invalid sequence giving the empty text), a word nobody can decode stays, text between words
// stays, and blanks between two decoded words go.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "common/text_convert.h"
#include "fuzz/fuzz_support.h"
#include "message/encoded_word.h"
#include "message/header_coder.h"
#include "message/text_encoding.h"

namespace quillmark::fuzz {
namespace {

using message::TQmBytes;

std::u16string decode(std::u16string_view value, const message::TQmHeaderCoderList& coders) {
  try {
    return message::DecodeEncodedWords(value, coders);
  } catch (...) {
    fail("DecodeEncodedWords never fails", value);
  }
}

void checkAnyValue(const std::u16string& value) {
  const std::u16string decoded = decode(value, message::HeaderCoderList());
  if (value.find(u"=?") == std::u16string::npos)
    check(decoded == value, "a value without \"=?\" stays", value);
  const message::TQmHeaderCoderList none;
  check(decode(value, none) == value, "with no coder every word stays", value);
}

// Reads the description of a well-formed value from the bytes.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool AtEnd() const { return FPos >= FSize; }
  uint8_t Byte() { return AtEnd() ? 0 : FData[FPos++]; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

struct Charset {
  std::u16string_view Name;
  enum { Plain, Utf8, Other, None } Kind;
};

constexpr Charset kCharsets[] = {
    {u"us-ascii", Charset::Plain},
    {u"ISO-8859-1", Charset::Plain},
    {u"windows-1252", Charset::Plain},
    {u"UTF-8", Charset::Utf8},
    {u"utf-8", Charset::Utf8},
    {u"ISO-2022-JP", Charset::Other},
    {u"Shift_JIS", Charset::Other},
    {u"EUC-JP", Charset::Other},
    {u"UTF-7", Charset::Other},
    {u"X-NONE", Charset::None},
    {u"", Charset::None},
};

constexpr std::u16string_view kBetween[] = {u" ", u"\t", u"  \t ", u" plain ", u"", u"x ", u" y"};

bool isAlphaNumeric(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

std::u16string encodeQ(const TQmBytes& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::u16string out;
  for (const uint8_t b : bytes) {
    if (isAlphaNumeric(b)) {
      out += static_cast<char16_t>(b);
    } else if (b == ' ') {
      out += u'_';
    } else {
      out += u'=';
      out += static_cast<char16_t>(kHex[b >> 4]);
      out += static_cast<char16_t>(kHex[b & 15]);
    }
  }
  return out;
}

std::u16string encodeB(const TQmBytes& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) |
                       (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
    out += static_cast<char16_t>(kAlphabet[(n >> 18) & 63]);
    out += static_cast<char16_t>(kAlphabet[(n >> 12) & 63]);
    out += i + 1 < bytes.size() ? static_cast<char16_t>(kAlphabet[(n >> 6) & 63]) : u'=';
    out += i + 2 < bytes.size() ? static_cast<char16_t>(kAlphabet[n & 63]) : u'=';
  }
  return out;
}

// UTF-8 well-formed: its text has no code unit that stands for a stray byte.
bool wellFormedUtf8(const TQmBytes& bytes, std::u16string& text) {
  text = common::TextFromUtf8(std::string(bytes.begin(), bytes.end()));
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      ++i;  // a pair: the decoder never makes a lone high surrogate
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

void checkWellFormedWords(Reader& reader) {
  const message::TQmHeaderCoderList& coders = message::HeaderCoderList();
  std::u16string value;
  std::u16string expected;
  bool previousDecoded = false;
  std::u16string pendingBlanks;  // between the last decoded word and the next one
  for (int words = 0; !reader.AtEnd() && words < 8; ++words) {
    const Charset& charset = kCharsets[reader.Byte() % std::size(kCharsets)];
    const uint8_t choice = reader.Byte();
    const size_t length = reader.Byte() % 24;
    TQmBytes bytes;
    for (size_t i = 0; i < length && !reader.AtEnd(); ++i) bytes.push_back(reader.Byte());

    std::u16string encoding;
    std::u16string payload;
    switch (choice % 5) {
      case 0:
      case 1:
        encoding = choice & 8 ? u"q" : u"Q";
        payload = encodeQ(bytes);
        break;
      case 2:
      case 3:
        encoding = choice & 8 ? u"b" : u"B";
        payload = encodeB(bytes);
        break;
      default:
        // "8": the payload is the bytes themselves; keep it within one token and word.
        encoding = u"8";
        for (uint8_t& b : bytes)
          if (b <= ' ' || b == '?' || b == '=') b = 'x';
        payload = latin1FromBytes(bytes.data(), bytes.size());
        break;
    }
    std::u16string word = u"=?";
    word.append(charset.Name).append(u"?").append(encoding).append(u"?").append(payload);
    word += u"?=";
    value += word;

    const message::TQmHeaderCoderClass coder = coders.ByCharSet(charset.Name);
    check((coder != nullptr) == (charset.Kind != Charset::None), "the charsets that are decoded",
          charset.Name);
    if (coder) {
      std::u16string decoded;
      if (charset.Kind == Charset::Plain) {
        decoded = latin1FromBytes(bytes.data(), bytes.size());
      } else if (charset.Kind == Charset::Utf8) {
        std::u16string text;
        decoded = wellFormedUtf8(bytes, text) ? text : u"";
      } else {
        decoded = coder->Decode(charset.Name, bytes);
      }
      if (!previousDecoded) expected += pendingBlanks;
      expected += decoded;
      previousDecoded = true;
    } else {
      expected += pendingBlanks;
      expected += word;
      previousDecoded = false;
    }
    pendingBlanks.clear();

    const std::u16string_view between = kBetween[reader.Byte() % std::size(kBetween)];
    value += between;
    if (between.find_first_not_of(u" \t") == std::u16string_view::npos) {
      pendingBlanks = between;
    } else {
      expected += between;
      previousDecoded = false;
    }
  }
  expected += pendingBlanks;
  check(decode(value, coders) == expected, "each well-formed word becomes its decoded bytes",
        value);
}

}  // namespace
}  // namespace quillmark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark::fuzz;
  if (size == 0) return 0;
  if (data[0] & 1) {
    Reader reader(data + 1, size - 1);
    checkWellFormedWords(reader);
  } else {
    checkAnyValue(data[0] & 2 ? latin1FromBytes(data + 1, size - 1)
                              : utf16FromBytes(data + 1, size - 1));
  }
  return 0;
}
