/*
 * Checks the trimmed system messages and the resolving of paths, with a fixed current folder or a
 * fixed error so that the results do not depend on where the test runs.
 */
#include "common/system_error.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "tests/support/fixed_current_directory.h"

namespace quillmark::common {
namespace {

using testing::FixedCurrentDirectory;

TEST(SystemErrorTextTest, DropsTrailingBlanksAndDots) {
  EXPECT_EQ(SystemErrorText(ENOENT), u"No such file or directory");
  EXPECT_EQ(SystemErrorText(EACCES), u"Permission denied");
  EXPECT_EQ(SystemErrorText(EINVAL), u"Invalid argument");
}

TEST(MakeAbsolutePathTest, JoinsAndTidiesByTheText) {
  const FixedCurrentDirectory files("/home/u/mail");
  struct Case {
    const char16_t* path;
    const char16_t* absolute;
  };
  // Four ".." from three folders deep stop at the root instead of failing. The lone \xdc80 is how
  // TextFromUtf8 escapes a byte that is not UTF-8, and it has to come through unchanged.
  const Case cases[] = {
      {u"a.eml", u"/home/u/mail/a.eml"},
      {u"./x//y/../a.eml", u"/home/u/mail/x/a.eml"},
      {u"../../../../a", u"/a"},
      {u"/abs/./b/", u"/abs/b"},
      {u"", u"/home/u/mail"},
      {u"/", u"/"},
      {u"日本/\xdc80.eml", u"/home/u/mail/日本/\xdc80.eml"},
  };
  for (const Case& c : cases) {
    std::u16string absolute;
    EXPECT_EQ(MakeAbsolutePath(c.path, files, absolute), 0);
    EXPECT_EQ(absolute, c.absolute);
  }
}

TEST(MakeAbsolutePathTest, ReportsAVanishedCurrentFolder) {
  const FixedCurrentDirectory files("", ENOENT);
  std::u16string absolute;
  EXPECT_EQ(MakeAbsolutePath(u"a.eml", files, absolute), ENOENT);
  EXPECT_EQ(MakeAbsolutePath(u"/a.eml", files, absolute), 0);
}

}  // namespace
}  // namespace quillmark::common
