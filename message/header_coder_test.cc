/*
 * Checks which coder a charset name leads to, what the coders make of given bytes, and the
 * arithmetic between JIS and Shift_JIS pairs. The selection and decoding tests go through the
 * process's shared list, so they depend on its order too; the others build their own list or
 * coder. Some expectations rest on the conversions of the system, which is why one UTF-7 row
 * differs on Windows.
 */
#include "message/header_coder.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace quillmark::message {
namespace {

TQmBytes bytesOf(std::string_view text) { return TQmBytes(text.begin(), text.end()); }

TEST(HeaderCoderTest, CodersAreTriedPlainThen2022JPThenUTFThenCodePage) {
  struct Case {
    const char16_t* charset;
    // The shared list's coder instances are local to HeaderCoderList, so a row names the expected
    // class instead of an object.
    const std::type_info* coder;  // null: no coder accepts it
  };
  const Case cases[] = {
      {u"ISO-8859-1", &typeid(TQmHeaderCoderPlain)},
      {u"iso-8859-7", &typeid(TQmHeaderCoderPlain)},  // decoded as Latin-1 all the same
      {u"ISO-2022-KR", &typeid(TQmHeaderCoderPlain)},
      {u"Windows-1251", &typeid(TQmHeaderCoderPlain)},
      {u"koi8-r", &typeid(TQmHeaderCoderPlain)},
      {u"GB2312", &typeid(TQmHeaderCoderPlain)},
      {u"us-ascii", &typeid(TQmHeaderCoderPlain)},
      {u"iso-2022-jp", &typeid(TQmHeaderCoder2022JP)},
      {u"UTF-8", &typeid(TQmHeaderCoderUTF)},
      {u"utf-7", &typeid(TQmHeaderCoderUTF)},
      {u"Shift_JIS", &typeid(TQmHeaderCoderCodePage)},
      {u"euc-jp", &typeid(TQmHeaderCoderCodePage)},
      {u"big5", &typeid(TQmHeaderCoderCodePage)},
      {u"ascii", &typeid(TQmHeaderCoderCodePage)},
      {u"UTF8", &typeid(TQmHeaderCoderCodePage)},  // not the UTF coder's exact name
      {u"X-NONE", nullptr},
      {u"", nullptr},  // not ICU's default converter
      {u"utf-8*ja", nullptr},
      {u"\u65e5\u672c", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.charset)));
    const TQmHeaderCoderClass coder = HeaderCoderList().ByCharSet(c.charset);
    if (!c.coder) {
      EXPECT_EQ(coder, nullptr);
    } else {
      // Has to stop the test here: typeid applied to a dereferenced null pointer throws
      // std::bad_typeid.
      ASSERT_NE(coder, nullptr);
      EXPECT_EQ(typeid(*coder), *c.coder);
    }
  }
}

TEST(HeaderCoderTest, ListAddsEachCoderOnceAndSearchesFromTheLast) {
  const TQmHeaderCoderPlain plain;
  const TQmHeaderCoderCodePage codePage;
  TQmHeaderCoderList list;
  list.AddHeaderCoder(&plain);
  list.AddHeaderCoder(&codePage);
  // The repeated add must not move the coder to the end; if it did, the search for ISO-8859-1
  // below would find plain instead of codePage.
  list.AddHeaderCoder(&plain);
  EXPECT_EQ(list.Coders().size(), 2u);
  EXPECT_EQ(list.ByCharSet(u"ISO-8859-1"), &codePage);  // ICU knows it too, and came last
  EXPECT_EQ(list.ByCharSet(u"X-NONE"), nullptr);
}

TEST(HeaderCoderTest, DecodesBytesByCharset) {
  struct Case {
    const char16_t* charset;
    std::string bytes;
    std::u16string text;
  };
  // In the first ISO-2022-JP row the bytes $" are 0x24 0x22 and become 0x82 0xA0, and F| is 0x46
  // 0x7C and becomes 0x93 0xFA; after ESC ( B the letter a is a single byte again. In the last row
  // ESC has only one byte after it, so it alone is dropped and the $ stays as text.
  const Case cases[] = {
      {u"iso-8859-1", "caf\xE9\x80", u"caf\u00e9\u0080"},
      {u"utf-8", "\xE6\x97\xA5\xF0\x9F\x98\x80", u"\u65e5\U0001F600"},
      {u"utf-8", "ok\xFF", u""},        // invalid: nothing
      {u"utf-8", "\xC0\xAF", u""},      // overlong
      {u"utf-8", "\xED\xA0\x80", u""},  // a surrogate
      {u"utf-8", "\xE6\x97", u""},      // cut short
      {u"utf-7", "+ZeVnLIqe-", u"\u65e5\u672c\u8a9e"},
#ifdef _WIN32
      {u"utf-7", "+ZeV!", u"\u65e5!"},  // Windows decodes a malformed word as far as it can
#else
      {u"utf-7", "+ZeV!", u""},
#endif
      {u"Shift_JIS", "\x93\xFA\x96\x7B\x87\x40", u"\u65e5\u672c\u2460"},
      {u"EUC-JP", "\xC6\xFC\xCB\xDC", u"\u65e5\u672c"},
      // ISO-2022-JP gives the Shift_JIS byte values of each pair, one character per byte.
      {u"ISO-2022-JP", "\x1B$B$\"F|\x1B(Ba",
       u"\u0082\u00a0\u0093\u00fa"
       u"a"},
      {u"ISO-2022-JP", "a\x1B(Jb\x1B$B$", u"ab"},  // other escapes skipped; odd byte dropped
      {u"ISO-2022-JP", "x\x1B$", u"x$"},           // an escape cut short goes alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const TQmHeaderCoderClass coder = HeaderCoderList().ByCharSet(c.charset);
    ASSERT_NE(coder, nullptr);
    EXPECT_EQ(coder->Decode(c.charset, bytesOf(c.bytes)), c.text);
  }
}

TEST(HeaderCoderTest, JisPairsMapToShiftJis) {
  struct Case {
    uint8_t j1, j2, s1, s2;
  };
  // The pairs sit on the edges of the formula: trail 0x60 lies just past the gap at 0x7F, and rows
  // 0x5E and 0x5F lie on either side of the jump in lead bytes. For 0x5F 0x21 the lead is 0x30 +
  // 0xB0 = 0xE0 and the trail 0x21 + 0x1F = 0x40.
  const Case cases[] = {{0x21, 0x21, 0x81, 0x40}, {0x24, 0x22, 0x82, 0xA0},
                        {0x46, 0x7C, 0x93, 0xFA}, {0x21, 0x60, 0x81, 0x80},
                        {0x5E, 0x7E, 0x9F, 0xFC}, {0x5F, 0x21, 0xE0, 0x40},
                        {0x60, 0x21, 0xE0, 0x9F}, {0x74, 0x26, 0xEA, 0xA4}};
  for (const Case& c : cases) {
    uint8_t s1 = 0, s2 = 0;
    jisToShiftJis(c.j1, c.j2, s1, s2);
    // Converted to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(s1, c.s1) << int{c.j1} << "," << int{c.j2};
    EXPECT_EQ(s2, c.s2) << int{c.j1} << "," << int{c.j2};
  }
  const TQmHeaderCoder2022JP coder;  // encoding reverses it
  // The bytes come back exactly because they use just the two escapes Encode writes, each at a
  // change of mode, and end in single-byte mode; Decode drops other escapes, so those could not
  // return.
  const TQmBytes jis = bytesOf("a\x1B$B$\"F|\x1B(Bb");
  EXPECT_EQ(coder.Encode(u"ISO-2022-JP", coder.Decode(u"ISO-2022-JP", jis)), jis);
}

}  // namespace
}  // namespace quillmark::message
