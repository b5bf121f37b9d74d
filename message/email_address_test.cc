/*
 * Feeds texts holding several mail addresses to a list and checks both what is cut out of them and
 * what is written back. The first test turns the list into plain name and address pairs, so that a
 * whole result is compared and printed in one go; the second reads the rebuilt text directly.
 */
#include "message/email_address.h"

#include <gtest/gtest.h>

namespace quillmark::message {
namespace {

struct Address {
  std::u16string name;
  std::u16string address;
  bool operator==(const Address&) const = default;
};

std::vector<Address> itemsOf(const TQmEMailAddressList& list) {
  std::vector<Address> items;
  items.reserve(list.Count());
  for (int i = 0; i < list.Count(); ++i)
    items.push_back({list.Items(i).Name(), list.Items(i).Address()});
  return items;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Address; without it a failing row would print raw bytes.
void PrintTo(const Address& a, std::ostream* os) {
  *os << testing::PrintToString(a.name) << " " << testing::PrintToString(a.address);
}

TEST(EMailAddressTest, ListIsCutOutsideQuotesAndParentheses) {
  struct Case {
    const char16_t* value;
    std::vector<Address> items;
  };
  const Case cases[] = {
      {u"plain@example.com", {{u"", u"plain@example.com"}}},
      {u"\"Yamada, Taro\" <taro@example.jp>, hanako@example.jp",
       {{u"Yamada, Taro", u"taro@example.jp"}, {u"", u"hanako@example.jp"}}},
      {u"Team: a@x.example, Bob <b@y.example>;", {{u"", u"a@x.example"}, {u"Bob", u"b@y.example"}}},
      {u"a@x.example (Alice, at work), b@y.example",
       {{u"", u"a@x.example"}, {u"", u"b@y.example"}}},
      {u"<>", {{u"", u""}}},  // nothing to cut: one item, kept
      {u"a@x.example,, <>, ", {{u"", u"a@x.example"}}},
      {u"a@x.example;;b@y.example", {{u"", u"a@x.example"}, {u"", u"b@y.example"}}},
      {u"\"Quote \\\" inside, too\" <q@x.example>", {{u"Quote \" inside, too", u"q@x.example"}}},
      {u"Undisclosed recipients:;", {}},
      {u";a@x.example;<>;(c);\"\";", {{u"", u"a@x.example"}}},  // empty wherever they were cut
      {u"  \t ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
    TQmEMailAddressList list;
    // The item already in the list shows that setting a text replaces the content: if it were
    // kept, even the rows expecting no items would hold one.
    TQmEMailAddressItem old;
    old.SetText(u"old@example.com");
    list.Add(old);
    list.SetEMailAddresses(c.value);
    EXPECT_EQ(itemsOf(list), c.items);
  }
}

TEST(EMailAddressTest, TextIsNormalised) {
  TQmEMailAddressList list;
  // Quotes come back around the name with the comma, and the three blanks after Hanako shrink to
  // one.
  list.SetEMailAddresses(u"\"Yamada, Taro\" <taro@example.jp>, Hanako   <hanako@example.jp>, x@y");
  EXPECT_EQ(list.EMailAddresses(),
            u"\"Yamada, Taro\" <taro@example.jp>, Hanako <hanako@example.jp>, x@y");
  TQmEMailAddressItem item;
  item.SetText(u"\"Only Name\"");
  EXPECT_EQ(item.Name(), u"Only Name");
  EXPECT_EQ(item.Text(), u"Only Name <>");
  item.SetText(u"");
  EXPECT_EQ(item.Text(), u"");
}

}  // namespace
}  // namespace quillmark::message
