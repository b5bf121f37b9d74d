/*
 * Checks the three readers of single header values: priority, message id brackets and comma lists.
 * The tables concentrate on input that is missing, out of range or oddly quoted, where the
 * fallback rules decide the result.
 */
#include "message/header_value.h"

#include <gtest/gtest.h>

namespace quillmark::message {
namespace {

TEST(HeaderValueTest, PriorityFromText) {
  struct Case {
    const char16_t* value;
    TQmMessagePriority priority;
  };
  // The number less 1 is held to 0 to 4, so "9" gives 8 and ends as mpLowest. In "2\t(High)" the
  // first word ends only at a blank, so the tab stays in it, the number cannot be read and the
  // default 3 gives mpNormal.
  const Case cases[] = {
      {u"1 (Highest)", mpHighest},
      {u"2", mpHigh},
      {u" 3 ", mpNormal},
      {u"4", mpLow},
      {u"5 (Lowest)", mpLowest},
      {u"urgent", mpHigh},
      {u"Non-Urgent", mpLow},
      {u"URGENT", mpHigh},
      {u"normal", mpNormal},
      {u"", mpNormal},
      {u"$2", mpHigh},
      {u"0", mpHighest},
      {u"9", mpLowest},
      {u"-7", mpHighest},
      {u"2\t(High)", mpNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
    EXPECT_EQ(PriorityFromText(c.value), c.priority);
  }
}

TEST(HeaderValueTest, EnsureMessageIdBrackets) {
  EXPECT_EQ(EnsureMessageIdBrackets(u"abc"), u"<abc>");
  EXPECT_EQ(EnsureMessageIdBrackets(u"<abc>"), u"<abc>");
  EXPECT_EQ(EnsureMessageIdBrackets(u"<abc"), u"<abc>");
  EXPECT_EQ(EnsureMessageIdBrackets(u"abc>"), u"<abc>");
  EXPECT_EQ(EnsureMessageIdBrackets(u""), u"");
}

TEST(HeaderValueTest, SplitCommaListKeepsACommaAfterOneQuote) {
  struct Case {
    const char16_t* value;
    std::vector<std::u16string> pieces;
  };
  const Case cases[] = {
      {u"comp.a, comp.b,,  comp.c ", {u"comp.a", u"comp.b", u"comp.c"}},
      {u"\"x, y\", z", {u"\"x, y\"", u"z"}},
      {u"\"a\" \"b, c\"", {u"\"a\" \"b", u"c\""}},  // three quotes protect nothing
      {u"", {}},
  };
  // Starts with an old line and is shared by the cases, so a call that failed to empty the list
  // would show up.
  TQmStringList list{u"old"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
    SplitCommaList(list, c.value);
    EXPECT_EQ(list.Lines(), c.pieces);
  }
}

}  // namespace
}  // namespace quillmark::message
