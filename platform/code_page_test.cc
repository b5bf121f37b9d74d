// The character sets the header words name, converted the same on both systems: ICU on Linux,
// Windows code pages (under Wine in CI) on Windows.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::platform {
namespace {

// Where char is signed, "\x93" is negative; the conversion to uint8_t brings back 0x93.
std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(CodePageTest, DecodesTheCommonEastAsianCharsets) {
  struct Case {
    const char16_t* charSet;
    std::string bytes;
    const char16_t* text;
  };
  // The lower-case "shift_jis" row checks that letter case in the name does not matter.
  const Case cases[] = {
      {u"Shift_JIS", "\x93\xfa\x96\x7b", u"日本"},
      {u"shift_jis", "\x83\x81\x81\x5b\x83\x8b", u"メール"},
      {u"EUC-JP", "\xc6\xfc\xcb\xdc", u"日本"},
      {u"Big5", "\xa4\xa4\xa4\xe5", u"中文"},
      {u"EUC-KR", "\xc7\xd1\xb1\xb9", u"한국"},
      {u"GBK", "\xd6\xd0\xce\xc4", u"中文"},
      {u"UTF-7", "+ZeVnLA-", u"日本"},
  };
  for (const Case& c : cases) {
    // Reports the index of the failing row; c must be a reference into cases for the subtraction
    // to work.
    SCOPED_TRACE(&c - cases);
    EXPECT_TRUE(HasCharSet(c.charSet));
    EXPECT_EQ(DecodeCharSet(c.charSet, bytes(c.bytes), Unmappable::Substitute), c.text);
    // Fail keeps a substitution character from passing as a real mapping on the way back.
    EXPECT_EQ(EncodeCharSet(c.charSet, c.text, Unmappable::Fail), bytes(c.bytes));
  }
}

TEST(CodePageTest, UnknownCharsetsHaveNoConversion) {
  // Covers an unlisted name, the empty one, one with a space and one outside ASCII.
  for (const char16_t* name : {u"x-none", u"", u"Shift JIS", u"日本"}) {
    EXPECT_FALSE(HasCharSet(name));
    EXPECT_EQ(DecodeCharSet(name, bytes("abc"), Unmappable::Substitute), u"");
  }
}

TEST(CodePageTest, FailingConversionGivesNothing) {
  // Shift_JIS has no é. With Substitute only a non-empty result is expected, because Windows may
  // write a plain e where ICU writes its substitution character.
  EXPECT_EQ(EncodeCharSet(u"Shift_JIS", u"\u00e9", Unmappable::Fail), std::vector<uint8_t>());
  EXPECT_FALSE(EncodeCharSet(u"Shift_JIS", u"\u00e9", Unmappable::Substitute).empty());
}

}  // namespace
}  // namespace quillmark::platform
