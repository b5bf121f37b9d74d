/*
 * Feeds fixed sets of the four locale variables to LanguagesFromVariables, a null pointer standing
 * for an unset one, and compares the resulting lists in order.
 */
#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::platform {
namespace {

TEST(UiLanguageTest, ReadsTheVariablesAsGettextDoes) {
  struct Case {
    const char* LcAll;
    const char* LcMessages;
    const char* Lang;
    const char* Language;
    std::vector<std::string> Expected;
  };
  // The rows cover the precedence of the three locale variables first, then the cases where the C
  // locale or no locale overrides LANGUAGE, then LANGUAGE's own list. In "fr:en_GB::en" the empty
  // name between the colons is dropped, which leaves three.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, {}},
      {nullptr, nullptr, "en_US.UTF-8", nullptr, {"en_US.UTF-8"}},
      {nullptr, nullptr, "ja_JP.UTF-8", nullptr, {"ja_JP.UTF-8"}},
      {nullptr, "de_DE.UTF-8", "en_US.UTF-8", nullptr, {"de_DE.UTF-8"}},
      {"fr_FR", "de_DE.UTF-8", "en_US.UTF-8", nullptr, {"fr_FR"}},
      {"", "", "en_US.UTF-8", "", {"en_US.UTF-8"}},  // empty counts as unset
      // The C locale translates nothing, whatever LANGUAGE says.
      {nullptr, nullptr, "C", "en", {}},
      {nullptr, nullptr, "C.UTF-8", "en", {}},
      {nullptr, nullptr, "POSIX", "en", {}},
      {"C", nullptr, "en_US.UTF-8", nullptr, {}},
      {nullptr, nullptr, nullptr, "en", {}},
      // Otherwise LANGUAGE's list comes instead of the locale.
      {nullptr, nullptr, "de_DE.UTF-8", "fr:en_GB::en", {"fr", "en_GB", "en"}},
      {nullptr, nullptr, "en_US.UTF-8", "ja", {"ja"}},
      {nullptr, nullptr, "Chinese", nullptr, {"Chinese"}},  // only C itself is the C locale
  };
  for (const Case& c : cases) {
    // A null is shown as "-", because a std::string cannot be made from it; an empty value stays
    // empty, so the two can be told apart.
    SCOPED_TRACE(std::string(c.LcAll ? c.LcAll : "-") + " " + (c.LcMessages ? c.LcMessages : "-") +
                 " " + (c.Lang ? c.Lang : "-") + " " + (c.Language ? c.Language : "-"));
    EXPECT_EQ(LanguagesFromVariables(c.LcAll, c.LcMessages, c.Lang, c.Language), c.Expected);
  }
}

}  // namespace
}  // namespace quillmark::platform
