#include "common/system_error.h"

#include <errno.h>
#include <gtest/gtest.h>

namespace quillmark::common {
namespace {

TEST(SystemErrorTextTest, DropsTrailingBlanksAndDots) {
  EXPECT_EQ(SystemErrorText(ENOENT), u"No such file or directory");
  EXPECT_EQ(SystemErrorText(EACCES), u"Permission denied");
  EXPECT_EQ(SystemErrorText(EINVAL), u"Invalid argument");
}

class FixedCurrentDirectory : public platform::FileSystem {
 public:
  explicit FixedCurrentDirectory(std::string current, int error = 0)
      : FCurrent(std::move(current)), FError(error) {}
  platform::FileStatus Status(const std::string&, bool) const override { return {}; }
  platform::DirectoryListing ListDirectory(const std::string&) const override { return {}; }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string&, int&) const override {
    return nullptr;
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string&, bool,
                                                                 int&) const override {
    return nullptr;
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string&, int&) const override {
    return nullptr;
  }
  int CurrentDirectory(std::string& path) const override {
    path = FCurrent;
    return FError;
  }

 private:
  std::string FCurrent;
  int FError;
};

TEST(MakeAbsolutePathTest, JoinsAndTidiesByTheText) {
  const FixedCurrentDirectory files("/home/u/mail");
  struct Case {
    const char16_t* path;
    const char16_t* absolute;
  };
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
