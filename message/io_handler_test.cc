/*
 * Drives the stream handlers over in-memory and faked sources and checks the lines they return,
 * the length limit they keep and the exceptions that end the reading. readAll collects lines until
 * an exception stops it; the table tests compare its result with hand-written expectations, the
 * random test with expectedFor, which states the line rules again without using a handler. A
 * handler must be opened before it reads, and must be told not to free a stream that lives on the
 * test's stack.
 */
#include "message/io_handler_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "tests/support/failure_of.h"

namespace quillmark::message {
namespace {

using testing::FailureOf;

using Lines = std::vector<std::u16string>;

// Stands for a "." line that set the end flag.
const std::u16string kEnd = u"<end>";

std::u16string latin1(std::string_view bytes) {
  std::u16string text;
  // The step through unsigned char keeps byte 0xFF as U+00FF; where char is signed, a direct cast
  // would give U+FFFF.
  for (const char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

// Every line the header loop could see, read with ReadLnRFC until the source is used up.
struct ReadResult {
  Lines lines;
  std::u16string failure;  // message of the exception that ended the reading
  bool timedOut = false;   // ended by "Read timed out." after the last "." line
};

ReadResult readAll(TQmStream& stream) {
  TQmIOHandlerStreamMsg handler(&stream, nullptr);
  // The stream belongs to the caller, so the handler must not delete it.
  handler.SetFreeStreams(false);
  handler.Open();
  ReadResult result;
  try {
    // Only an exception leaves this loop: a "." line is recorded and reading goes on, which shows
    // what follows it in the source.
    for (;;) {
      bool end = false;
      const std::u16string line = handler.ReadLnRFC(end);
      if (end) {
        EXPECT_EQ(line, u".");
      }
      // Storing kEnd keeps an end line apart from a ".." line, which also comes back as "." once
      // its leading dot is removed.
      result.lines.push_back(end ? kEnd : line);
    }
  } catch (const common::EQmReadTimeout& e) {
    // Caught ahead of the general exception, so that running out of data can be told from a
    // refused line. Lines gathered before either exception stay in the result.
    result.timedOut = true;
    result.failure = e.Message();
  } catch (const common::EQmException& e) {
    result.failure = e.Message();
  }
  return result;
}

ReadResult readAll(std::string_view bytes) {
  TQmMemoryStream stream(bytes);
  return readAll(stream);
}

TEST(LineReaderTest, ByteSequencesGiveTheseLines) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // Each list ends in kEnd because the message source completes its bytes with a "." line. For
  // "A\n\r" the text added is "\n.\r\n", so the reader sees "A", an empty line and the end. The
  // case with a NUL byte passes its length, as a plain literal would stop at the NUL.
  const Case cases[] = {
      {"A: 1\r\nB: 2\n", {u"A: 1", u"B: 2", kEnd}},
      {"A: 1", {u"A: 1", kEnd}},    // no final line break
      {"A: 1\r", {u"A: 1", kEnd}},  // final lone CR becomes CR LF
      {"", {u"", kEnd}},            // empty: an empty line first
      {"\r", {u"", kEnd}},
      {"\r\n", {u"", kEnd}},
      {"A\n\r", {u"A", u"", kEnd}},
      {"A\r\r\n", {u"A\r", kEnd}},  // only the CR right before LF goes
      {"A\rB\n", {u"A\rB", kEnd}},
      {"\n\n", {u"", u"", kEnd}},
      {"A\r\n\r\nbody\n", {u"A", u"", u"body", kEnd}},
      {std::string("\xE6\x97\xA5\0x\xFF\n", 7),
       {std::u16string(u"\u00e6\u0097\u00a5\0x\u00ff", 6), kEnd}},
      {".\nX\n", {kEnd, u"X", kEnd}},  // a "." line mid-stream, then reading goes on
      {"..\n...\n.Date: x\n", {u".", u"..", u"Date: x", kEnd}},
      {". \n", {u" ", kEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const ReadResult result = readAll(c.bytes);
    EXPECT_EQ(result.lines, c.lines);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.failure, u"Read timed out.");
  }
}

TEST(LineReaderTest, LineLengthLimitCountsTheCarriageReturn) {
  struct Case {
    std::string bytes;
    bool fails;
  };
  const std::string a16383(16383, 'a');
  const std::string a16384(16384, 'a');
  // The limit applies to the bytes before the LF. 16383 letters and a CR make 16384 and pass;
  // 16384 letters and a CR make 16385 and fail, although the CR would be dropped from the text.
  const Case cases[] = {
      {a16384 + "\n", false},
      {a16383 + "\r\n", false},
      {a16384 + "\r\n", true},
      {a16384 + "a\n", true},
      {a16383, false},         // the added CR LF makes 16384 with the CR
      {a16383 + "\r", false},  // ends in CR: only LF is added
      {a16384, true},          // the added CR pushes the LF past the limit
      {"H: 1\n" + a16384 + "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    const ReadResult result = readAll(c.bytes);
    if (c.fails) {
      EXPECT_EQ(result.failure, u"Max line length exceeded.");
    } else {
      EXPECT_TRUE(result.timedOut);
      ASSERT_EQ(result.lines.size(), 2u);
      // Two passing inputs are 16385 bytes long: 16384 letters with LF, and 16383 letters with CR
      // LF. The byte at 16383 tells them apart, an 'a' adding one to the expected length. The size
      // test comes first, so shorter inputs are not indexed there.
      EXPECT_EQ(result.lines[0].size(),
                16383u + (c.bytes.size() == 16385 && c.bytes[16383] != '\r'));
    }
  }
}

// What the header loop must see for any bytes: the stream completed by the end-of-message text,
// cut at every LF, a CR before the LF dropped, one leading dot removed, and the first line whose
// LF lies more than 16384 bytes from its start refused.
ReadResult expectedFor(const std::string& bytes) {
  const char last = bytes.empty() ? '\0' : bytes.back();
  // The completed text ends in LF whatever the input, so the search below finds one for each
  // remaining start.
  const std::string all = bytes + (last == '\n' ? ".\r\n" : last == '\r' ? "\n.\r\n" : "\r\n.\r\n");
  ReadResult result;
  size_t start = 0;
  while (start < all.size()) {
    const size_t lf = all.find('\n', start);
    if (lf - start > 16384) {
      result.failure = u"Max line length exceeded.";
      return result;
    }
    std::string line = all.substr(start, lf - start);
    // Just one CR goes: "A\r\r\n" leaves "A\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested after the CR is dropped but before the dot is removed; the other way round, ".."
    // would turn into "." and pass for an end line.
    if (line == ".") {
      result.lines.push_back(kEnd);
    } else {
      if (!line.empty() && line[0] == '.') line.erase(0, 1);
      result.lines.push_back(latin1(line));
    }
    start = lf + 1;
  }
  result.timedOut = true;
  result.failure = u"Read timed out.";
  return result;
}

TEST(LineReaderTest, AnyMixOfLinesAroundChunkAndLimitBoundariesMatchesTheLineRules) {
  // Lengths sit on both sides of the 16384-byte limit and just below and at the 32768-byte chunk.
  const size_t lengths[] = {0, 1, 2, 100, 16382, 16383, 16384, 16385, 20000, 32767, 32768};
  // The empty ending joins a piece to the next one, so a line can grow longer than any single
  // length drawn.
  const char* endings[] = {"\n", "\r\n", "\r", "\r\r\n", ""};
  // With a fixed seed the engine gives the same numbers on each run, so a failing round can be
  // repeated by its number.
  std::mt19937 random(20110112);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int lineCount = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < lineCount; ++i) {
      size_t length = lengths[random() % std::size(lengths)];
      if (random() % 2) length = random() % 40000;
      std::string line(length, 'x');
      for (char& c : line) {
        const unsigned r = random() % 64;
        // LF is not among the bytes drawn, so line breaks come from the endings alone.
        c = r == 0 ? '\r' : r == 1 ? '\0' : r == 2 ? '\xFF' : r == 3 ? '.' : 'x';
      }
      bytes += line;
      bytes += endings[random() % std::size(endings)];
    }
    SCOPED_TRACE(round);
    const ReadResult expected = expectedFor(bytes);
    const ReadResult actual = readAll(bytes);
    ASSERT_EQ(actual.failure, expected.failure);
    ASSERT_EQ(actual.lines, expected.lines);
  }
}

TEST(LineReaderTest, LineAcrossTheChunkBoundaryComesBackWhole) {
  std::string bytes;
  Lines lines;
  // 70000 bytes reach past two chunks of 32768, and the changing line lengths vary where the
  // boundaries fall.
  for (int i = 0; bytes.size() < 70000; ++i) {
    const std::string line = "X-Line-" + std::to_string(i) + ": " + std::string(i % 97, 'v');
    bytes += line + "\r\n";
    lines.push_back(latin1(line));
  }
  lines.push_back(kEnd);
  const ReadResult result = readAll(bytes);
  EXPECT_EQ(result.lines, lines);
  EXPECT_TRUE(result.timedOut);
}

// An endless run of one byte that counts what is asked of it.
class EndlessStream final : public TQmStream {
 public:
  explicit EndlessStream(char fill) : FFill(fill) {}
  // Gives the full count each time, so no short read or end of data can stop the reader; only its
  // own limit can.
  int64_t Read(void* buffer, size_t count) override {
    std::memset(buffer, FFill, count);
    FRead += static_cast<int64_t>(count);
    return static_cast<int64_t>(count);
  }
  int64_t Position() const override { return FRead; }
  int64_t Size() const override { return int64_t{10} << 30; }  // 10 GB
  int64_t FRead = 0;

 private:
  char FFill;
};

TEST(LineReaderTest, RunWithoutLineFeedFailsOnceItPassesTheLimit) {
  EndlessStream stream('a');
  const ReadResult result = readAll(stream);
  EXPECT_EQ(result.failure, u"Max line length exceeded.");
  EXPECT_TRUE(result.lines.empty());
  EXPECT_EQ(stream.FRead, 32768);  // one chunk is enough to know
}

// With a limit of 8 the 20 characters come back as 8, 8 and 4. The flag is true while a line is
// cut and false once its LF is reached, and that LF is consumed, so the next read starts at "xy".
TEST(LineReaderTest, SplitModeCutsAtTheLimitAndRestoresTheAction) {
  TQmMemoryStream stream("0123456789abcdefghij\nxy\n");
  TQmIOHandlerStreamMsg handler(&stream, nullptr);
  handler.SetFreeStreams(false);
  handler.Open();
  handler.SetMaxLineLength(8);
  bool split = false;
  EXPECT_EQ(handler.ReadLnSplit(split), u"01234567");
  EXPECT_TRUE(split);
  EXPECT_EQ(handler.ReadLnSplit(split), u"89abcdef");
  EXPECT_EQ(handler.ReadLnSplit(split), u"ghij");
  EXPECT_FALSE(split);
  EXPECT_EQ(handler.MaxLineAction(), maException);
  EXPECT_EQ(handler.ReadLn(), u"xy");

  EndlessStream endless('b');  // cut early too, without gathering the endless run
  TQmIOHandlerStreamMsg endlessHandler(&endless, nullptr);
  endlessHandler.SetFreeStreams(false);
  endlessHandler.Open();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(endlessHandler.ReadLnSplit(split), std::u16string(16384, u'b'));
  // Five pieces of 16384 are 81920 bytes; the reader may be at most one 32768-byte chunk ahead of
  // them.
  EXPECT_LE(endless.FRead, 5 * 16384 + 32768);
}

TEST(LineReaderTest, OtherTerminatorsKeepTheCarriageReturn) {
  TQmMemoryStream stream("a\r;;b\r\n;;rest");
  TQmIOHandlerStreamMsg handler(&stream, nullptr);
  handler.SetFreeStreams(false);
  handler.Open();
  EXPECT_EQ(handler.ReadLn(u";;"), u"a\r");
  EXPECT_EQ(handler.ReadLn(u";;"), u"b\r\n");
  // The source adds a line break after "rest", which ends this read, and with LF as terminator the
  // CR before it is dropped again.
  EXPECT_EQ(handler.ReadLn(u""), u"rest");  // empty means LF
}

TEST(LineReaderTest, ReadLnWaitSkipsBlankLines) {
  TQmMemoryStream stream("\n  \t\n x \nlast\n");
  TQmIOHandlerStreamMsg handler(&stream, nullptr);
  handler.SetFreeStreams(false);
  handler.Open();
  // The empty line and the one of blanks are passed over, and the line found comes back trimmed.
  EXPECT_EQ(handler.ReadLnWait(), u"x");
  try {
    TQmMemoryStream blanks("\n\n\nz\n");
    TQmIOHandlerStreamMsg other(&blanks, nullptr);
    other.SetFreeStreams(false);
    other.Open();
    // Three empty lines use up the three attempts before "z" is reached.
    other.ReadLnWait(3);
    FAIL();
  } catch (const common::EQmReadLnWaitMaxAttemptsExceeded& e) {
    EXPECT_EQ(e.Message(), u"Max line read attempts exceeded.");
  }
}

// Claims more bytes than it has, as a file cut short while it is read.
class ShrunkStream final : public TQmStream {
 public:
  explicit ShrunkStream(std::string_view bytes) : FBytes(bytes) {}
  int64_t Read(void* buffer, size_t count) override { return FBytes.Read(buffer, count); }
  int64_t Position() const override { return FBytes.Position(); }
  // The overstated size keeps the position from reaching it, so the end shows only when a read
  // returns 0.
  int64_t Size() const override { return FBytes.Size() + 100; }

 private:
  TQmMemoryStream FBytes;
};

class FailingStream final : public TQmStream {
 public:
  int64_t Read(void*, size_t) override { return -1; }
  int64_t Position() const override { return 0; }
  int64_t Size() const override { return 10; }
};

TEST(LineReaderTest, PlainStreamSourceFailures) {
  {
    // The plain handler adds no end-of-message text, so "B", which has no LF, is not returned and
    // the read times out.
    TQmMemoryStream stream("A\nB");  // the stream's end is seen from its size
    TQmIOHandlerStream handler(&stream, nullptr);
    handler.SetFreeStreams(false);
    handler.Open();
    EXPECT_EQ(handler.ReadLn(), u"A");
    EXPECT_EQ(FailureOf<common::EQmReadTimeout>([&] { handler.ReadLn(); }), u"Read timed out.");
  }
  {
    ShrunkStream stream("A\n");  // ... or from a read that gives nothing
    TQmIOHandlerStream handler(&stream, nullptr);
    handler.SetFreeStreams(false);
    handler.Open();
    EXPECT_EQ(handler.ReadLn(), u"A");
    EXPECT_EQ(FailureOf<common::EQmConnClosedGracefully>([&] { handler.ReadLn(); }),
              u"Connection Closed Gracefully.");
    // The handler closes itself when the source turns out to be exhausted.
    EXPECT_FALSE(handler.Opened());
  }
  {
    TQmMemoryStream stream("A\n");
    TQmIOHandlerStream handler(&stream, nullptr);
    handler.SetFreeStreams(false);
    EXPECT_EQ(FailureOf<common::EQmNotConnected>([&] { handler.ReadLn(); }), u"Not Connected");
  }
  {
    // No stream is given at all; opening succeeds and the first read reports the closed
    // connection.
    TQmIOHandlerStream handler;
    handler.Open();
    EXPECT_EQ(FailureOf<common::EQmConnClosedGracefully>([&] { handler.ReadLn(); }),
              u"Connection Closed Gracefully.");
  }
  {
    FailingStream stream;
    TQmIOHandlerStream handler(&stream, nullptr);
    handler.SetFreeStreams(false);
    handler.Open();
    EXPECT_EQ(FailureOf<common::EQmException>([&] { handler.ReadLn(); }), u"Stream error");
  }
  {
    FailingStream stream;  // the message source takes a failing read as the end
    TQmIOHandlerStreamMsg handler(&stream, nullptr);
    handler.SetFreeStreams(false);
    handler.Open();
    // As for an empty source, the added text gives an empty line and then the "." line.
    EXPECT_EQ(handler.ReadLn(), u"");
    EXPECT_EQ(handler.ReadLn(), u".");
  }
}

class CountedStream final : public TQmStream {
 public:
  explicit CountedStream(int& alive) : FAlive(alive) { ++FAlive; }
  ~CountedStream() override { --FAlive; }
  int64_t Read(void*, size_t) override { return 0; }
  int64_t Position() const override { return 0; }
  int64_t Size() const override { return 0; }

 private:
  // The counter belongs to the test and must outlive the streams that refer to it.
  int& FAlive;
};

TEST(LineReaderTest, FreeStreamsDecidesWhetherClosingDeletesTheStream) {
  int alive = 0;
  CountedStream kept(alive);
  {
    TQmIOHandlerStreamMsg handler(&kept, nullptr);
    handler.SetFreeStreams(false);
    handler.Open();
    handler.Close();
    EXPECT_EQ(handler.ReceiveStream(), &kept);
  }
  EXPECT_EQ(alive, 1);
  {
    // Freeing is left at its default here and Close is not called, so the handler's destructor
    // must delete the stream; the count falls from 2 to 1, the one left being kept.
    TQmIOHandlerStreamMsg handler(new CountedStream(alive), nullptr);
    EXPECT_EQ(handler.StreamType(), stRead);
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 1);
}

}  // namespace
}  // namespace quillmark::message
