/*
 * Checks the text helpers on literal inputs: trimming, folding CR LF, searching, cutting at a
 * delimiter, reading integers and comparing without regard to case. The tests share no state, and
 * the larger sets of inputs sit in tables whose loop sets a SCOPED_TRACE, so that a failure names
 * its row. Where a helper has several forms, they are held to one another: trimming in place must
 * equal the copying trim, and the conversions must agree on what is a number.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::common {
namespace {

TEST(TrimTest, RemovesEveryCodeUpToBlankAndNothingElse) {
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // the a would make it \x1a. U+007F lies above the blank, so it stays and shields the \x1f and
  // the blank before it.
  EXPECT_EQ(Trim(u"\t\r\n \x01"
                 u"a b\x1f \x7f"),
            u"a b\x1f \x7f");
  EXPECT_EQ(Trim(u" \u00a0x\u3000 "), u"\u00a0x\u3000");  // no-break and ideographic blanks stay
  EXPECT_EQ(TrimLeft(u"  a  "), u"a  ");
  EXPECT_EQ(TrimRight(u"  a  "), u"  a");
  EXPECT_EQ(Trim(u"   "), u"");
  // The explicit length keeps both NULs in the text; without it the text would end at the first
  // one and be empty.
  EXPECT_EQ(Trim(std::u16string(u"\0a\0", 3)), u"a");
}

TEST(TrimTest, ViewsInPlaceAndOtherBlanksFollowTheSameRule) {
  const std::u16string text = u"\t a \x7f b \n";
  EXPECT_EQ(TrimView(text), u"a \x7f b");
  EXPECT_EQ(TrimLeftView(text), u"a \x7f b \n");
  EXPECT_EQ(TrimRightView(text), u"\t a \x7f b");
  EXPECT_EQ(TrimView(u" \x01 "), u"");
  for (const std::u16string& original :
       {text, std::u16string(u" "), std::u16string(u"x"), std::u16string(u"")}) {
    std::u16string inPlace = original;
    TrimInPlace(inPlace);
    EXPECT_EQ(inPlace, Trim(original));
  }
  // A caller may count more as blank; the ends are still all that go.
  const auto blankOrNoBreak = [](char16_t c) { return IsTrimmed(c) || c == 0x00A0; };
  EXPECT_EQ(TrimViewIf(u"\u00a0 y\u00a0z \u00a0", blankOrNoBreak), u"y\u00a0z");
  EXPECT_EQ(TrimLeftViewIf(u"\u00a0\u00a0", blankOrNoBreak), u"");
}

TEST(CrLfToLfTest, OnlyPairsBecomeLineFeeds) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"a\r\nb\r\n", u"a\nb\n"},
      {u"\r\r\n\n", u"\r\n\n"},    // the CR before the pair stays
      {u"a\rb\n\r", u"a\rb\n\r"},  // lone CRs, LF CR: unchanged
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.text));
    EXPECT_EQ(CrLfToLf(c.text), c.expected);
  }
}

TEST(PositionOfTest, IsOneBasedAndCaseSensitive) {
  EXPECT_EQ(PositionOf(u"-", u"12-Jan"), 3u);
  EXPECT_EQ(PositionOf(u"am", u"10:00 AM"), 0u);
  EXPECT_EQ(PositionOf(u"AM", u"AM"), 1u);
  EXPECT_EQ(PositionOf(u"x", u""), 0u);
  // An empty part counts as not found, unlike in std::u16string::find, which would report index 0.
  EXPECT_EQ(PositionOf(u"", u"abc"), 0u);
}

// Each place of the first character is tried in turn, also inside a partial match before it,
// and a first character too near the end for the rest is no match.
TEST(PositionOfTest, FindsTheFirstWholeOccurrence) {
  struct Case {
    const char16_t* part;
    const char16_t* text;
    size_t expected;
  };
  // Positions count from 1. In the APPM row the P at index 23 is followed by another P, so the
  // match starts at index 24 and the answer is 25, ahead of the PM at the end.
  const Case cases[] = {
      {u"AM", u"AAM", 2},
      {u"AM", u"A APM AM", 7},
      {u"aab", u"aaaab", 3},
      {u"ab", u"xxxa", 0},
      {u"abc", u"ab", 0},
      {u"PM", u"10:00:00 +0900 (Tokyo APPM) PM", 25},
      {u"+0900", u"Wed, 12 Jan 2011 10:00:00 +0900", 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(std::u16string(c.part) + u" in " + c.text));
    EXPECT_EQ(PositionOf(c.part, c.text), c.expected);
  }
}

TEST(TakeUpToTest, CutsAtFirstDelimiter) {
  std::u16string source = u"a b c";
  // The calls work on one source in turn, so their order matters: false leaves it whole, true
  // removes the piece together with the delimiter after it.
  EXPECT_EQ(TakeUpTo(source, u" ", false), u"a");
  EXPECT_EQ(source, u"a b c");
  EXPECT_EQ(TakeUpTo(source, u" ", true), u"a");
  EXPECT_EQ(source, u"b c");
  EXPECT_EQ(TakeUpTo(source, u"::", true), u"b c");  // absent: all of it, source emptied
  EXPECT_EQ(source, u"");
  source = u"x";
  EXPECT_EQ(TakeUpTo(source, u"-", false), u"x");
  EXPECT_EQ(source, u"x");
  source = u" lead";
  // A delimiter at the very start gives an empty piece, and only that delimiter is removed.
  EXPECT_EQ(TakeUpTo(source, u" ", true), u"");
  EXPECT_EQ(source, u"lead");
}

TEST(CharAtIsTest, FalseBeyondTheEnd) {
  EXPECT_TRUE(CharAtIs(u"Mon,12", 4, u','));
  // Positions count from 1, so 0 is outside the text just as 5 is in one of four characters.
  EXPECT_FALSE(CharAtIs(u"Mon,", 5, u' '));
  EXPECT_FALSE(CharAtIs(u"Mon", 0, u'M'));
  EXPECT_TRUE(CharAtIs(u"Mon", 1, u'M'));
}

TEST(TrimmedTextToIntTest, AcceptsEveryListedForm) {
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t value;
  };
  // A sign goes before the hex prefix, not after it. Hex digits fill a 32-bit pattern, so
  // $FFFFFFFF is -1, while decimal input stops at 2147483647.
  const Case cases[] = {
      {u"0", true, 0},
      {u" 42 ", true, 42},
      {u"+7", true, 7},
      {u"-1", true, -1},
      {u"007", true, 7},
      {u"$1F", true, 31},
      {u"x1f", true, 31},
      {u"X10", true, 16},
      {u"0x10", true, 16},
      {u"0XfF", true, 255},
      {u"-$10", true, -16},
      {u"$FFFFFFFF", true, -1},
      {u"$80000000", true, INT32_MIN},
      {u"2147483647", true, INT32_MAX},
      {u"-2147483648", true, INT32_MIN},
      {u"2147483648", false, 0},
      {u"-2147483649", false, 0},
      {u"$100000000", false, 0},
      {u"", false, 0},
      {u"   ", false, 0},
      {u"+", false, 0},
      {u"-", false, 0},
      {u"$", false, 0},
      {u"0x", false, 0},
      {u"1 2", false, 0},
      {u"12a", false, 0},
      {u"1.0", false, 0},
      {u"--1", false, 0},
      {u"+-1", false, 0},
      {u"$-1", false, 0},
      {u"\uff11", false, 0},  // a full-width digit is no digit
      {u"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // No row expects 123, so a call that reports success without storing a value fails the check
    // below.
    int32_t value = 123;
    EXPECT_EQ(TryTrimmedTextToInt(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(TrimmedTextToInt(c.text), c.value);
    } else {
      EXPECT_THROW(TrimmedTextToInt(c.text), EConvertError);
      EXPECT_EQ(TrimmedTextToIntOr(c.text, 65535), 65535);
    }
  }
}

TEST(SameTextIgnoringCaseTest, IgnoresCaseAndNothingElse) {
  EXPECT_TRUE(SameTextIgnoringCase(u"Date", u"DATE"));
  EXPECT_TRUE(SameTextIgnoringCase(u"", u""));
  EXPECT_FALSE(SameTextIgnoringCase(u"Date ", u"Date"));
  EXPECT_FALSE(SameTextIgnoringCase(u"Dat", u"Date"));
  EXPECT_TRUE(SameTextIgnoringCase(u"fév", u"FÉV"));
  EXPECT_FALSE(SameTextIgnoringCase(u"FEV", u"FÉV"));
  EXPECT_TRUE(SameTextIgnoringCase(u"aoû", u"AOÛ"));
  EXPECT_FALSE(SameTextIgnoringCase(u"aou", u"AOÛ"));
#ifdef _WIN32
  // CompareStringW takes canonically equivalent texts as equal (and Wine follows it).
  EXPECT_TRUE(SameTextIgnoringCase(u"a\u0301", u"\u00e1"));
#else
  EXPECT_FALSE(SameTextIgnoringCase(u"a\u0301", u"\u00e1"));  // composition is not case
#endif
  EXPECT_FALSE(SameTextIgnoringCase(std::u16string(u"a\0", 2), u"a"));
  // Unpaired surrogates are compared, not rejected.
  EXPECT_TRUE(SameTextIgnoringCase(u"\xdc80x", u"\xdc80X"));
  // A comparison that first turned unpaired surrogates into one replacement character would call
  // these two equal.
  EXPECT_FALSE(SameTextIgnoringCase(u"\xdc80", u"\xdc81"));
}

}  // namespace
}  // namespace quillmark::common
