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

TEST(TextConvertTest, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(PathToBytes(TextFromUtf8(all)), all);
}

}  // namespace
}  // namespace quillmark::common
