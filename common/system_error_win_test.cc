// The Windows side of the system texts and of making paths absolute. The wording of the texts is
// the system's (Wine words them differently from Windows), so only their shape is pinned here.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/system_error.h"
#include "tests/support/fixed_current_directory.h"

namespace quillmark::common {
namespace {

using testing::FixedCurrentDirectory;

TEST(SystemErrorTextTest, DropsTheClosingLineBreakAndDot) {
  for (const int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                         ERROR_INVALID_PARAMETER}) {
    SCOPED_TRACE(code);
    const std::u16string text = SystemErrorText(code);
    ASSERT_FALSE(text.empty());
    EXPECT_GT(text.back(), u' ');
    EXPECT_NE(text.back(), u'.');
  }
  EXPECT_NE(SystemErrorText(ERROR_FILE_NOT_FOUND), SystemErrorText(ERROR_ACCESS_DENIED));
}

TEST(MakeAbsolutePathTest, JoinsAndTidiesByWindowsRules) {
  const FixedCurrentDirectory files("C:\\Users\\u\\Mail");
  struct Case {
    const char16_t* path;
    const char16_t* absolute;
  };
  const Case cases[] = {
      {u"a.eml", u"C:\\Users\\u\\Mail\\a.eml"},
      {u".\\x\\\\y/../a.eml", u"C:\\Users\\u\\Mail\\x\\a.eml"},
      {u"..\\..\\..\\..\\a", u"C:\\a"},
      {u"\\abs\\.\\b\\", u"C:\\abs\\b"},
      {u"D:\\x/y", u"D:\\x\\y"},
      {u"c:sub\\a.eml", u"C:\\Users\\u\\Mail\\sub\\a.eml"},  // the current folder's drive
      {u"D:sub", u"D:\\sub"},                                // another drive: from its root
      {u"\\\\server\\share\\x\\..\\..\\a", u"\\\\server\\share\\a"},
      {u"\\\\?\\C:\\x\\..\\a", u"\\\\?\\C:\\x\\..\\a"},  // taken as it is
      {u"", u"C:\\Users\\u\\Mail"},
      {u"C:\\", u"C:\\"},
      {u"日本\\メール.eml", u"C:\\Users\\u\\Mail\\日本\\メール.eml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    std::u16string absolute;
    EXPECT_EQ(MakeAbsolutePath(c.path, files, absolute), 0);
    EXPECT_EQ(absolute, c.absolute);
  }
}

TEST(MakeAbsolutePathTest, ReportsAVanishedCurrentFolder) {
  const FixedCurrentDirectory files("", ERROR_PATH_NOT_FOUND);
  std::u16string absolute;
  EXPECT_EQ(MakeAbsolutePath(u"a.eml", files, absolute), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(MakeAbsolutePath(u"\\a.eml", files, absolute), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(MakeAbsolutePath(u"C:\\a.eml", files, absolute), 0);
  EXPECT_EQ(MakeAbsolutePath(u"\\\\server\\share\\a.eml", files, absolute), 0);
}

}  // namespace
}  // namespace quillmark::common
