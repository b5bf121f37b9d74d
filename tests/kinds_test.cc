// The console program stamping every kind of saved mail: Outlook items, Apple Mail files and
// Maildir messages get exactly the time an .eml twin with the same moment gets in the same run;
// the files a Maildir keeps besides its messages, and the kinds not asked for, are left alone
// and said so; without --kind nothing but .eml files is looked at.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/temp_tree.h"

namespace quillmark {
namespace {

using testing::ChildProcess;
using testing::FileTimeOf;
using testing::OutlookItemShape;
using testing::TempTree;

constexpr int64_t kUntouched = 1000000000;

// The console's words are read in English on Linux, where the child is given an English locale;
// under Windows it speaks the user's display language, and only statuses and times are checked.
#ifdef _WIN32
constexpr bool kEnglish = false;
#else
constexpr bool kEnglish = true;
#endif

struct Outcome {
  int Status = -1;
  std::string Out;
  std::string Err;
};

Outcome runCli(const TempTree& tree, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), QUILLMARK_CLI_PROGRAM);
  ChildProcess child(arguments,
                     {"TZ=America/New_York", "XDG_STATE_HOME=" + tree.Path("state"),
                      "LOCALAPPDATA=" + tree.Path("state"), "LANG=en_US.UTF-8"},
                     tree.Root());
  Outcome outcome;
  outcome.Status = child.Wait();
  outcome.Out = child.Out;
  outcome.Err = child.Err;
  return outcome;
}

std::string write(const TempTree& tree, const std::string& relative, const std::string& content) {
  const std::string path = tree.Write(relative, content);
  TempTree::SetTimes(path, kUntouched, kUntouched);
  return path;
}

std::string eml(const std::string& date) {
  return "Date: " + date + "\r\nSubject: s\r\n\r\nbody\r\n";
}

std::string emlx(const std::string& message) {
  return std::to_string(message.size()) + "\n" + message +
         "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
}

std::string item(const OutlookItemShape& shape) { return testing::WriteOutlookItem(shape).Bytes; }

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A mixed tree, each message file beside an .eml twin that names the same moment (an Outlook
// item's time as a +0000 Date): stamped in one run with --kind=all, each file gets its twin's
// time; what a Maildir keeps besides its messages, its tmp, and a cur that is no Maildir's keep
// theirs. -v names every kind alike, and (on Linux) --undo puts every time back.
TEST(KindsTest, EveryKindIsStampedAsItsEmlTwin) {
  const TempTree tree;
  std::map<std::string, std::string> twins;  // file -> its twin
  const auto pair = [&](const std::string& file, const std::string& content,
                        const std::string& date) {
    twins[write(tree, file, content)] =
        write(tree, "twins/" + std::to_string(twins.size()) + ".eml", eml(date));
  };
  pair("mail/plain.eml", eml("Tue, 15 Mar 2011 10:20:31 +0900"), "Tue, 15 Mar 2011 10:20:31 +0900");
  pair("mail/apple/1.emlx", emlx(eml("Wed, 12 Jan 2011 10:00:00 -0500")),
       "Wed, 12 Jan 2011 10:00:00 -0500");
  pair("mail/apple/2.partial.EMLX", emlx(eml("Sat, 1 Jul 2023 23:59:59 GMT")),
       "Sat, 1 Jul 2023 23:59:59 GMT");
  OutlookItemShape sent;
  sent.SubmitTime = FileTimeOf(1688255999, 9'999'999);  // 2023-07-01 23:59:59.999 UTC
  sent.Attachments = {std::string(30000, 'a')};
  pair("mail/outlook/sent.msg", item(sent), "Sat, 1 Jul 2023 23:59:59 +0000");
  OutlookItemShape headers;
  headers.UnicodeHeaders =
      "Received: by x; Mon, 2 Jan 2012 00:00:00 +0000\r\n"
      "Date: Sun, 1 Jan 2012 09:08:07 +0900\r\n\r\n";
  headers.SectorShift = 12;
  pair("mail/outlook/HEADERS.MSG", item(headers), "Sun, 1 Jan 2012 09:08:07 +0900");
  OutlookItemShape eightBit;
  eightBit.EightBitHeaders = "Date: Thu, 31 Oct 2019 12:00:00 -0700\r\n\r\n";
  pair("mail/outlook/8bit.msg", item(eightBit), "Thu, 31 Oct 2019 12:00:00 -0700");
  pair("mail/Maildir/cur/1300000000.M1P1.host:2,S", eml("Fri, 1 Feb 2013 01:02:03 +0100"),
       "Fri, 1 Feb 2013 01:02:03 +0100");
  pair("mail/Maildir/new/1300000001.M2P2.host", eml("Sat, 2 Feb 2013 01:02:03 +0100"),
       "Sat, 2 Feb 2013 01:02:03 +0100");
  pair("mail/Maildir/.Sent/cur/1300000002.M3P3.host:2,S", eml("Sun, 3 Feb 2013 01:02:03 +0100"),
       "Sun, 3 Feb 2013 01:02:03 +0100");
  tree.MakeFolder("mail/Maildir/.Sent/new");
  tree.MakeFolder("mail/Maildir/.Sent/tmp");
  const std::vector<std::string> untouched = {
      write(tree, "mail/Maildir/tmp/1300000003.M4P4.host", eml("Mon, 4 Feb 2013 01:02:03 +0100")),
      write(tree, "mail/Maildir/dovecot-uidlist", "3 V1 N4\n"),
      write(tree, "mail/Maildir/dovecot.index.cache", "x"),
      write(tree, "mail/Maildir/cur/.hidden", eml("Mon, 4 Feb 2013 01:02:03 +0100")),
      write(tree, "mail/Maildir/.Sent/maildirfolder", ""),
      write(tree, "mail/Maildir/subscriptions", "Sent\n"),
      write(tree, "mail/lone/cur/message", eml("Mon, 4 Feb 2013 01:02:03 +0100")),
  };

  const Outcome run = runCli(tree, {"--kind=all", "-v", "mail", "twins"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  for (const auto& [file, twin] : twins) {
    SCOPED_TRACE(file);
    EXPECT_NE(TempTree::ModificationTime(twin), kUntouched);
    EXPECT_EQ(TempTree::ModificationTime(file), TempTree::ModificationTime(twin));
    // -v names the file with the time it now carries, as its twin's.
    const std::string relative = file.substr(tree.Root().size() + 1);
    EXPECT_TRUE(contains(run.Out, relative.substr(relative.find_last_of("/\\") + 1) + "\n"))
        << run.Out;
  }
  for (const std::string& file : untouched) {
    SCOPED_TRACE(file);
    EXPECT_EQ(TempTree::ModificationTime(file), kUntouched);
  }
  if (kEnglish) {
    EXPECT_TRUE(contains(run.Err, "18 files: 18 stamped, 0 failed")) << run.Err;
    EXPECT_FALSE(contains(run.Err, "left alone")) << run.Err;
  }

#ifndef _WIN32
  const Outcome undo = runCli(tree, {"--undo"});
  EXPECT_EQ(undo.Status, 0) << undo.Err;
  for (const auto& [file, twin] : twins)
    EXPECT_EQ(TempTree::ModificationTime(file), kUntouched) << file;
#endif
}

// What an item without a sent time becomes, alone and with --fallback=received, and the damaged
// files of each kind: each failure is named and the file keeps its time.
TEST(KindsTest, ItemsWithoutASentTimeAndDamagedFilesFailWithAWord) {
  const TempTree tree;
  OutlookItemShape draft;
  draft.DeliveryTime = FileTimeOf(1300152031);
  const std::string draftPath = write(tree, "draft.msg", item(draft));
  OutlookItemShape receivedOnly;
  receivedOnly.EightBitHeaders = "Received: by x; Tue, 15 Mar 2011 10:20:31 +0900\r\n\r\n";
  const std::string receivedPath = write(tree, "received.msg", item(receivedOnly));
  const std::string neither = write(tree, "neither.msg", item({}));
  testing::CfbImage looped = testing::WriteOutlookItem(draft);
  looped.Bytes[51] = static_cast<char>(0x7F);  // the directory starts far beyond the end
  const std::string damaged = write(tree, "damaged.msg", looped.Bytes);
  const std::string noCount = write(tree, "nocount.emlx", eml("Tue, 15 Mar 2011 10:20:31 +0900"));
  const std::string absurd =
      write(tree, "absurd.emlx", "99999999999999\n" + eml("Tue, 15 Mar 2011 10:20:31 +0900"));
  const std::string twin = write(tree, "twin.eml", eml("Tue, 15 Mar 2011 01:20:31 +0000"));
  const std::vector<std::string> all = {"draft.msg",   "received.msg", "neither.msg",
                                        "damaged.msg", "nocount.emlx", "absurd.emlx",
                                        "twin.eml"};

  std::vector<std::string> arguments = {"--kind=msg,emlx,eml", "-i", "--error-log=errors.log"};
  arguments.insert(arguments.end(), all.begin(), all.end());
  const Outcome strict = runCli(tree, arguments);
  EXPECT_EQ(strict.Status, 1) << strict.Err;
  for (const std::string& file : {draftPath, receivedPath, neither, damaged, noCount, absurd})
    EXPECT_EQ(TempTree::ModificationTime(file), kUntouched) << file;
  const std::string log = TempTree::ReadAll(tree.Path("errors.log"));
  EXPECT_TRUE(contains(log, "Outlook のアイテムに送信日時がありません")) << log;
  EXPECT_TRUE(contains(log, "Outlook のアイテムとして読み取れないファイルです。")) << log;
  EXPECT_TRUE(contains(log, "Apple Mail のメッセージファイルの先頭行がバイト数ではありません。"))
      << log;
  if (kEnglish) {
    EXPECT_TRUE(contains(strict.Err, "7 files: 1 stamped, 6 failed")) << strict.Err;
  }

  arguments.push_back("--fallback=received");
  const Outcome fallback = runCli(tree, arguments);
  EXPECT_EQ(fallback.Status, 1) << fallback.Err;
  const int64_t expected = TempTree::ModificationTime(twin);
  EXPECT_EQ(TempTree::ModificationTime(draftPath), expected);
  EXPECT_EQ(TempTree::ModificationTime(receivedPath), expected);
  EXPECT_EQ(TempTree::ModificationTime(neither), kUntouched);
  if (kEnglish) {
    EXPECT_TRUE(contains(fallback.Err, "7 files: 3 stamped, 4 failed")) << fallback.Err;
  }
}

// Named files of kinds not asked for are named with the option that takes them (exit 1); a walk
// that meets them counts them in the summary without changing the exit status; without --kind
// the run is the .eml run it always was.
TEST(KindsTest, KindsNotAskedForAreLeftAloneWithAWord) {
  const TempTree tree;
  OutlookItemShape sent;
  sent.SubmitTime = FileTimeOf(1300152031);
  write(tree, "mail/a.eml", eml("Tue, 15 Mar 2011 10:20:31 +0900"));
  write(tree, "mail/b.msg", item(sent));
  write(tree, "mail/c.msg", item(sent));
  write(tree, "mail/d.emlx", emlx(eml("Tue, 15 Mar 2011 10:20:31 +0900")));
  write(tree, "mail/box/cur/1.host", eml("Tue, 15 Mar 2011 10:20:31 +0900"));
  tree.MakeFolder("mail/box/new");
  tree.MakeFolder("mail/box/tmp");
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::vector<std::string> Said;
    std::vector<std::string> NotSaid;
  };
  const Case cases[] = {
      {{"-n", "mail"}, 0, {"1 file: 1 would be stamped"}, {"left alone", "--kind"}},
      {{"-n", "--kind=eml", "mail"},
       0,
       {"1 file: 1 would be stamped", "2 Outlook items left alone; --kind=msg stamps them\n",
        "1 Apple Mail file left alone; --kind=emlx stamps it\n",
        "1 Maildir message left alone; --kind=maildir stamps it\n"},
       {".eml file"}},
      {{"-n", "--kind=msg,maildir", "mail"},
       0,
       {"3 files: 3 would be stamped", "1 .eml file left alone; --kind=eml stamps it\n"},
       {"Outlook item"}},
      {{"-n", "mail/b.msg"},
       1,
       {"cannot stamp 'mail/b.msg': not a message file (*.eml)\n"},
       {"--kind"}},
      {{"-n", "--kind=eml,emlx", "mail/b.msg"},
       1,
       {"cannot stamp 'mail/b.msg': not a message file (*.eml, *.emlx); --kind=msg stamps Outlook "
        "items\n"},
       {}},
      {{"-n", "--kind=msg", "mail/box/cur/1.host"},
       1,
       {"not a message file (*.msg); --kind=maildir stamps Maildir messages\n"},
       {}},
      {{"-n", "--kind=maildir", "mail/box/cur/1.host"}, 0, {"1 file: 1 would be stamped"}, {}},
      {{"--kind=mbox", "mail"}, 2, {"invalid argument 'mbox' for '--kind'"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Arguments));
    const Outcome run = runCli(tree, c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    if (!kEnglish) continue;
    for (const std::string& said : c.Said) EXPECT_TRUE(contains(run.Err, said)) << run.Err;
    for (const std::string& notSaid : c.NotSaid)
      EXPECT_FALSE(contains(run.Err, notSaid)) << run.Err;
  }
}

}  // namespace
}  // namespace quillmark
