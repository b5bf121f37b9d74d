/*
 * Checks MessageCatalog against MO files built in memory, so no installed catalog is needed. The
 * tests look up texts and plural forms, feed in damaged bytes that have to raise an Exception, and
 * run CatalogForLanguages with a reader lambda over a map of catalogs. Throughout, a translation
 * that is absent, empty or unfit leaves the source text on show, while bytes that are no catalog
 * are refused whole.
 */
#include "common/message_catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "tests/support/mo_file.h"

namespace quillmark::common {
namespace {

using testing::MoEntry;
using testing::MoFile;
using testing::MoHeader;

// Joins singular and plural with the NUL that separates them in an MO source text. The NUL is
// appended as a char, since a literal holding it would end there when read as a C string.
std::string withPlural(const char* singular, const char* plural) {
  return std::string(singular) + '\0' + plural;
}

TEST(MessageCatalogTest, TranslatesWhatItHoldsAndShowsEverythingElseAsWritten) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const MessageCatalog catalog = MessageCatalog::FromMo(
        MoFile({{"", MoHeader("nplurals=2; plural=(n != 1);")},
                {"キャンセル", "Cancel"},
                {"\"%1\"は日付または時刻ではありません。", "\"%1\" is not a date or time."},
                {"untranslated", ""}},
               bigEndian));
    EXPECT_EQ(catalog.Translate(u"キャンセル"), u"Cancel");
    EXPECT_EQ(catalog.Translate(u"\"%1\"は日付または時刻ではありません。"),
              u"\"%1\" is not a date or time.");
    EXPECT_EQ(catalog.Translate(u"キャンセル。"), u"キャンセル。");  // a longer source text
    EXPECT_EQ(catalog.Translate(u"キャン"), u"キャン");              // a shorter one
    // An empty translation counts as none, and it does not make the entry a refused one.
    EXPECT_EQ(catalog.Translate(u"untranslated"), u"untranslated");
    EXPECT_TRUE(catalog.Refused().empty());
  }
  const MessageCatalog none;
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(none.Translate(u"キャンセル"), u"キャンセル");
  // With no catalog there is no plural rule to follow, so 1 takes the singular and 0 the plural.
  EXPECT_EQ(none.TranslatePlural(u"%1 file", u"%1 files", 1), u"%1 file");
  EXPECT_EQ(none.TranslatePlural(u"%1 file", u"%1 files", 0), u"%1 files");
}

TEST(MessageCatalogTest, PluralFormsFollowTheCatalogsOwnRule) {
  struct Case {
    const char* Rule;
    std::vector<const char*> Forms;
    std::map<uint64_t, int> Expected;  // count -> form
  };
  // In the Russian rule 22 ends in 2 and 22%100 is at least 20, giving form 1, while 111 ends in 1
  // but 111%100 is 11, so it falls through to form 2. With plural=n, the count 7 is beyond the two
  // forms and gives form 0.
  const Case cases[] = {
      {"nplurals=2; plural=(n != 1);", {"one", "other"}, {{0, 1}, {1, 0}, {2, 1}, {21, 1}}},
      {"nplurals=1; plural=0;", {"only"}, {{0, 0}, {1, 0}, {5, 0}}},
      {"nplurals=2; plural=n>1;", {"one", "other"}, {{0, 0}, {1, 0}, {2, 1}}},
      // Russian: one, few, many.
      {"nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
       "n%100>=20) ? 1 : 2);",
       {"one", "few", "many"},
       {{1, 0}, {2, 1}, {5, 2}, {11, 2}, {12, 2}, {21, 0}, {22, 1}, {111, 2}, {1001, 0}}},
      // A rule that picks a form the catalog does not have: the first form.
      {"nplurals=2; plural=n;", {"one", "other"}, {{0, 0}, {1, 1}, {7, 0}}},
      // Division by zero gives 0 rather than a fault.
      {"nplurals=2; plural=n/0 + n%0;", {"zero", "other"}, {{3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rule);
    std::string forms;
    for (const char* form : c.Forms) {
      if (!forms.empty()) forms += '\0';
      forms += form;
    }
    const MessageCatalog catalog = MessageCatalog::FromMo(
        MoFile({{"", MoHeader(c.Rule)}, {withPlural("s", "p"), forms}}));
    for (const auto& [count, form] : c.Expected) {
      SCOPED_TRACE(count);
      EXPECT_EQ(catalog.TranslatePlural(u"s", u"p", count),
                TextFromUtf8(c.Forms[static_cast<size_t>(form)]));
    }
  }
}

TEST(MessageCatalogTest, TranslationWithOtherPlaceholdersIsNotTaken) {
  // The length 16 is 8 characters of "%1 Datei", the NUL and 7 of "Dateien"; without it the string
  // would end at the NUL. The second form has no %1, which is enough to refuse the whole entry.
  const MessageCatalog catalog = MessageCatalog::FromMo(MoFile({
      {"ファイル %1 は開けません。 %2 ", "Cannot open %1."},         // drops the reason
      {"%1 を作成できません。", "Cannot create %1 (%2)."},            // one too many
      {"%1: %2", "%2: %1"},                                          // another order is fine
      {withPlural("%1 file", "%1 files"), std::string("%1 Datei\0Dateien", 16)},
  }));
  EXPECT_EQ(catalog.Translate(u"ファイル %1 は開けません。 %2 "), u"ファイル %1 は開けません。 %2 ");
  EXPECT_EQ(catalog.Translate(u"%1 を作成できません。"), u"%1 を作成できません。");
  EXPECT_EQ(catalog.Translate(u"%1: %2"), u"%2: %1");
  EXPECT_EQ(catalog.TranslatePlural(u"%1 file", u"%1 files", 2), u"%1 files");
  // A refused plural entry is listed by its singular alone, and the texts come in the order they
  // were given above.
  const std::vector<std::u16string> refused = catalog.Refused();
  EXPECT_EQ(refused, (std::vector<std::u16string>{u"ファイル %1 は開けません。 %2 ",
                                                  u"%1 を作成できません。", u"%1 file"}));
}

TEST(MessageCatalogTest, RefusesBytesThatAreNoCatalog) {
  const std::string good = MoFile({{"", MoHeader("nplurals=2; plural=(n != 1);")}, {"a", "b"}});
  // Each copy below damages one spot of good, whose header is seven 4-byte fields, 28 bytes in
  // all. With little-endian fields, byte 6 set to 2 gives revision 0x00020000, and byte 11 set to
  // 0x10 makes the count 0x10000002.
  std::string badMagic = good;
  badMagic[0] = 'X';
  std::string badRevision = good;
  badRevision[6] = 2;
  std::string hugeCount = good;
  hugeCount[11] = 0x10;
  std::string tableOutside = good;
  tableOutside[15] = 0x7F;
  std::string textOutside = good;
  // A table entry is a 4-byte length and a 4-byte offset, so 28 + 8 skips the header and the first
  // entry, 4 more the length, and 3 more reach the offset's top byte.
  textOutside[28 + 8 + 4 + 3] = 0x7F;  // the offset of the second source text
  std::string longText = good;
  longText[28 + 8] = 0x70;  // the length of the second source text
  // An MO length leaves out the closing NUL, so without that byte the file still holds every
  // character of its last text.
  std::string noNul = good;
  noNul.pop_back();
  struct Case {
    const char* What;
    std::string Bytes;
  };
  // A hundred thousand parentheses or negations would exhaust the stack of a parser that recursed
  // without a limit, so the last two cases need a depth check that throws first.
  const Case cases[] = {
      {"empty", ""},
      {"shorter than its header", good.substr(0, 20)},
      {"bad magic number", badMagic},
      {"unknown revision", badRevision},
      {"more texts than bytes", hugeCount},
      {"table beyond the end", tableOutside},
      {"text beyond the end", textOutside},
      {"text longer than the file", longText},
      {"last text without its NUL", noNul},
      {"text not UTF-8", MoFile({{"a", "\xff\xfe"}})},
      {"plural rule not understood", MoFile({{"", MoHeader("nplurals=2; plural=n !! 1;")}})},
      {"plural rule without a formula", MoFile({{"", MoHeader("nplurals=2;")}})},
      {"no plural form", MoFile({{"", MoHeader("nplurals=0; plural=0;")}})},
      {"unbalanced parenthesis", MoFile({{"", MoHeader("nplurals=2; plural=(n != 1;")}})},
      {"nested too deeply",
       MoFile({{"", MoHeader("nplurals=2; plural=" + std::string(100000, '(') + "n" +
                             std::string(100000, ')') + ";")}})},
      {"negated too deeply",
       MoFile({{"", MoHeader("nplurals=2; plural=" + std::string(100000, '!') + "n;")}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_THROW(MessageCatalog::FromMo(c.Bytes), Exception);
  }
  // The undamaged bytes load, so the damaged copies fail for their damage alone.
  EXPECT_NO_THROW(MessageCatalog::FromMo(good));
}

TEST(MessageCatalogTest, PlaceholdersOfCountsOnlyPercentAndADigitFromOne) {
  // Placeholder %k sets bit k-1. A percent sign does not escape the next one, so %%2 still counts
  // as %2 and fills bit 1 between those of %1 and %3.
  EXPECT_EQ(PlaceholdersOf(u"%1 and %3, %0, 100%, %%2"), 0b111u);
  EXPECT_EQ(PlaceholdersOf(u"%9%"), 1u << 8);
  EXPECT_EQ(PlaceholdersOf(u"%"), 0u);
}

TEST(MessageCatalogTest, TheFirstLanguageWithACatalogWinsAndJapaneseNeedsNone) {
  const std::string english = MoFile({{"はい", "yes"}});
  const std::string german = MoFile({{"はい", "ja"}});
  const std::map<std::string, std::string> installed = {
      {"en", english}, {"de_AT", german}, {"fr", "not a catalog"}};
  std::vector<std::string> asked;
  const ReadCatalogBytes read = [&](const std::string& name) -> std::optional<std::string> {
    asked.push_back(name);
    const auto found = installed.find(name);
    if (found == installed.end()) return std::nullopt;
    return found->second;
  };
  struct Case {
    std::vector<std::string> Languages;
    const char16_t* Shown;
    std::vector<std::string> Asked;
  };
  // The part from "." or "@" on is dropped, then the full name is tried and then its language
  // alone: de_DE.UTF-8 asks for de_DE and de, but not for the sibling de_AT. Asking for ja ends
  // the search even with no such catalog installed, because the source texts are Japanese already.
  const Case cases[] = {
      {{}, u"はい", {"ja"}},
      {{"en_US.UTF-8"}, u"yes", {"en_US", "en"}},
      {{"en_GB@euro"}, u"yes", {"en_GB", "en"}},
      {{"en-US"}, u"yes", {"en-US", "en"}},  // as Windows names its UI language
      {{"en"}, u"yes", {"en"}},
      {{"de_DE.UTF-8"}, u"はい", {"de_DE", "de", "ja"}},
      {{"de_AT.UTF-8"}, u"ja", {"de_AT"}},
      {{"de_DE", "en_US"}, u"yes", {"de_DE", "de", "en_US", "en"}},
      {{"ja_JP.UTF-8", "en"}, u"はい", {"ja_JP", "ja"}},
      {{"fr_FR", "en"}, u"yes", {"fr_FR", "fr", "en"}},  // a broken catalog is passed over
      {{"../../etc", "x/y", "", "en"}, u"yes", {"en"}},   // never part of a path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Languages.empty() ? std::string("(none)") : c.Languages.front());
    asked.clear();
    EXPECT_EQ(CatalogForLanguages(c.Languages, read).Translate(u"はい"), c.Shown);
    EXPECT_EQ(asked, c.Asked);
  }
}

// The console program's English texts reach a Japanese user through the "ja" catalog, whether
// Japanese was asked for or no language asked for has a catalog.
TEST(MessageCatalogTest, JapaneseCatalogServesJapaneseAndEveryLanguageWithoutOne) {
  // The two catalogs run in opposite directions, so "yes" is a key in ja only; under en_US the
  // English catalog has no entry for it and it is shown as written.
  const std::map<std::string, std::string> installed = {
      {"en", MoFile({{"はい", "yes"}})}, {"ja", MoFile({{"yes", "はい"}})}};
  const ReadCatalogBytes read = [&](const std::string& name) -> std::optional<std::string> {
    const auto found = installed.find(name);
    if (found == installed.end()) return std::nullopt;
    return found->second;
  };
  struct Case {
    std::vector<std::string> Languages;
    const char16_t* Shown;
  };
  const Case cases[] = {
      {{}, u"はい"},
      {{"ja_JP.UTF-8", "en"}, u"はい"},
      {{"de_DE.UTF-8"}, u"はい"},
      {{"en_US.UTF-8"}, u"yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Languages.empty() ? std::string("(none)") : c.Languages.front());
    EXPECT_EQ(CatalogForLanguages(c.Languages, read).Translate(u"yes"), c.Shown);
  }
}

}  // namespace
}  // namespace quillmark::common
