/*
 * Checks that one text, kept in pieces, comes out right both through an English catalog and in its
 * Japanese or English source form. The catalog is built in memory by english() and shared by the
 * tests, while runs() makes visible how Render splits a text and which runs it reports as outside.
 * The last test carries such a text through an exception and takes it out again in either
 * language.
 */
#include "common/user_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "tests/support/mo_file.h"

namespace quillmark::common {
namespace {

const MessageCatalog& english() {
  // Built on the first call and then reused. In the plural entry a NUL parts the singular from the
  // plural, so the lengths are given: 7 + 1 + 8 = 16 for the source and 10 + 1 + 11 = 22 for the
  // translation. By the header's rule a count of 1 takes the first form and 3 the second.
  static const MessageCatalog catalog = MessageCatalog::FromMo(testing::MoFile({
      {"", testing::MoHeader("nplurals=2; plural=(n != 1);")},
      {"\"%1\"は日付または時刻ではありません。", "\"%1\" is not a date or time."},
      {"ファイルの読み込みに失敗しました。", "The file could not be read."},
      {"%1: %2", "%2 (%1)"},
      {std::string("%1 file\0%1 files", 16), std::string("%1 message\0%1 messages", 22)},
  }));
  return catalog;
}

// The runs a text is shown in, outside ones in brackets.
std::u16string runs(const UserText& text, const MessageCatalog& catalog) {
  std::u16string shown;
  text.Render(catalog, [&shown](std::u16string_view run, bool outside) {
    // The marks also show where each run starts and ends, so the same characters split differently
    // would fail a check.
    shown += outside ? u"[" + std::u16string(run) + u"]" : u"<" + std::u16string(run) + u">";
  });
  return shown;
}

TEST(UserTextTest, ShowsInTheCatalogsLanguageAndKeepsOutsideTextApart) {
  const UserText failure =
      UserText(N_(u"ファイルの読み込みに失敗しました。")) + UserText::Plain(u"\n") +
      UserText(N_(u"\"%1\"は日付または時刻ではありません。"), {UserText::Outside(u"a\nb")});
  EXPECT_EQ(failure.In(english()), u"The file could not be read.\n\"a\nb\" is not a date or time.");
  EXPECT_EQ(failure.Source(),
            u"ファイルの読み込みに失敗しました。\n\"a\nb\"は日付または時刻ではありません。");
  // The placeholder cuts the last piece into three runs. The program's own line feed arrives in a
  // run of its own, the one in the file name inside an outside run.
  EXPECT_EQ(runs(failure, english()),
            u"<The file could not be read.><\n><\">[a\nb]<\" is not a date or time.>");
  // A catalog without entries gives the source texts back, cut into runs in the same way.
  EXPECT_EQ(runs(failure, MessageCatalog()),
            u"<ファイルの読み込みに失敗しました。><\n><\">[a\nb]<\"は日付または時刻ではありません。>");
}

TEST(UserTextTest, PlaceholdersAreFilledOnceInTheTranslationsOrder) {
  struct Case {
    UserText Text;
    const char16_t* English;
    const char16_t* Source;
  };
  // The first row shows the reordering: the translation is %2 (%1), so the second argument, gone,
  // comes out first and x.eml follows in parentheses. The last row has no entry, yet its
  // placeholder is filled all the same.
  const std::vector<Case> cases = {
      // The translation puts the arguments in another order.
      {UserText(N_(u"%1: %2"), {UserText::Outside(u"x.eml"), UserText::Plain(u"gone")}),
       u"gone (x.eml)", u"x.eml: gone"},
      // An argument that looks like a placeholder stays as it is.
      {UserText(N_(u"%1: %2"), {UserText::Outside(u"%2%1"), UserText::Outside(u"%%1")}),
       u"%%1 (%2%1)", u"%2%1: %%1"},
      // A placeholder without its argument is kept.
      {UserText(N_(u"%1: %2"), {UserText::Outside(u"x")}), u"%2 (x)", u"x: %2"},
      // Arguments are texts of their own, translated too.
      {UserText(N_(u"%1: %2"),
                {UserText::Outside(u"x"), UserText(N_(u"ファイルの読み込みに失敗しました。"))}),
       u"The file could not be read. (x)", u"x: ファイルの読み込みに失敗しました。"},
      {UserText(NN_(u"%1 file", u"%1 files"), 1, {UserText::Plain(u"1")}), u"1 message",
       u"1 file"},
      {UserText(NN_(u"%1 file", u"%1 files"), 3, {UserText::Plain(u"3")}), u"3 messages",
       u"3 files"},
      {UserText(N_(u"not in the catalog %1"), {UserText::Plain(u"!")}), u"not in the catalog !",
       u"not in the catalog !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.Source));
    EXPECT_EQ(c.Text.In(english()), c.English);
    EXPECT_EQ(c.Text.Source(), c.Source);
  }
}

TEST(UserTextTest, EmptyOnlyWithoutCatalogTextAndWithoutCharacters) {
  EXPECT_TRUE(UserText().Empty());
  // Characters decide, not pieces: this text has two pieces and still counts as empty.
  EXPECT_TRUE((UserText::Plain(u"") + UserText::Outside(u"")).Empty());
  EXPECT_FALSE(UserText::Outside(u" ").Empty());
  // No argument is given and nothing is rendered; a catalog piece alone makes the text count as
  // not empty.
  EXPECT_FALSE(UserText(N_(u"%1: %2")).Empty());
}

TEST(UserTextTest, AnExceptionKeepsItsTextInPiecesAndItsMessageInTheSourceLanguage) {
  const EConvertError error(
      UserText(N_(u"\"%1\"は日付または時刻ではありません。"), {UserText::Outside(u"abc")}));
  // Message and what give the same source text, the first in UTF-16 and the second in UTF-8.
  EXPECT_EQ(error.Message(), u"\"abc\"は日付または時刻ではありません。");
  EXPECT_STREQ(error.what(), "\"abc\"は日付または時刻ではありません。");
  EXPECT_EQ(ExceptionUserText(error).In(english()), u"\"abc\" is not a date or time.");
  // An exception made from a finished string, or a standard one, has no catalog text, so its
  // message comes back untranslated.
  EXPECT_EQ(ExceptionUserText(Exception(u"finished")).In(english()), u"finished");
  EXPECT_EQ(ExceptionUserText(std::runtime_error("standard")).In(english()), u"standard");
}

}  // namespace
}  // namespace quillmark::common
