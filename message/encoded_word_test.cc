#include "message/encoded_word.h"

#include <gtest/gtest.h>

namespace quillmark::message {
namespace {

TEST(EncodedWordTest, DecodesQBAnd8AndLeavesTheRest) {
  struct Case {
    const char16_t* value;
    const char16_t* decoded;
  };
  const Case cases[] = {
      {u"=?US-ASCII?Q?a_b?=", u"a b"},
      {u"=?X-NONE?Q?a?=", u"=?X-NONE?Q?a?="},    // no coder accepts the charset
      {u"=?utf-8?X?a?=", u"=?utf-8?X?a?="},      // unknown encoding
      {u"=?utf-8?Q?abc", u"=?utf-8?Q?abc"},      // not complete
      {u"=?utf-8?Q?a b?=", u"=?utf-8?Q?a b?="},  // a word lies within one token
      {u"=?utf-8?q?=E6=97=A5?=", u"\u65e5"},
      {u"=?utf-8?Q?=zz?=", u" "},    // not hexadecimal: a blank
      {u"=?utf-8?Q?a=4?=", u"a=4"},  // "=" without two more characters
      {u"=?utf-8?Q?=FF?=", u""},     // invalid UTF-8: the empty text
      {u"=?utf-8?B?YQ==?=", u"a"},
      {u"=?utf-8?b?YWI=?=", u"ab"},
      {u"=?utf-8?B?YWJj?=", u"abc"},
      {u"=?utf-8?B?YWJjZA?=", u"abc"},  // a short trailing group is ignored
      {u"=?utf-8?B?YQ?=", u""},
      {u"=?utf-8?B?YQ==YWJj?=", u"a"},  // "=" ends the decoding
      {u"=?utf-8?B?5pel5pys?= =?utf-8?B?6Kqe?=", u"\u65e5\u672c\u8a9e"},
      {u"=?utf-8?Q?a?=\t \t=?utf-8?Q?b?=", u"ab"},
      {u"=?utf-8?Q?a?==?utf-8?Q?b?=", u"ab"},  // two words in one token
      {u"x =?utf-8?Q?a?= y =?utf-8?Q?b?= z", u"x a y b z"},
      {u"=?utf-8?Q?a?=x =?utf-8?Q?b?=", u"ax b"},  // not adjacent: the blank stays
      {u"=?X-NONE?Q?a?= =?utf-8?Q?b?=", u"=?X-NONE?Q?a?= b"},
      {u"(=?utf-8?Q?a?=)", u"(a)"},
      {u"=?iso-8859-1?8?caf\u00e9?=", u"caf\u00e9"},
      {u"=?ISO-2022-JP?B?GyRCJCIbKEI=?=", u"\u0082\u00a0"},
      {u"Re: =?Shift_JIS?B?k/qWew==?= report", u"Re: \u65e5\u672c report"},
      {u"=?x?q?a?==?utf-8?Q?b?= =?utf-8?Q?c?=", u"=?x?q?a?=bc"},  // the scan goes on in the token
      {u"=?\?\?\?==?utf-8?Q?b?==?", u"=?\?\?\?=b=?"},  // "=????=" is no word for any coder
      {u"plain text", u"plain text"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
    EXPECT_EQ(DecodeEncodedWords(c.value), c.decoded);
  }
}

// The work grows with the value's length whatever words it holds: many decoded words (each once
// moved the whole rest of the value), and many words no coder takes in one long token (each once
// sent the scan back over the rest of its token).
TEST(EncodedWordTest, WorkGrowsLinearlyWithTheValue) {
  struct Case {
    const char16_t* piece;
    const char16_t* joint;
    const char16_t* decoded;  // what each piece becomes; null when nothing decodes
  };
  const Case cases[] = {
      {u"=?iso-8859-1?q?a?=", u" ", u"a"},  // the blanks between decoded words go
      {u"=?utf-8?B?YQ==?= <a@b>,", u"", u"a <a@b>,"},
      {u"=?utf-8?q?a?=", u"", u"a"},
      {u"=?\?\?\?=", u"", nullptr},
      {u"=?x-none?q?a?=", u"", nullptr},
      {u"=?", u"", nullptr},
      {u"=?a?b", u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.piece)));
    for (const int pieces : {1000, 8000}) {
      std::u16string value;
      std::u16string expected;
      for (int i = 0; i < pieces; ++i) {
        if (i > 0) value += c.joint;
        value += c.piece;
        if (c.decoded) expected += c.decoded;
      }
      if (!c.decoded) expected = value;
      ScanWork work;
      EXPECT_EQ(DecodeEncodedWords(value, HeaderCoderList(), work), expected);
      EXPECT_LE(work.Examined, 3 * value.size());
      EXPECT_LE(work.Moved, value.size());
    }
  }
}

}  // namespace
}  // namespace quillmark::message
