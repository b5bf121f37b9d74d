/*
 * Loads header blocks into a message and compares the fields interpreted from them with the
 * expected texts. Loading settles the date at once, while the other fields are filled when one is
 * first read, so the calls to field() are also what sets that work going. The tests cover the
 * value of single fields, the state after a failed Date step, and changes made between load and
 * first read. Time zones are fixed objects passed in through the services, so results do not
 * depend on the machine's own zone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/date_time.h"
#include "common/exceptions.h"
#include "message/message.h"
#include "platform/time_zone.h"

namespace quillmark::message {
namespace {

// The offset is in minutes: 540 is nine hours ahead of UTC.
const platform::FixedTimeZone tokyo = platform::FixedTimeZone::AtOffset(540);
// A zone that cannot be read, which makes the Date step throw as soon as it has to convert a time.
const platform::FixedTimeZone brokenZone({platform::TimeZoneStatus::Invalid, 0, 0, 0});

platform::Services servicesWith(const platform::TimeZone& zone) {
  return {platform::SystemFileSystem(), zone, platform::UserDateLocale()};
}

// The stream ends with this call, yet fields may be read long after: the steps put off work on
// Headers, not on the stream. An exception from the Date step passes through to the caller.
void load(TQmMessage& message, std::string_view headerBlock) {
  TQmMemoryStream stream(headerBlock);
  message.LoadFromStream(stream, true);
}

// Puts a bar between lines, so that one text shows both contents and division: "comp.a" and
// "comp.b" give "comp.a|comp.b". An empty first line leaves no trace, as the bar depends on text
// already gathered.
std::u16string joined(const TQmStringList& list) {
  std::u16string text;
  for (const auto& line : list.Lines()) text += (text.empty() ? u"" : u"|") + line;
  return text;
}

// The fields header interpretation sets, as texts.
std::u16string field(const TQmMessage& m, std::string_view name) {
  // Gives a single character, so it holds for values 0 to 9 only.
  auto number = [](int n) { return std::u16string(1, static_cast<char16_t>(u'0' + n)); };
  // Whichever getter comes first after a load runs all the steps put off, not just the one for its
  // own field.
  if (name == "ContentType") return m.ContentType();
  if (name == "CharSet") return m.CharSet();
  if (name == "ContentTransferEncoding") return m.ContentTransferEncoding();
  if (name == "ContentDisposition") return m.ContentDisposition();
  if (name == "Subject") return m.Subject();
  if (name == "From") return m.FromList().EMailAddresses();
  if (name == "MsgId") return m.MsgId();
  if (name == "NewsGroups") return joined(m.NewsGroups());
  if (name == "To") return m.Recipients().EMailAddresses();
  if (name == "Cc") return m.CcList().EMailAddresses();
  if (name == "Bcc") return m.BccList().EMailAddresses();
  if (name == "Organization") return m.Organization();
  if (name == "ReceiptRecipient") return m.ReceiptRecipient().Text();
  if (name == "References") return m.References();
  if (name == "ReplyTo") return m.ReplyTo().EMailAddresses();
  if (name == "Sender") return m.Sender().Text();
  if (name == "Priority") return number(m.Priority());
  if (name == "Boundary") return m.MIMEBoundary().Boundary();
  // Joins the encoding's number with the attachment encoding, so one row checks both: "1 MIME"
  // with a MIME-Version header, "2 UUE" without. The cast is allowed because the messages passed
  // in are not const objects themselves.
  if (name == "Encoding")
    return number(m.Encoding()) + u" " +
           const_cast<TQmMessage&>(m).MessageParts().AttachmentEncoding();
  // A misspelt name must be reported here: the empty text returned would otherwise match a row
  // that expects an empty field.
  ADD_FAILURE() << "no field " << name;
  return {};
}

TEST(ProcessHeadersTest, FieldsFromHeaders) {
  struct Case {
    std::string headers;
    const char* field;
    std::u16string expected;
  };
  // Each row loads a block and checks one field, so a block is repeated where it sets several. For
  // the multipart row, step 1 finds no charset and gives no default, since the type is not text;
  // step 18 then moves "b1" to the boundary stack and leaves "multipart/mixed". Defaults apply to
  // a missing header: ";charset=x" is present, so its content type stays empty. Priority wins over
  // X-Priority, hence 1 for "urgent" beside a 5.
  const Case cases[] = {
      {"", "ContentType", u"text/plain"},
      {"", "CharSet", u"us-ascii"},
      {"", "Priority", u"2"},
      {"", "Encoding", u"2 UUE"},
      {"", "From", u""},
      {"", "MsgId", u""},
      {"Content-Type: text/html; charset=\"iso-2022-jp\"\n", "ContentType", u"text/html"},
      {"Content-Type: text/html; charset=\"iso-2022-jp\"\n", "CharSet", u"iso-2022-jp"},
      {"Content-Type: text/plain; format=flowed; charset=UTF-8\n", "ContentType",
       u"text/plain; format=flowed"},
      {"Content-Type: text/plain; format=flowed; charset=UTF-8\n", "CharSet", u"UTF-8"},
      {"Content-Type: multipart/mixed; boundary=\"b1\"\n", "ContentType", u"multipart/mixed"},
      {"Content-Type: multipart/mixed; boundary=\"b1\"\n", "CharSet", u""},
      {"Content-Type: multipart/mixed; boundary=\"b1\"\n", "Boundary", u"b1"},
      {"Content-Type: TEXT/PLAIN\n", "CharSet", u"us-ascii"},
      {"Content-Type: ;charset=x\n", "ContentType", u""},  // no media item
      {"Content-Transfer-Encoding: 7bit\nContent-Disposition: inline\n", "ContentTransferEncoding",
       u"7bit"},
      {"Content-Transfer-Encoding: 7bit\nContent-Disposition: inline\n", "ContentDisposition",
       u"inline"},
      {"Subject: =?US-ASCII?Q?a_b?=\n", "Subject", u"a b"},
      {"Subject: =?X-NONE?Q?a?=\n", "Subject", u"=?X-NONE?Q?a?="},
      {"Subject: =?utf-8?B?5pel5pys?=\n =?utf-8?B?6Kqe?=\n", "Subject", u"\u65e5\u672c\u8a9e"},
      {"From: \"A, B\" <ab@x.example>, c@y.example\n", "From",
       u"\"A, B\" <ab@x.example>, c@y.example"},
      {"From: =?utf-8?B?5pel?= <n@x.example>\n", "From", u"\u65e5 <n@x.example>"},
      {"Message-Id: abc\n", "MsgId", u"<abc>"},
      {"Message-ID: <abc>\n", "MsgId", u"<abc>"},
      {"Message-Id: <abc\n", "MsgId", u"<abc>"},
      {"Newsgroups: comp.a, comp.b\n", "NewsGroups", u"comp.a|comp.b"},
      {"To: Team: a@x.example, b@y.example;\n", "To", u"a@x.example, b@y.example"},
      {"Cc: c@x.example\nBcc: d@x.example\n", "Cc", u"c@x.example"},
      {"Cc: c@x.example\nBcc: d@x.example\n", "Bcc", u"d@x.example"},
      {"Organization: Org\nReferences: <r@x>\n", "Organization", u"Org"},
      {"Organization: Org\nReferences: <r@x>\n", "References", u"<r@x>"},
      {"Return-Receipt-To: r@x.example\n", "ReceiptRecipient", u"r@x.example"},
      {"Disposition-Notification-To: d@x.example\nReturn-Receipt-To: r@x.example\n",
       "ReceiptRecipient", u"d@x.example"},
      {"Disposition-Notification-To: =?utf-8?Q?a?= <d@x>\n", "ReceiptRecipient",
       u"=?utf-8?Q?a?= <d@x>"},
      {"Return-Path: <p@x.example>\n", "ReplyTo", u"p@x.example"},
      {"Reply-To: r@x.example\nReturn-Path: <p@x.example>\n", "ReplyTo", u"r@x.example"},
      {"Sender: s@x.example\n", "Sender", u"s@x.example"},
      {"X-Priority: 1 (Highest)\n", "Priority", u"0"},
      {"Priority: urgent\nX-Priority: 5\n", "Priority", u"1"},
      {"Priority: non-urgent\n", "Priority", u"3"},
      {"Priority: normal\n", "Priority", u"2"},
      {"MIME-Version: 1.0\n", "Encoding", u"1 MIME"},
  };
  // One message serves all the rows, so a value left over from an earlier load would show up in a
  // later one.
  TQmMessage message(servicesWith(tokyo));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers + " -> " + c.field);
    load(message, c.headers);
    EXPECT_EQ(field(message, c.field), c.expected);
  }
}

TEST(ProcessHeadersTest, DateInLocalTime) {
  const platform::FixedTimeZone utc = platform::FixedTimeZone::AtOffset(0);
  TQmMessage message(servicesWith(utc));
  load(message, "Date: Mon, 1 Jan 2001 10:00:00 +0900\n");
  // 10:00 at +0900 is 01:00 UTC, one twenty-fourth of a day past midnight. Dates count in days as
  // floating point, so the comparison allows 1e-9 of a day, under a tenth of a millisecond.
  EXPECT_NEAR(message.Date(), common::EncodeDate(2001, 1, 1) + 1.0 / 24, 1e-9);
  load(message, "Date: 2011-01-12 10:00:00\n");  // not an Internet date: 0
  // The date of the first load must not survive a second one whose Date cannot be read.
  EXPECT_EQ(message.Date(), 0.0);
}

TEST(ProcessHeadersTest, UnreadableZoneFailsAfterStepFourteenAndLeavesHeadersAlone) {
  TQmMessage message(servicesWith(brokenZone));
  // The lines are deliberately out of step order: Content-Type stands after Date yet belongs to
  // step 1, and must be interpreted; Sender belongs to step 16 and must not be.
  const std::string block =
      "Subject: s\nReply-To: r@x.example\nDate: Mon, 1 Jan 2001 10:00:00 +0900\n"
      "Sender: s@x.example\nX-Priority: 1\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=b\n";
  // Written out as try and catch because the text of the exception is checked too, which
  // EXPECT_THROW does not offer.
  try {
    load(message, block);
    FAIL() << "no failure";
  } catch (const common::EQmFailedToRetreiveTimeZoneInfo& e) {
    EXPECT_EQ(e.Message(), u"Failed attempting to retrieve time zone information.");
  }
  EXPECT_EQ(message.Subject(), u"s");  // steps 1 to 14 done
  EXPECT_EQ(message.ReplyTo().EMailAddresses(), u"r@x.example");
  // The boundary is still part of the content type, as only step 18 takes it out. The empty
  // boundary stack below is the other half of the same check.
  EXPECT_EQ(message.ContentType(), u"multipart/mixed; boundary=b");
  EXPECT_EQ(message.Date(), 0.0);
  EXPECT_EQ(message.Sender().Text(), u"");  // steps 16 to 19 not
  EXPECT_EQ(message.Priority(), mpNormal);
  EXPECT_EQ(message.MIMEBoundary().Count(), 0);
  // Step 19 sets either plain text or MIME, so the default value shows that it did not run.
  EXPECT_EQ(message.Encoding(), meDefault);
  // All seven lines of the block are still there: the failure does not undo the loading of
  // Headers.
  EXPECT_EQ(message.Headers().Count(), 7);

  // The same message can be loaded again after the failure. This date is no Internet date, so it
  // gives 0 before the broken zone matters.
  load(message, "Subject: t\nDate: 2011-01-12 10:00:00\n");  // never asks the zone
  EXPECT_EQ(message.Subject(), u"t");
}

// The fields are filled when first read; whatever is done to the message or its Headers in the
// meantime, they are what they would have been had they been read right after the load.
TEST(ProcessHeadersTest, FieldsReadLaterAreThoseOfTheLoad) {
  const std::string block =
      "Subject: =?utf-8?Q?a?=\n =?utf-8?Q?b?=\nFrom: =?utf-8?B?5pel?= <n@x.example>\n"
      "Sender: s@x.example\nMessage-Id: id@x\nX-Priority: 1\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=b1\nDate: Mon, 1 Jan 2001 10:00:00 +0900\n";
  // Fields from both sides of the Date step, so that both groups of put-off steps are compared.
  const char* const names[] = {"ContentType", "CharSet",  "Subject",  "From",    "MsgId",
                               "Sender",      "Priority", "Boundary", "Encoding"};
  struct Case {
    const char* what;
    std::function<void(TQmMessage&)> change;
  };
  // Most changes touch Headers, and the steps put off must run on the old lines before the change
  // takes effect. SetMsgId and SetEncoding set a field themselves: were the steps to run
  // afterwards, they would overwrite the new value with the one from the headers.
  const Case cases[] = {
      {"Put", [](TQmMessage& m) { m.Headers().Put(0, u"Subject: changed"); }},
      {"Insert", [](TQmMessage& m) { m.Headers().Insert(0, u"Sender: first@x.example"); }},
      {"Delete", [](TQmMessage& m) { m.Headers().Delete(7); }},
      {"Clear", [](TQmMessage& m) { m.Headers().Clear(); }},
      {"SetValueOf", [](TQmMessage& m) { m.Headers().SetValueOf(u"X-Priority", u"5"); }},
      {"separator", [](TQmMessage& m) { m.Headers().SetNameValueSeparator(u"= "); }},
      {"unfolding", [](TQmMessage& m) { m.Headers().SetUnfoldLines(false); }},
      {"assignment", [](TQmMessage& m) { m.Headers() = TQmHeaderList(QuoteRFC822); }},
      {"ProcessHeaders again", [](TQmMessage& m) { m.ProcessHeaders(); }},
      {"SetMsgId", [](TQmMessage& m) { m.SetMsgId(u"other@x"); }},
      {"SetEncoding", [](TQmMessage& m) { m.SetEncoding(mePlainText); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQmMessage readFirst(servicesWith(tokyo));
    TQmMessage readLater(servicesWith(tokyo));
    load(readFirst, block);
    load(readLater, block);
    // Reads for the effect alone: from here on this message has no steps put off, while readLater
    // still has all but the Date step.
    for (const char* name : names) field(readFirst, name);
    c.change(readFirst);
    c.change(readLater);
    for (const char* name : names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(field(readLater, name), field(readFirst, name));
    }
    // Comparing the top boundary is not enough: processing twice pushes "b1" twice. If the second
    // call dropped the steps put off by the first, readLater would have one entry fewer under the
    // same top.
    EXPECT_EQ(readLater.MIMEBoundary().Count(), readFirst.MIMEBoundary().Count());
  }
}

TEST(ProcessHeadersTest, HeadersStayAsTheyWere) {
  TQmMessage message(servicesWith(tokyo));
  // Shapes that are easily altered by mistake: a folded header, an encoded word, a quoted comma
  // and a line without a colon.
  const std::vector<std::u16string> lines = {u"Content-Type: multipart/mixed;",
                                             u"\tboundary=\"b1\"",
                                             u"Subject: =?utf-8?Q?x?=",
                                             u"From: \"A, B\" <a@b>",
                                             u"X-Odd line",
                                             u"Date: Mon, 1 Jan 2001 10:00:00 +0900"};
  // Added directly instead of loaded, so the expected lines are exactly those given to the list;
  // ProcessHeaders is then called by hand.
  for (const auto& line : lines) message.Headers().Add(line);
  message.ProcessHeaders();
  // Stops the test when the count is wrong, so the loop below does not ask for lines that are not
  // there.
  ASSERT_EQ(message.Headers().Count(), static_cast<int>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(message.Headers().Strings(static_cast<int>(i)), lines[i]);
  // The parameter stands on the continuation line, so finding it shows that the value was read
  // across the fold and its quotes removed.
  EXPECT_EQ(message.MIMEBoundary().Boundary(), u"b1");
}

}  // namespace
}  // namespace quillmark::message
