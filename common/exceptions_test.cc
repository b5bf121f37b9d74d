#include "common/exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmark::common {
namespace {

TEST(ExceptionTextTest, OwnMessageOrWhatAsUtf8) {
  EXPECT_EQ(ExceptionText(EConvertError(u"\"x\"は日付または時刻ではありません。")),
            u"\"x\"は日付または時刻ではありません。");
  EXPECT_EQ(ExceptionText(std::runtime_error("disk \xe6\x97\xa5 full")), u"disk \u65e5 full");
  // A stray byte in what() is kept (as a lone surrogate), not dropped.
  EXPECT_EQ(ExceptionText(std::runtime_error("a\xff")), u"a\xdcff");
}

TEST(ExceptionTextTest, CaughtByAnyCatch) {
  const auto textOf = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return ExceptionText(std::current_exception());
    }
  };
  EXPECT_EQ(textOf(EQmMessageCannotLoad(u"Cannot load message from file a.eml")),
            u"Cannot load message from file a.eml");
  EXPECT_EQ(textOf(std::out_of_range("index")), u"index");
  EXPECT_EQ(textOf(42), u"");  // no exception object: no text
  EXPECT_EQ(ExceptionText(std::exception_ptr()), u"");
}

}  // namespace
}  // namespace quillmark::common
