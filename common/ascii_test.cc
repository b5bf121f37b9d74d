/*
 * Checks the ASCII helpers where their ranges begin and end, with char16_t and with plain char
 * input. The tables hold the characters just outside the letters and digits, and non-ASCII letters
 * and digits which a wider rule would accept.
 */
#include "common/ascii.h"

#include <gtest/gtest.h>

namespace quillmark::common {
namespace {

TEST(AsciiTest, OnlyAsciiLettersChangeCase) {
  struct Case {
    char16_t c;
    char16_t lower;
  };
  // '@' and '[' stand right beside 'A' and 'Z', and '`' right before 'a', so a range that is one
  // too wide fails here.
  const Case cases[] = {
      {u'A', u'a'},     {u'Z', u'z'}, {u'@', u'@'}, {u'[', u'['},
      {u'a', u'a'},     {u'`', u'`'}, {u'0', u'0'}, {0x00C0, 0x00C0},  // À stays
      {0x0130, 0x0130},                                                // İ stays
      {0xFF21, 0xFF21},                                                // fullwidth A stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(AsciiLower(c.c), c.lower);
  }
  // Bytes above 0x7F are negative chars here; they stay as they are.
  EXPECT_EQ(AsciiLower('\xC1'), '\xC1');
  EXPECT_EQ(AsciiLower('E'), 'e');
}

TEST(AsciiTest, SameTextIgnoringCaseNeedsTheWholeOfBothTexts) {
  EXPECT_TRUE(SameAsciiTextIgnoringCase(u"Date", u"dATE"));
  EXPECT_TRUE(SameAsciiTextIgnoringCase(u"", u""));
  // A prefix is tried in both orders, so that neither text's length alone may decide.
  EXPECT_FALSE(SameAsciiTextIgnoringCase(u"Date", u"Dates"));
  EXPECT_FALSE(SameAsciiTextIgnoringCase(u"Dates", u"Date"));
  EXPECT_FALSE(SameAsciiTextIgnoringCase(u"Date", u""));
  // 0x40 and 0x60 differ by 0x20 just as 'A' and 'a' do; masking that bit without a letter test
  // would match them.
  EXPECT_FALSE(SameAsciiTextIgnoringCase(u"@", u"`"));            // no letters: no case to ignore
  EXPECT_FALSE(SameAsciiTextIgnoringCase(u"\u00c9", u"\u00e9"));  // É and é: not ASCII
  EXPECT_TRUE(SameAsciiTextIgnoringCase(std::string_view("EML"), std::string_view("eml")));
  EXPECT_FALSE(SameAsciiTextIgnoringCase(std::string_view("eml"), std::string_view("em")));
}

TEST(AsciiTest, HexDigitValues) {
  struct Case {
    char16_t c;
    int value;
  };
  // 0x0130 has the low byte 0x30, which is '0': cutting the value to a char would give 0.
  const Case cases[] = {
      {u'0', 0},    {u'9', 9},  {u'a', 10}, {u'f', 15},   {u'A', 10},
      {u'F', 15},   {u'/', -1}, {u':', -1}, {u'@', -1},   {u'G', -1},
      {u'`', -1},   {u'g', -1}, {u' ', -1}, {0x0660, -1},  // Arabic-Indic zero
      {0xFF10, -1},                                        // fullwidth zero
      {0x0130, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(HexDigitValue(c.c), c.value);
  }
  EXPECT_EQ(HexDigitValue('c'), 12);
  // Without its top bit, 0xB0 would be '0' (0x30).
  EXPECT_EQ(HexDigitValue('\xB0'), -1);
}

}  // namespace
}  // namespace quillmark::common
