// Letter case as the user's locale has it: ICU on Linux, CompareStringW and LCMapStringW on
// Windows (under Wine in CI), with the same answers for the texts the program compares.
#include "platform/case_fold.h"

#include <gtest/gtest.h>

namespace quillmark::platform {
namespace {

TEST(CaseFoldTest, IgnoresLetterCaseButNotAccents) {
  EXPECT_TRUE(SameTextIgnoringCase(u"\u00c9t\u00e9", u"\u00e9T\u00c9"));  // Été, éTÉ
  EXPECT_FALSE(SameTextIgnoringCase(u"\u00c9", u"E"));
  EXPECT_TRUE(SameTextIgnoringCase(u"\u0414\u0410\u0422\u0410", u"\u0434\u0430\u0442\u0430"));
  EXPECT_TRUE(SameTextIgnoringCase(u"\uff24\uff41\uff54\uff45", u"\uff44\uff21\uff34\uff25"));
  EXPECT_FALSE(SameTextIgnoringCase(u"\u65e5\u4ed8", u"\u65e5"));
}

TEST(CaseFoldTest, UpperCasesLetterByLetter) {
  EXPECT_EQ(UpperCase(u".eml"), u".EML");
  EXPECT_EQ(UpperCase(u".\u00e9ml"), u".\u00c9ML");
  EXPECT_EQ(UpperCase(u".\uff45\uff4d\uff4c"), u".\uff25\uff2d\uff2c");
  EXPECT_EQ(UpperCase(u"\u65e5\u672c.eml"), u"\u65e5\u672c.EML");
}

}  // namespace
}  // namespace quillmark::platform
