#include "cli/console_text.h"

#include <gtest/gtest.h>

namespace quillmark::cli {
namespace {

TEST(ConsoleTextTest, EscapesWhatCouldDriveATerminalAndKeepsEverythingElse) {
  struct Case {
    std::u16string text;
    LineBreaks lineBreaks;
    const char* terminal;  // as shown on a terminal
    const char* exact;     // as written to a file or a pipe
  };
  const Case cases[] = {
      {u"a\x1b]0;t\x07z", LineBreaks::Escape, "a\\x1b]0;t\\x07z", "a\x1b]0;t\x07z"},
      {u"\x9b"
       u"2J\x7f",
       LineBreaks::Escape, "\\u009b2J\\x7f",
       "\xc2\x9b"
       "2J\x7f"},
      {u"tab\there\rback", LineBreaks::Escape, "tab\\there\\rback", "tab\there\rback"},
      // A byte of a name that is not UTF-8 shows as itself escaped, and goes out as itself.
      {u"caf\xDCE9.eml", LineBreaks::Escape, "caf\\xe9.eml", "caf\xe9.eml"},
      {u"\xD800x", LineBreaks::Escape, "\\ud800x", "\xef\xbf\xbdx"},
      {u"abc\u202Etxt.exe", LineBreaks::Escape, "abc\\u202etxt.exe", "abc\xe2\x80\xaetxt.exe"},
      {u"日本語 \U0001F600", LineBreaks::Escape, "日本語 \xf0\x9f\x98\x80",
       "日本語 \xf0\x9f\x98\x80"},
      {u"line\nbreak", LineBreaks::Escape, "line\\nbreak", "line\nbreak"},
      // Our own multi-line texts: CR LF ends a line, a lone CR is still escaped.
      {u"one\r\ntwo\nthree\rx", LineBreaks::Keep, "one\ntwo\nthree\\rx", "one\ntwo\nthree\rx"},
      {u"a\\x1b", LineBreaks::Escape, "a\\x1b", "a\\x1b"},  // a backslash stays one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exact);
    EXPECT_EQ(ConsoleText(c.text, true, c.lineBreaks), c.terminal);
    EXPECT_EQ(ConsoleText(c.text, false, c.lineBreaks), c.exact);
  }
}

TEST(ConsoleTextTest, CountsColumnsAndFitsWithoutSplittingACharacter) {
  EXPECT_EQ(TerminalColumns(u"abc"), 3);
  EXPECT_EQ(TerminalColumns(u"ファイル。"), 10);
  EXPECT_EQ(TerminalColumns(u"e\u0301"), 1);  // a combining accent takes no column
  EXPECT_EQ(TerminalColumns(u"\U0001F600\U00020000"), 4);
  EXPECT_EQ(FitColumns(u"ファイル", 5), u"ファ");
  EXPECT_EQ(FitColumns(u"a\U00020000b", 2), u"a");  // the pair is not split
  EXPECT_EQ(FitColumns(u"abc", 10), u"abc");
  EXPECT_EQ(FitColumns(u"abc", 0), u"");
}

}  // namespace
}  // namespace quillmark::cli
