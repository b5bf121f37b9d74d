/*
 * Runs tables of cases through TakeParameter and IsMediaType. A TakeParameter case checks both
 * results of one call, the value returned and the header text left behind, so parsing, removal and
 * quoting are covered together. The IsMediaType cases set a bare type such as "text" against a
 * whole media type.
 */
#include "message/header_parameter.h"

#include <gtest/gtest.h>

namespace quillmark::message {
namespace {

TEST(TakeParameterTest, TakesOneParameterAndWritesTheRestAgain) {
  struct Case {
    const char16_t* value;
    const char16_t* name;
    const char16_t* taken;
    const char16_t* rest;
  };
  const Case cases[] = {
      {u"text/html; charset=\"iso-2022-jp\"", u"charset", u"iso-2022-jp", u"text/html"},
      {u"text/plain; format=flowed; charset=UTF-8", u"charset", u"UTF-8",
       u"text/plain; format=flowed"},
      {u"multipart/mixed; boundary=\"b1\"", u"BOUNDARY", u"b1", u"multipart/mixed"},
      {u"  TEXT/PLAIN  ", u"charset", u"", u"TEXT/PLAIN"},
      {u"a; x=\"q\\\"uote\\\\\"; y=1", u"y", u"1", u"a; x=\"q\\\"uote\\\\\""},
      {u"a; x=\"line\\\rbreak\"", u"none", u"", u"a; x=\"line\\\rbreak\""},
      {u"a; x=\"unterminated; y=1", u"x", u"", u"a"},
      {u"a; x=; =y; z=1", u"z", u"1", u"a"},  // empty names and values go
      {u"a; x = \"b c\" ;y=d/e", u"none", u"", u"a; x=\"b c\"; y=d"},
      {u"a; flag; x=1", u"x", u"1", u"a"},    // a name without "=" has no value
      {u"a;x=1;X=2", u"x", u"1", u"a; X=2"},  // the first one is taken
      {u"a; n=(x)", u"none", u"", u"a"},      // a special ends a token at once
      {u"; x=1", u"x", u"1", u""},            // no media item: nothing
      {u"", u"charset", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
    // TakeParameter rewrites its argument in place, so each case works on its own copy.
    std::u16string value = c.value;
    EXPECT_EQ(TakeParameter(value, c.name), c.taken);
    // Compared even when the name is absent, because the header is written again regardless:
    // "y=d/e" comes back as "y=d", the slash having ended the token.
    EXPECT_EQ(value, c.rest);
  }
}

TEST(IsMediaTypeTest, TypeAloneOrWholeMediaType) {
  struct Case {
    const char16_t* value;
    const char16_t* type;
    bool is;
  };
  // A bare "text" needs a slash after it in the value, so "text" and "textual/x" both fail. The
  // last case fails because the value is cut at its ";" while the type is not.
  const Case cases[] = {
      {u"TEXT/PLAIN", u"text", true},
      {u" text/html ; charset=x", u"text/html", true},
      {u"text/html", u"TEXT/HTML", true},
      {u"text", u"text", false},
      {u"textual/x", u"text", false},
      {u"multipart/mixed", u"text", false},
      {u"text/plain; x", u"text/plain; x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
    EXPECT_EQ(IsMediaType(c.value, c.type), c.is);
  }
}

}  // namespace
}  // namespace quillmark::message
