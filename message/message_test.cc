/*
 * Checks how a message loads its header block from files and streams, through the message's own
 * load calls and through the client. The LoadTest fixture gives each test a temporary folder and a
 * file system that counts opens, open files and bytes read, or fails on request. Those counters
 * show that a refusal came before the open and that a failed load closed its file. The remaining
 * tests run on memory or generated streams and need no folder. Expected failures are compared by
 * exception type and exact text.
 */
#include "message/message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/exceptions.h"
#include "common/text_convert.h"
#include "message/io_handler_stream.h"
#include "message/message_client.h"
#include "tests/support/failure_of.h"

namespace quillmark::message {
namespace {

using testing::FailureOf;

namespace fs = std::filesystem;

// 540 minutes are nine hours, the +0900 of the Date lines below, so a date comes back as the clock
// time it states: 10:00 is 10.0 / 24 of a day.
const platform::FixedTimeZone tokyo = platform::FixedTimeZone::AtOffset(540);

// The real file system, watched: how many files are open and how many bytes were read. It can
// also refuse every open with an errno, report every name as a regular file, and stand in a
// given current folder.
class WatchedFileSystem final : public platform::FileSystem {
 public:
  int Opens = 0;
  int OpenNow = 0;
  int64_t BytesRead = 0;
  int RefuseWith = 0;
  bool EverythingIsAFile = false;
  std::string CurrentFolder;

  platform::FileStatus Status(const std::string& path, bool followLinks) const override {
    // Lets a path that does not exist pass the test before the open, so that a test can make the
    // open itself fail.
    if (EverythingIsAFile) return {platform::FileKind::Regular};
    return platform::SystemFileSystem().Status(path, followLinks);
  }
  platform::DirectoryListing ListDirectory(const std::string& path) const override {
    return platform::SystemFileSystem().ListDirectory(path);
  }
  std::unique_ptr<platform::ReadableFile> OpenForReading(const std::string& path,
                                                         int& error) const override {
    // The interface makes this method const, but the counters must change. The cast is defined
    // only while the watched object itself is not const, as the fixture's FFiles is not.
    auto* self = const_cast<WatchedFileSystem*>(this);
    // Counted before the refusal, so Opens holds attempts and not successes; a zero proves that no
    // open was even tried.
    ++self->Opens;
    if (RefuseWith) {
      error = RefuseWith;
      return nullptr;
    }
    auto file = platform::SystemFileSystem().OpenForReading(path, error);
    if (!file) return nullptr;
    return std::make_unique<WatchedFile>(std::move(file), *self);
  }
  std::unique_ptr<platform::WritableFile> OpenExistingForWriting(const std::string& path,
                                                                 bool append,
                                                                 int& error) const override {
    return platform::SystemFileSystem().OpenExistingForWriting(path, append, error);
  }
  std::unique_ptr<platform::WritableFile> CreateNew(const std::string& path,
                                                    int& error) const override {
    return platform::SystemFileSystem().CreateNew(path, error);
  }
  int CurrentDirectory(std::string& path) const override {
    if (CurrentFolder.empty()) return platform::SystemFileSystem().CurrentDirectory(path);
    path = CurrentFolder;
    return 0;
  }

 private:
  // Counts itself in OpenNow from construction to destruction and passes the rest to the real
  // file. It refers back to its owner, so it must not outlive the WatchedFileSystem.
  class WatchedFile final : public platform::ReadableFile {
   public:
    WatchedFile(std::unique_ptr<platform::ReadableFile> file, WatchedFileSystem& owner)
        : FFile(std::move(file)), FOwner(owner) {
      ++FOwner.OpenNow;
    }
    ~WatchedFile() override { --FOwner.OpenNow; }
    int64_t Read(void* buffer, size_t count) override {
      const int64_t n = FFile->Read(buffer, count);
      // A result of zero or less is no data and leaves the count alone.
      if (n > 0) FOwner.BytesRead += n;
      return n;
    }
    int64_t ReadAt(int64_t offset, void* buffer, size_t count) override {
      const int64_t n = FFile->ReadAt(offset, buffer, count);
      if (n > 0) FOwner.BytesRead += n;
      return n;
    }
    int64_t Size() const override { return FFile->Size(); }
    platform::FileKind Kind() const override { return FFile->Kind(); }

   private:
    std::unique_ptr<platform::ReadableFile> FFile;
    WatchedFileSystem& FOwner;
  };
};

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to the literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/quillmark-message-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    FFolder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // One test takes all rights from this file; the owner gets them back before the folder is
    // removed. In the other tests the file is missing, and the error code takes that failure
    // without a throw.
    fs::permissions(FFolder / "locked.eml", fs::perms::owner_all, ignored);
    fs::remove_all(FFolder, ignored);
  }
  std::u16string write(const std::string& name, std::string_view bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file. With a named stream the bytes might still be buffered when the caller loads the file.
    std::ofstream(FFolder / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return pathOf(name);
  }
  std::u16string pathOf(const std::string& name) const {
    return common::TextFromUtf8((FFolder / name).string());
  }
  platform::Services services() const { return {FFiles, tokyo, platform::UserDateLocale()}; }
  // Writes the bytes to the same file name each time, loads them into a new message and returns
  // the stored lines unparsed, folded lines and blank ones included.
  std::vector<std::u16string> headersAfterLoading(std::string_view bytes) {
    TQmMessage message(services());
    message.LoadFromFile(write("m.eml", bytes), true);
    std::vector<std::u16string> lines;
    lines.reserve(message.Headers().Count());
    for (int i = 0; i < message.Headers().Count(); ++i)
      lines.push_back(message.Headers().Strings(i));
    return lines;
  }

  fs::path FFolder;
  WatchedFileSystem FFiles;
};

TEST_F(LoadTest, HeaderBlockEndsAtEmptyLineDotLineOrEndOfFile) {
  using Lines = std::vector<std::u16string>;
  struct Case {
    std::string bytes;
    Lines headers;
  };
  // Each case pairs file bytes with the lines that must be stored. A lone dot ends the block,
  // while "..x: 1" is stored with one dot less. A carriage return at the very end of the file is
  // dropped. The last case needs explicit lengths because of its NUL: 8 covers "X: " and five more
  // bytes and leaves the line feed out, and each byte becomes the character of the same value.
  const Case cases[] = {
      {"", {}},
      {"\nDate: Mon, 1 Jan 2001 10:00:00 +0900\n", {}},
      {"Date: Mon, 1 Jan 2001 10:00:00 +0900\r\nSubject: x\r\n\r\nbody\r\nmore: body\r\n",
       {u"Date: Mon, 1 Jan 2001 10:00:00 +0900", u"Subject: x"}},
      {"Date: Mon, 1 Jan 2001 10:00:00 +0900\nSubject: x\n\nbody\n",
       {u"Date: Mon, 1 Jan 2001 10:00:00 +0900", u"Subject: x"}},
      {"A: 1\n \t \nB: 2\n\nbody", {u"A: 1", u" \t ", u"B: 2"}},  // a blank line does not end it
      {"A: 1\nB: 2", {u"A: 1", u"B: 2"}},
      {"A: 1\nB: 2\r", {u"A: 1", u"B: 2"}},
      {"A: 1\n.\nB: 2\n", {u"A: 1"}},
      {"..x: 1\n.\n", {u".x: 1"}},
      {"Subject: a\n\tb\n", {u"Subject: a", u"\tb"}},
      {"no colon\n:\n", {u"no colon", u":"}},
      {std::string("X: \0\xFF\xE6\x97\xA5\n", 8),
       {std::u16string(u"X: \0\u00ff\u00e6\u0097\u00a5", 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(headersAfterLoading(c.bytes), c.headers);
    // Whichever way the block ended, no file may stay open.
    EXPECT_EQ(FFiles.OpenNow, 0);
  }
}

// A message whose headers were not interpreted has an empty ContentType, as the overlong line test
// shows. So text/plain proves that interpretation also runs on a block without lines.
TEST_F(LoadTest, EmptyFileLoadsWithoutDate) {
  TQmMessage message(services());
  message.LoadFromFile(write("empty.eml", ""), true);
  EXPECT_EQ(message.Headers().Count(), 0);
  EXPECT_EQ(message.Headers().ValueOf(u"Date"), u"");
  EXPECT_EQ(message.ContentType(), u"text/plain");  // interpreted all the same
}

TEST_F(LoadTest, SecondLoadStartsFromAClearedMessage) {
  TQmMessage message(services());
  message.LoadFromFile(write("a.eml", "Subject: first\nX-Only-A: 1\nMIME-Version: 1.0\n"), true);
  EXPECT_EQ(message.Encoding(), meMIME);
  message.LoadFromFile(write("b.eml", "Date: Mon, 1 Jan 2001 10:00:00 +0900\n\nSubject: body\n"),
                       true);
  EXPECT_EQ(message.Headers().Count(), 1);
  EXPECT_EQ(message.Headers().ValueOf(u"X-Only-A"), u"");
  // Stands for two things: the Subject of the first load is gone, and the Subject line after the
  // empty line was not taken for a header.
  EXPECT_EQ(message.Subject(), u"");
  EXPECT_EQ(message.Encoding(), mePlainText);
  EXPECT_NEAR(message.Date(), common::EncodeDate(2001, 1, 1) + 10.0 / 24, 1e-9);
}

TEST_F(LoadTest, NamesThatAreNoFileCannotLoad) {
  fs::create_directory(FFolder / "folder.eml");
  // Opening a FIFO for reading normally blocks until a writer comes, so this name must be refused
  // before the open; otherwise the test could hang.
  ASSERT_EQ(::mkfifo((FFolder / "x.eml").c_str(), 0600), 0);
  fs::create_symlink(FFolder / "x.eml", FFolder / "link-to-fifo.eml");
  fs::create_symlink(FFolder / "missing.eml", FFolder / "dangling.eml");
  // The length 12 keeps the NUL inside the last name; without it the name would end at "bad".
  const std::u16string names[] = {pathOf("missing.eml"),
                                  pathOf("folder.eml"),
                                  pathOf("x.eml"),
                                  pathOf("link-to-fifo.eml"),
                                  pathOf("dangling.eml"),
                                  pathOf("missing/../x.eml/y"),
                                  u"relative/missing.eml",
                                  u"",
                                  std::u16string(u"bad\0name.eml", 12)};
  TQmMessage message(services());
  message.Headers().Add(u"Kept: yes");
  for (const std::u16string& name : names) {
    SCOPED_TRACE(common::TextToUtf8(name));
    EXPECT_EQ(FailureOf<common::EQmMessageCannotLoad>([&] { message.LoadFromFile(name, true); }),
              u"Cannot load message from file " + name);
    // The refusal comes before the message is cleared, so a header added earlier survives each
    // failed load.
    EXPECT_EQ(message.Headers().ValueOf(u"Kept"), u"yes");
  }
  EXPECT_EQ(FFiles.Opens, 0);
}

// A link to itself is neither missing nor of a known kind. It is therefore not refused like the
// dangling link above, and the caller gets the open's own reason.
TEST_F(LoadTest, NameWhoseAttributesCannotBeReadGoesOnToTheOpen) {
  fs::create_symlink(FFolder / "loop.eml", FFolder / "loop.eml");  // stat fails with ELOOP
  TQmMessage message(services());
  EXPECT_EQ(
      FailureOf<common::EFOpenError>([&] { message.LoadFromFile(pathOf("loop.eml"), true); }),
      u"ファイル " + pathOf("loop.eml") + u" は開けません。 Too many levels of symbolic links ");
}

TEST_F(LoadTest, LinkToAFileLoadsTheFile) {
  write("target.eml", "Subject: via link\n");
  fs::create_symlink(FFolder / "target.eml", FFolder / "link.eml");
  TQmMessage message(services());
  message.LoadFromFile(pathOf("link.eml"), true);
  EXPECT_EQ(message.Headers().ValueOf(u"Subject"), u"via link");
}

// The message must show the path made absolute against the current folder: in "mail/./x/../a.eml"
// the dot goes and "x/.." cancels out, which leaves /home/user/mail/a.eml. None of these folders
// has to exist, as both the status and the open are replaced.
TEST_F(LoadTest, RefusedOpenNamesTheAbsolutePathAndTheSystemText) {
  FFiles.EverythingIsAFile = true;
  FFiles.CurrentFolder = "/home/user";
  FFiles.RefuseWith = EACCES;
  TQmMessage message(services());
  EXPECT_EQ(
      FailureOf<common::EFOpenError>([&] { message.LoadFromFile(u"mail/./x/../a.eml", true); }),
      u"ファイル /home/user/mail/a.eml は開けません。 Permission denied ");
  // The second round shows that the text follows the errno and that an absolute path is not joined
  // to the current folder.
  FFiles.RefuseWith = EAGAIN;
  EXPECT_EQ(FailureOf<common::EFOpenError>([&] { message.LoadFromFile(u"/abs/b.eml", true); }),
            u"ファイル /abs/b.eml は開けません。 Resource temporarily unavailable ");
}

TEST_F(LoadTest, FileLockedForWritingCannotBeOpened) {
  const std::u16string name = write("busy.eml", "Subject: x\n");
  // Opened for writing too, since a write lock needs a writable descriptor.
  const int fd = ::open((FFolder / "busy.eml").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Zeroed, so start and length are 0, which from SEEK_SET covers the whole file however long it
  // is.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // An open file description lock conflicts with other opens in this same process. A traditional
  // F_SETLK lock belongs to the process and would not stop the load under test.
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  TQmMessage message(services());
  EXPECT_EQ(FailureOf<common::EFOpenError>([&] { message.LoadFromFile(name, true); }),
            u"ファイル " + name + u" は開けません。 Resource temporarily unavailable ");
  ::close(fd);
  // Closing the only descriptor released the lock, so the same message can now load the same file.
  message.LoadFromFile(name, true);
  EXPECT_EQ(message.Headers().ValueOf(u"Subject"), u"x");
}

// Reading a file's attributes takes no read permission on the file itself, so the name passes the
// first test and the failure comes from the open.
TEST_F(LoadTest, UnreadableFileCannotBeOpened) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop reading";
  const std::u16string name = write("locked.eml", "Subject: x\n");
  fs::permissions(FFolder / "locked.eml", fs::perms::none);
  TQmMessage message(services());
  EXPECT_EQ(FailureOf<common::EFOpenError>([&] { message.LoadFromFile(name, true); }),
            u"ファイル " + name + u" は開けません。 Permission denied ");
}

// The first line is stored before the second breaks the limit, and "C: 3" is never reached: hence
// a count of 1.
TEST_F(LoadTest, OverlongLineKeepsEarlierLinesAndSkipsInterpretation) {
  TQmMessage message(services());
  const std::u16string name = write("long.eml", "A: 1\nB: " + std::string(20000, 'b') + "\nC: 3\n");
  EXPECT_EQ(
      FailureOf<common::EQmReadLnMaxLineLengthExceeded>([&] { message.LoadFromFile(name, true); }),
      u"Max line length exceeded.");
  EXPECT_EQ(message.Headers().Count(), 1);
  EXPECT_EQ(message.ContentType(), u"");  // ProcessHeaders did not run
  EXPECT_EQ(FFiles.OpenNow, 0);
}

// The zone is needed to interpret the Date, which happens after the block was read. The line is
// therefore already stored when the failure passes through.
TEST_F(LoadTest, ZoneFailurePassesThroughAndClosesTheFile) {
  const platform::FixedTimeZone broken({platform::TimeZoneStatus::Invalid, 0, 0, 0});
  TQmMessage message({FFiles, broken, platform::UserDateLocale()});
  const std::u16string name = write("d.eml", "Date: Mon, 1 Jan 2001 10:00:00 +0900\n");
  EXPECT_EQ(
      FailureOf<common::EQmFailedToRetreiveTimeZoneInfo>([&] { message.LoadFromFile(name, true); }),
      u"Failed attempting to retrieve time zone information.");
  EXPECT_EQ(message.Headers().Count(), 1);
  EXPECT_EQ(FFiles.OpenNow, 0);
}

TEST_F(LoadTest, OnlyTheChunkHoldingTheHeaderBlockIsRead) {
  std::string bytes = "Date: Mon, 1 Jan 2001 10:00:00 +0900\nSubject: big\n\n";
  bytes += std::string(1 << 20, 'x');  // a 1 MB body without line breaks
  TQmMessage message(services());
  message.LoadFromFile(write("big.eml", bytes), true);
  EXPECT_EQ(message.Headers().Count(), 2);
  // The header block fits in the first chunk of 32768 bytes. The exact figure also fails the test
  // if a second chunk is fetched, which a check for a small count of headers would not notice.
  EXPECT_EQ(FFiles.BytesRead, 32768);
}

// Both load calls must refuse before they clear the message, and the file one before it opens
// anything.
TEST_F(LoadTest, BodyReadingIsRefusedBeforeAnythingHappens) {
  TQmMessage message(services());
  message.Headers().Add(u"Kept: yes");
  const std::u16string name = write("m.eml", "Subject: x\n");
  EXPECT_EQ(FailureOf<common::EQmException>([&] { message.LoadFromFile(name, false); }),
            u"Reading a message body is not supported.");
  TQmMemoryStream stream("Subject: x\n");
  EXPECT_EQ(FailureOf<common::EQmException>([&] { message.LoadFromStream(stream, false); }),
            u"Reading a message body is not supported.");
  EXPECT_EQ(message.Headers().ValueOf(u"Kept"), u"yes");
  EXPECT_EQ(FFiles.Opens, 0);
}

// LoadFromFile refuses a folder as no message file; this overload makes no such test, so the
// folder gets as far as the open and fails there with the system's text.
TEST_F(LoadTest, ClientFileOverloadOpensWithoutTestingFirst) {
  fs::create_directory(FFolder / "folder.eml");
  TQmMessage message(services());
  TQmMessageClient client;
  EXPECT_EQ(FailureOf<common::EFOpenError>(
                [&] { client.ProcessMessage(message, pathOf("folder.eml"), true); }),
            u"ファイル " + pathOf("folder.eml") + u" は開けません。 Is a directory ");
  // The same client is used again to show that a failed open leaves it usable.
  client.ProcessMessage(message, write("m.eml", "Subject: x\n"), true);
  EXPECT_EQ(message.Headers().Count(), 1);
  EXPECT_EQ(client.IOHandler(), nullptr);
}

TEST(MessageClientTest, AlternativeTerminatorEndsTheBlockAndEmptyLinesAreSkipped) {
  TQmMessage message({platform::SystemFileSystem(), tokyo, platform::UserDateLocale()});
  TQmMemoryStream stream("A: 1\n\nB: 2\nEND\nC: 3\n");
  TQmIOHandlerStreamMsg handler(&stream, nullptr);
  // The stream is a local variable, so the handler must not free it.
  handler.SetFreeStreams(false);
  handler.Open();
  TQmMessageClient client;
  client.SetIOHandler(&handler);
  // "A: 1" and "B: 2" are stored, the empty line between them is skipped, and "END" is returned
  // but not stored. The handler then goes on with "C: 3", so no line after the terminator was used
  // up.
  EXPECT_EQ(client.ReadHeaderBlock(message, u"END"), u"END");
  EXPECT_EQ(message.Headers().Count(), 2);
  EXPECT_EQ(handler.ReadLn(), u"C: 3");
}

// Lines without end: "X: 1" forever, counting what is read.
class EndlessHeaderStream final : public TQmStream {
 public:
  int64_t Read(void* buffer, size_t count) override {
    auto* out = static_cast<char*>(buffer);
    // Indexing by the total read so far keeps the pattern whole across reads of any size: after a
    // read of 7 bytes, which ends in "X:", the next one starts at index 2, the space.
    for (size_t i = 0; i < count; ++i) out[i] = "X: 1\n"[(FRead + i) % 5];
    FRead += static_cast<int64_t>(count);
    return static_cast<int64_t>(count);
  }
  int64_t Position() const override { return FRead; }
  // Far more than is read before the bound stops the load, so the end of the stream plays no part.
  int64_t Size() const override { return int64_t{10} << 30; }
  int64_t FRead = 0;
};

TEST(MessageLoadTest, HeaderBlockWithoutEndStopsAtItsBound) {
  TQmMessage message({platform::SystemFileSystem(), tokyo, platform::UserDateLocale()});
  EndlessHeaderStream endless;
  try {
    message.LoadFromStream(endless, true);
    FAIL() << "no failure";
  } catch (const common::EQmException& e) {
    EXPECT_EQ(e.Message(), u"Header block too large.");
  }
  // Every "X: 1" holds the same memory; the line that would pass the bound is not kept.
  const size_t lineBytes = TQmMessageClient::HeaderLineBytes(4);
  // The division rounds down to the last line that still fits; line kept + 1 is read, counted and
  // refused.
  const int kept = static_cast<int>(TQmMessageClient::MaxHeaderBlockBytes / lineBytes);
  ASSERT_EQ(message.Headers().Count(), kept);
  EXPECT_EQ(message.Headers().Line(kept - 1), u"X: 1");
  // Here stream bytes are counted, five for each line with its line feed, and not the memory the
  // bound is measured in. The refused line was read too, hence kept + 1.
  EXPECT_GT(endless.FRead, int64_t{kept + 1} * 5);
  EXPECT_LE(endless.FRead, int64_t{kept + 1} * 5 + 32768);  // within one chunk of the bound
  EXPECT_EQ(message.ContentType(), u"");                    // not interpreted
}

TEST(MessageLoadTest, HundredThousandLineHeaderBlockLoads) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) {
    char line[32];
    // Each line is 27 characters, which fits the buffer with its NUL and makes about 2.7 million
    // bytes in all.
    std::snprintf(line, sizeof line, "X-Line-%06d: abcdefghij\r\n", i);
    bytes += line;
    // Two Date lines deep in the block: the checks below expect the first one to count, and both
    // add to the total of 100002.
    if (i == 60000) bytes += "Date: Mon, 1 Jan 2001 10:00:00 +0900\r\n";
    if (i == 90000) bytes += "Date: Tue, 2 Jan 2001 10:00:00 +0900\r\n";
  }
  ASSERT_GT(bytes.size(), size_t{2} << 20);
  TQmMessage message({platform::SystemFileSystem(), tokyo, platform::UserDateLocale()});
  TQmMemoryStream stream(bytes + "\r\nbody\r\n");
  message.LoadFromStream(stream, true);
  EXPECT_EQ(message.Headers().Count(), 100002);
  EXPECT_EQ(message.Headers().ValueOf(u"Date"), u"Mon, 1 Jan 2001 10:00:00 +0900");
  EXPECT_NEAR(message.Date(), common::EncodeDate(2001, 1, 1) + 10.0 / 24, 1e-9);
}

TEST(MessageLoadTest, AnyBytesLoadOrFailWithTheLineLimit) {
  // A fixed seed makes each run use the same bytes, so a failing round can be repeated.
  std::mt19937 random(7);
  // One message serves all rounds, so each load also has to cope with what the last one left, a
  // failed load included.
  TQmMessage message({platform::SystemFileSystem(), tokyo, platform::UserDateLocale()});
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 70000, '\0');
    // From 1, where every byte becomes a line feed, up to 30000, where few are added to those that
    // random bytes bring by chance.
    const unsigned lineFeedEvery = 1 + random() % 30000;
    for (char& b : bytes) b = random() % lineFeedEvery == 0 ? '\n' : static_cast<char>(random());
    // Every third round starts with a valid Date and an encoded word left open, so that the random
    // bytes run into the header decoding.
    if (round % 3 == 0)
      bytes.insert(0, "Date: Mon, 1 Jan 2001 10:00:00 +0900\nSubject: =?utf-8?B?");
    TQmMemoryStream stream(bytes);
    // Only the line limit may stop a load; another exception leaves the test and fails it.
    try {
      message.LoadFromStream(stream, true);
    } catch (const common::EQmReadLnMaxLineLengthExceeded&) {
    }
  }
}

}  // namespace
}  // namespace quillmark::message
