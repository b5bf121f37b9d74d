/*
 * Checks how a list of kinds is parsed, and how a file's name and the kinds asked for decide its
 * kind and its reader. The case tables use an empty optional for a rejected list or a name of no
 * kind.
 */
#include "batch/message_kinds.h"

#include <gtest/gtest.h>

namespace quillmark::batch {
namespace {

TEST(MessageKindsTest, ParsesTheListOfKinds) {
  struct Case {
    const char* List;
    std::optional<MessageKinds> Expected;
  };
  // A repeated name changes nothing, while an empty item, a different case or a space in place of
  // the comma rejects the whole list.
  const Case cases[] = {
      {"eml", MessageKinds{true, false, false, false}},
      {"msg", MessageKinds{false, false, true, false}},
      {"emlx,maildir", MessageKinds{false, true, false, true}},
      {"msg,msg", MessageKinds{false, false, true, false}},
      {"all", MessageKinds{true, true, true, true}},
      {"eml,all", MessageKinds{true, true, true, true}},
      {"", std::nullopt},
      {"eml,", std::nullopt},
      {",eml", std::nullopt},
      {"EML", std::nullopt},
      {"mbox", std::nullopt},
      {"eml msg", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.List);
    const std::optional<MessageKinds> kinds = ParseMessageKinds(c.List);
    // A mismatch ends the test here, so the comparisons below run only when both optionals hold a
    // value.
    ASSERT_EQ(kinds.has_value(), c.Expected.has_value());
    if (!kinds) continue;
    EXPECT_EQ(kinds->Eml, c.Expected->Eml);
    EXPECT_EQ(kinds->Emlx, c.Expected->Emlx);
    EXPECT_EQ(kinds->Msg, c.Expected->Msg);
    EXPECT_EQ(kinds->Maildir, c.Expected->Maildir);
  }
}

// A name's kind, as the walk (ASCII) and a named path (the system's upper-casing) see it, and how
// a file is read for the kinds asked.
TEST(MessageKindsTest, KindOfANameAndHowItIsRead) {
  struct Case {
    const char* Name;
    std::optional<MessageKind> Kind;
  };
  const Case cases[] = {
      {"a.eml", MessageKind::Eml},
      {"A.EmL", MessageKind::Eml},
      {".eml", MessageKind::Eml},
      {"a.emlx", MessageKind::Emlx},
      {"1.partial.EMLX", MessageKind::Emlx},
      {"x.MSG", MessageKind::Msg},
      {"x.msg.bak", std::nullopt},
      {"msg", std::nullopt},
      {"1300000000.M1P1.host:2,S", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = c.Name;
    EXPECT_EQ(KindOfName(name), c.Kind);
    // The names are plain ASCII, so widening them char by char gives the same text in UTF-16.
    EXPECT_EQ(KindOfPath(std::u16string(name.begin(), name.end())), c.Kind);
  }
  // The struct's defaults leave only Eml on, so "a.msg" falls back to being read as an .eml.
  const MessageKinds emlOnly;
  const MessageKinds all{true, true, true, true};
  EXPECT_EQ(ReadAsFor(u"a.msg", emlOnly), ReadAs::Eml);
  EXPECT_EQ(ReadAsFor(u"a.msg", all), ReadAs::Outlook);
  EXPECT_EQ(ReadAsFor(u"a.partial.emlx", all), ReadAs::AppleMail);
  EXPECT_EQ(ReadAsFor(u"1300000000.M1P1.host:2,S", all), ReadAs::Eml);
}

}  // namespace
}  // namespace quillmark::batch
