#include "common/text_convert.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillmark::common {
namespace {

TEST(TextConvertTest, DecodesUtf8) {
  EXPECT_EQ(TextFromUtf8("mail.eml"), u"mail.eml");
  EXPECT_EQ(TextFromUtf8("\xe6\x97\xa5\xe4\xbb\x98"), u"日付");
  EXPECT_EQ(TextFromUtf8("\xf0\x9f\x93\xa7"), u"\U0001F4E7");
  EXPECT_EQ(TextToUtf8(u"日付\U0001F4E7"), "\xe6\x97\xa5\xe4\xbb\x98\xf0\x9f\x93\xa7");
}

TEST(TextConvertTest, StrayBytesBecomeLoneSurrogatesAndGoBack) {
  const std::string cases[] = {
      std::string("\xff"),
      std::string("a\x80z"),
      std::string("\xc0\xaf"),                      // overlong "/"
      std::string("\xed\xa0\x80"),                  // an encoded surrogate
      std::string("\xf4\x90\x80\x80"),              // above U+10FFFF
      std::string("\xe6\x97"),                      // cut short
      std::string("\xf0\x90\x82\x80\xed\xb2\x80"),  // U+10080 (low half DC80) then junk
      std::string("nul\0inside", 10),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    const std::u16string text = TextFromUtf8(bytes);
    EXPECT_EQ(PathToBytes(text), bytes);
    std::u16string appended = u"dir/日/";
    AppendTextFromUtf8(appended, bytes);
    EXPECT_EQ(appended, u"dir/日/" + text);
  }
  EXPECT_EQ(TextFromUtf8("a\xffz"),
            u"a\xdcff"
            u"z");
  EXPECT_EQ(TextToUtf8(u"a\xdcff"
                       u"z"),
            "a\xef\xbf\xbdz");  // shown as U+FFFD
}

TEST(TextConvertTest, StrictDecodingRefusesWhatLenientDecodingEscapes) {
  struct Case {
    std::string bytes;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"\xe6\x97\xa5\xf0\x9f\x98\x80", u"\u65e5\U0001F600"},
      {"\xc2\x80\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", u"\u0080\u07ff\uffff\U0010FFFF"},
      {"ok\xff", std::nullopt},
      {"\xc0\xaf", std::nullopt},          // overlong "/"
      {"\xe0\x9f\xbf", std::nullopt},      // overlong U+07FF
      {"\xed\xa0\x80", std::nullopt},      // an encoded surrogate
      {"\xf4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"\xe6\x97", std::nullopt},          // cut short at the end
      {"\xe6\x97x", std::nullopt},         // cut short by an ASCII byte
      {"\x80", std::nullopt},              // a lone continuation byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(TextFromStrictUtf8(c.bytes), c.expected);
    // Where both accept, both agree.
    if (c.expected) {
      EXPECT_EQ(TextFromUtf8(c.bytes), *c.expected);
    }
  }
}

TEST(TextConvertTest, CodePointAtJoinsOnlyWellFormedPairs) {
  struct Case {
    std::u16string text;
    size_t at;
    char32_t codePoint;
    size_t units;
  };
  const Case cases[] = {
      {u"a", 0, u'a', 1},
      {u"\U0001F4E7", 0, 0x1F4E7, 2},
      {u"\U0010FFFF", 0, 0x10FFFF, 2},
      {u"\U0001F4E7", 1, 0xDCE7, 1},    // the low half alone
      {u"\xd83d", 0, 0xD83D, 1},        // a high half at the end
      {u"\xd83dx", 0, 0xD83D, 1},       // a high half before no low half
      {u"\xdce7\xd83d", 0, 0xDCE7, 1},  // low before high is no pair
      {u"\xd83d\xd83d\xdce7", 1, 0x1F4E7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    size_t units = 0;
    EXPECT_EQ(CodePointAt(c.text, c.at, units), c.codePoint);
    EXPECT_EQ(units, c.units);
  }
  EXPECT_TRUE(IsSurrogate(0xD800));
  EXPECT_TRUE(IsSurrogate(0xDFFF));
  EXPECT_FALSE(IsSurrogate(0xD7FF));
  EXPECT_FALSE(IsSurrogate(0xE000));
  EXPECT_FALSE(IsSurrogate(0x1F4E7));
}

TEST(TextConvertTest, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(PathToBytes(TextFromUtf8(all)), all);
}

}  // namespace
}  // namespace quillmark::common
