// Windows' path rules that the folder search and the extension test rely on. (Making paths
// absolute is tested through common's MakeAbsolutePath.)
#include <gtest/gtest.h>

#include <string>

#include "platform/path_syntax.h"

namespace quillmark::platform {
namespace {

TEST(WindowsPathSyntaxTest, ChecksLengthFormatAndCharactersInThatOrder) {
  // The longest path allowed without the prefix: the limit of 260 includes the terminating NUL, so
  // one more character is too many.
  const std::u16string longPath = u"C:\\" + std::u16string(256, u'x');  // 259 characters
  struct Case {
    std::u16string path;
    PathProblem expected;
  };
  // longPath + ":" has two faults, its length and a misplaced colon, and must report the length.
  // The "\\?\" prefix lifts the length limit but not the colon rule: a colon may then stand only
  // at index 5, so the one at index 8 of "\\?\C:\a:b" is refused.
  const Case cases[] = {
      {u"C:\\Mail\\2011", PathProblem::None},
      {longPath, PathProblem::None},
      {longPath + u"y", PathProblem::TooLong},
      {u"\\\\?\\" + longPath + u"y", PathProblem::None},
      {u"\\\\?\\C:\\a:b", PathProblem::UnsupportedFormat},
      {u"C:\\a:b", PathProblem::UnsupportedFormat},
      {longPath + u":", PathProblem::TooLong},
      {u"C:\\a|b", PathProblem::InvalidCharacters},
      {u"C:\\a\"b", PathProblem::InvalidCharacters},
      {u"C:\\a\tb", PathProblem::InvalidCharacters},
      {u"\\\\server\\share\\\u65e5\u672c", PathProblem::None},
  };
  for (const Case& c : cases) {
    // c is a reference into cases, so the pointer difference is the index of the failing row.
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(CheckFolderPath(c.path), c.expected);
  }
}

TEST(WindowsPathSyntaxTest, SeparatorsDrivesAndPatterns) {
  EXPECT_EQ(kPathSeparator, u'\\');
  for (const char16_t c : {u'\\', u'/', u':'}) EXPECT_TRUE(IsPathDelimiter(c));
  EXPECT_FALSE(IsPathDelimiter(u'.'));
  EXPECT_TRUE(IsValidNamePattern(u"*.EML"));
  EXPECT_TRUE(IsValidNamePattern(u"a?.eml"));
  const char16_t* const bad[] = {u"a\\*.eml", u"a/*", u"c:*", u"a|b", u"<x>", u"\x01"};
  for (const char16_t* const& pattern : bad) {
    SCOPED_TRACE(&pattern - bad);
    EXPECT_FALSE(IsValidNamePattern(pattern));
  }
}

}  // namespace
}  // namespace quillmark::platform
