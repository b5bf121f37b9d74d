#include "message/header_list.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace quillmark::message {
namespace {

TQmHeaderList listOf(std::initializer_list<std::u16string_view> lines) {
  TQmHeaderList list(QuoteRFC822);
  for (const auto line : lines) list.Add(line);
  return list;
}

std::vector<std::u16string> linesOf(const LineList& list) {
  std::vector<std::u16string> lines;
  lines.reserve(list.Count());
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

TEST(HeaderListTest, ValueOfFindsUnfoldsAndTrims) {
  // Names 256 characters longer than "Date": alike at the start and in length modulo 256.
  const std::u16string longName = u"Date" + std::u16string(256, u'x');
  const std::u16string longLine = longName + u": long";
  const std::u16string nulLine = u"Date" + std::u16string(256, u'\0') + u": nul";
  // "Date" as the start of a longer text: a comparison that reads past the name finds a match.
  const std::u16string_view dateInLongName = std::u16string_view(longName).substr(0, 4);
  struct Case {
    std::vector<std::u16string_view> lines;
    std::u16string_view name;
    std::u16string_view value;
  };
  const Case cases[] = {
      {{u"Date: Mon, 1 Jan 2001 10:00:00 +0900"}, u"Date", u"Mon, 1 Jan 2001 10:00:00 +0900"},
      {{u"Date: Mon, 1 Jan 2001 10:00:00 +0900"}, u"date", u"Mon, 1 Jan 2001 10:00:00 +0900"},
      {{u"Date: Mon, 1 Jan 2001 10:00:00 +0900"}, u"DATE", u"Mon, 1 Jan 2001 10:00:00 +0900"},
      {{u"Date : Mon, 1 Jan 2001"}, u"Date", u""},  // the name is "Date "
      {{u"Date : Mon, 1 Jan 2001"}, u"Date ", u"Mon, 1 Jan 2001"},
      {{u"Date:\t Mon, 1 Jan 2001 \t"}, u"Date", u"Mon, 1 Jan 2001"},
      {{u"Date: 10:00"}, u"Date", u"10:00"},  // only the first colon divides
      {{u"Date:"}, u"Date", u""},
      {{u"Subject: x"}, u"Date", u""},
      {{u"Date: Mon, 1 Jan 2001", u"\t10:00:00 +0900"}, u"Date", u"Mon, 1 Jan 2001 10:00:00 +0900"},
      {{u"Subject: a", u"   ", u" b"}, u"Subject", u"a b"},  // a blank continuation adds nothing
      {{u"Subject: a", u"  b   c  "}, u"Subject", u"a b   c"},
      {{u"Subject:", u" b"}, u"Subject", u"b"},
      {{u"Date: first", u"Date: second"}, u"Date", u"first"},
      {{u"X-Spam-Report: r", u"X-Spam-Status: s"}, u"x-spam-STATUS", u"s"},  // alike at the start
      {{u"To: a", u"T: b"}, u"t", u"b"},
      {{u"X: 1", u" Date: x"}, u"Date", u""},  // a continuation line, not a header
      {{u"X: 1", u" Date: x"}, u"X", u"1 Date: x"},
      {{u"X: 1", u"", u" y"}, u"X", u"1"},       // an empty line is no continuation
      {{u"X: 1", u" Date: x"}, u" Date", u"x"},  // but it has a name of its own
      {{u"no colon here ", u"Date: d"}, u"", u"no colon here"},
      {{u":lead"}, u"", u"lead"},
      {{u"D\u00e1te: accented"}, u"D\u00c1TE", u"accented"},
      {{u"Date: plain"}, u"D\u00e1te", u""},  // accents are not ignored
      {{u"\u00c4\u00d6: x", u"\u00e4\u00f6: y"}, u"\u00e4\u00f6", u"x"},
      {{u"Stra\u00dfe: x"}, u"STRASSE", u"x"},  // full case folding
      {{u"STRASSE: x"}, u"stra\u00dfe", u"x"},
      {{u"Stra\u00dfe\u00e9: a", u"STRASSE\u00c9: b"}, u"strasse\u00c9", u"a"},
      {{u"\u00e9: a", u"Strasse: b", u"Stra\u00dfe: c"}, u"STRA\u00dfE", u"b"},
      {{u"Date\u00e1: x"}, u"Date", u""},
      {{}, u"Date", u""},
      {{longLine}, u"Date", u""},
      {{nulLine}, u"Date", u""},
      {{longLine}, dateInLongName, u""},
      {{longLine, u"Date: short"}, u"date", u"short"},
      {{u"Date: short"}, longName, u""},
      {{u"Date: short", longLine}, longName, u"long"},
  };
  for (const Case& c : cases) {
    TQmHeaderList list(QuoteRFC822);
    for (const auto line : c.lines) list.Add(line);
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)));
    EXPECT_EQ(list.ValueOf(c.name), c.value);
  }
}

TEST(HeaderListTest, NamesAndEntriesByIndex) {
  TQmHeaderList list = listOf({u"Date: a", u"\tb", u" Date: c", u"X-No-Colon", u"Date: d"});
  EXPECT_EQ(list.IndexOfName(u"date"), 0);
  EXPECT_EQ(list.IndexOfName(u" date"), 2);
  EXPECT_EQ(list.IndexOfName(u""), 1);  // "\tb" has no colon
  EXPECT_EQ(list.IndexOfName(u"Missing"), -1);
  EXPECT_EQ(list.NameAt(1), u"");
  EXPECT_EQ(list.NameAt(2), u" Date");

  int index = 0;
  EXPECT_EQ(list.ReadEntryValue(index), u"a b Date: c");
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.ReadEntryValue(index), u"X-No-Colon");
  EXPECT_EQ(index, 4);
  index = 5;
  EXPECT_EQ(list.ReadEntryValue(index), u"");
  EXPECT_EQ(index, 5);
  index = -1;
  EXPECT_EQ(list.ReadEntryValue(index), u"");
  EXPECT_EQ(index, -1);
  index = 0;
  list.SkipEntry(index);
  EXPECT_EQ(index, 3);

  list.SetUnfoldLines(false);
  EXPECT_EQ(list.ValueOf(u"Date"), u"a");
  index = 0;
  list.SkipEntry(index);
  EXPECT_EQ(index, 1);
}

TEST(HeaderListTest, LookUpsFollowEveryChangeOfTheLines) {
  TQmHeaderList list = listOf({u"Subject: s", u"Date: d1"});
  list.Put(0, u"Date: d0");
  EXPECT_EQ(list.ValueOf(u"Date"), u"d0");
  list.Insert(0, u"X\u00e9: e");
  EXPECT_EQ(list.ValueOf(u"X\u00c9"), u"e");
  list.Insert(1, u"\tmore: z");
  EXPECT_EQ(list.ValueOf(u"X\u00e9"), u"e more: z");
  list.Delete(0);
  EXPECT_EQ(list.IndexOfName(u"X\u00e9"), -1);
  EXPECT_EQ(list.NameAt(0), u"\tmore");
  for (int i = 0; i < 5000; ++i) list.Put(1, u"Date: again and again " + std::u16string(40, u'x'));
  EXPECT_EQ(linesOf(list),
            (std::vector<std::u16string>{
                u"\tmore: z", u"Date: again and again " + std::u16string(40, u'x'), u"Date: d1"}));
  list.Add(list.Line(0));  // a line of the list itself
  EXPECT_EQ(list.Strings(3), u"\tmore: z");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ValueOf(u"Date"), u"");
}

// ASCII look-ups compare name keys while every name is plain ASCII, and compare in full while
// any is not: both must agree whichever lines come and go.
TEST(HeaderListTest, AsciiLookUpsFindNamesThatAreNotAsciiWhileTheyAreThere) {
  TQmHeaderList list = listOf({u"\u212aey: kelvin", u"Key: plain"});  // the Kelvin sign folds to k
  EXPECT_EQ(list.ValueOf(u"KEY"), u"kelvin");
  list.Delete(0);
  EXPECT_EQ(list.ValueOf(u"KEY"), u"plain");
  list.Insert(0, u"K\u0130: dotted");
  EXPECT_EQ(list.ValueOf(u"key"), u"plain");
  list.Put(0, u"\u212aEY: back");
  EXPECT_EQ(list.ValueOf(u"key"), u"back");
  list.Put(0, u"Other: o");
  EXPECT_EQ(list.ValueOf(u"key"), u"plain");
  EXPECT_EQ(list.ValueOf(u"\u212aey"), u"plain");  // and the other way round
  list.Add(u"Stra\u00dfe: s");
  list.SetNameValueSeparator(u"= ");  // every name worked out afresh: none has a mark now
  EXPECT_EQ(list.ValueOf(u"key"), u"");
  list.SetNameValueSeparator(u": ");
  EXPECT_EQ(list.ValueOf(u"STRASSE"), u"s");
  list.Delete(2);
  EXPECT_EQ(list.ValueOf(u"STRASSE"), u"");
  EXPECT_EQ(list.ValueOf(u"kEy"), u"plain");
  EXPECT_EQ(list.ValueOf(u"Ke"), u"");  // a key matches only a name of its length
  EXPECT_EQ(list.ValueOf(u"Kez"), u"");
}

TEST(HeaderListTest, SeparatorMarkIsTheSeparatorWithoutTrailingBlanks) {
  TQmHeaderList list = listOf({u"Date: x=1", u"Key=Value", u"Other"});
  list.SetNameValueSeparator(u"= ");
  EXPECT_EQ(list.ValueOf(u"Date: x"), u"1");
  EXPECT_EQ(list.ValueOf(u"key"), u"Value");
  EXPECT_EQ(list.IndexOfName(u"Date"), -1);
  list.SetNameValueSeparator(u"::");
  list.Add(u"A::b");
  EXPECT_EQ(list.ValueOf(u"a"), u"b");
  int index = 2;  // no mark: the value starts at position 0 + 2, as for any absent mark
  EXPECT_EQ(list.ReadEntryValue(index), u"ther");
}

TEST(HeaderListTest, WritingOperations) {
  TQmHeaderList list(QuoteRFC822);
  list.AddValue(u"Subject", u"");
  list.AddValue(u"", u"x");
  EXPECT_EQ(list.Count(), 0);
  list.AddValue(u"Subject", u"hello");
  list.SetValueOf(u"To", u"a@example.com");
  list.SetValueOf(u"subject", u"changed");
  EXPECT_EQ(linesOf(list),
            (std::vector<std::u16string>{u"subject: changed", u"To: a@example.com"}));

  list.Add(u"\tfolded rest");
  list.SetValueOf(u"To", u"");  // deletes the line and its continuation lines
  EXPECT_EQ(linesOf(list), (std::vector<std::u16string>{u"subject: changed"}));
  list.SetValueOf(u"Missing", u"");
  EXPECT_EQ(list.Count(), 1);

  list.SetFoldLength(24);  // breaks after the last blank or comma, outside quotes
  list.SetValueOf(u"To", u"alpha@example.com, beta@example.com, \"x, y\" <c@d>");
  EXPECT_EQ(linesOf(list),
            (std::vector<std::u16string>{u"subject: changed", u"To: alpha@example.com,",
                                         u" beta@example.com, \"x, y\"", u" <c@d>"}));
  EXPECT_EQ(list.ValueOf(u"To"), u"alpha@example.com, beta@example.com, \"x, y\" <c@d>");
  EXPECT_EQ(list.FoldText(u"aaaaaaaaaaaaaaaaaaaaaaaaa"), u"aaaaaaaaaaaaaaaaaaaaaaaaa");
  EXPECT_EQ(list.FoldText(u"Subject: one\r\n two three"), u"Subject: one\r\n two three");
}

TEST(HeaderListTest, SetParamOfQuotesByHeader) {
  TQmHeaderList list(QuoteRFC822);
  list.Add(u"Content-Type: text/plain; charset=us-ascii");
  list.Add(u"X-Thing: a; b=1");
  list.SetParamOf(u"Content-Type", u"charset", u"UTF-8");
  list.SetParamOf(u"Content-Type", u"name", u"a b.txt");
  list.SetParamOf(u"X-Thing", u"c", u"x.y");  // RFC 822 style: "." is special
  list.SetParamOf(u"X-Thing", u"b", u"  ");   // removes
  EXPECT_EQ(list.ValueOf(u"Content-Type"), u"text/plain; charset=UTF-8; name=\"a b.txt\"");
  EXPECT_EQ(list.ValueOf(u"X-Thing"), u"a; c=\"x.y\"");
  list.SetParamOf(u"Content-Type", u"boundary", u"x.y");  // MIME style: it is not
  EXPECT_EQ(list.ValueOf(u"Content-Type"),
            u"text/plain; charset=UTF-8; name=\"a b.txt\"; boundary=x.y");
}

TEST(HeaderListTest, CopiesBetweenListsAndPlainLists) {
  TQmHeaderList headers = listOf({u"A: 1", u" more", u"B: 2", u"C: 3"});
  TQmStringList plain;
  headers.Extract(u"a", &plain);
  headers.Extract(u"c", &plain);
  headers.Extract(u"more", nullptr);
  EXPECT_EQ(plain.Lines(), (std::vector<std::u16string>{u"1 more", u"3"}));

  TQmStringList standard{u"keep"};
  headers.AssignTo(standard);  // not cleared first
  EXPECT_EQ(standard.Lines(), (std::vector<std::u16string>{u"keep", u"A=1 more", u"B=2", u"C=3"}));

  TQmHeaderList back(QuoteRFC822);
  back.AddStrings(TQmStringList{u"X=1=2", u"NoEquals"});
  EXPECT_EQ(linesOf(back), (std::vector<std::u16string>{u"X: 1=2", u"NoEquals"}));
  back.AddStrings(headers);
  EXPECT_EQ(back.Count(), 6);
  EXPECT_EQ(back.Strings(3), u" more");
  TQmHeaderList copy(QuoteRFC822);
  copy.Add(u"old: x");
  headers.AssignTo(copy);
  EXPECT_EQ(linesOf(copy), linesOf(headers));
}

}  // namespace
}  // namespace quillmark::message
