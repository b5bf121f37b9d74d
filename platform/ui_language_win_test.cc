#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmark::platform {
namespace {

// The UI language's id becomes the locale name the catalogs are chosen by.
TEST(UiLanguageTest, NamesTheUiLanguage) {
  struct Case {
    uint16_t Id;
    const char* Name;
  };
  const Case cases[] = {
      {0x0409, "en-US"}, {0x0809, "en-GB"}, {0x0411, "ja-JP"}, {0x0407, "de-DE"},
      {0x040C, "fr-FR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LanguageNameOf(c.Id), c.Name);
  }
}

TEST(UiLanguageTest, TheEnglishCatalogIsCompiledIn) {
  const std::optional<std::string> english = ReadCatalog("en");
  ASSERT_TRUE(english);
  EXPECT_GT(english->size(), 28u);
  EXPECT_FALSE(ReadCatalog("xx"));
}

}  // namespace
}  // namespace quillmark::platform
