/*
 * Checks how the byte buffer searches, hands out and refuses data, and how the 8-bit and ASCII
 * encodings map bytes to characters. The buffer cases write, remove and extract on one object, so
 * later expectations depend on the earlier calls. The encoding cases use fixed values and compare
 * the shared instance across threads.
 */
#include "message/buffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/exceptions.h"

namespace quillmark::message {
namespace {

TEST(BufferTest, IndexOfSearchesFromStartPositionRelativeToHead) {
  TQmBuffer buffer;
  EXPECT_EQ(buffer.IndexOf("\n", 5), -1);  // empty: -1 before any check
  buffer.Write("xxab\ncd\n");
  // Moves the head, leaving the six bytes "ab\ncd\n"; the positions below count from 'a'.
  buffer.Remove(2);
  EXPECT_EQ(buffer.IndexOf("\n"), 2);
  EXPECT_EQ(buffer.IndexOf("\n", 3), 5);
  EXPECT_EQ(buffer.IndexOf("d\n", 0), 4);
  EXPECT_EQ(buffer.IndexOf("z"), -1);
  EXPECT_THROW(buffer.IndexOf("", 0), common::EQmException);
  EXPECT_THROW(buffer.IndexOf("\n", -1), common::EQmException);
  try {
    // Six equals the size, and a start there is refused instead of giving -1; 5 is the last valid
    // start.
    buffer.IndexOf("\n", 6);
    FAIL();
  } catch (const common::EQmException& e) {
    EXPECT_EQ(e.Message(), u"Buffer start position is invalid.");
  }
}

TEST(BufferTest, ExtractingMoreThanHeldNamesBothCounts) {
  TQmBuffer buffer;
  buffer.Write("abc");
  try {
    buffer.ExtractToString(5);
    FAIL();
  } catch (const common::EQmNotEnoughDataInBuffer& e) {
    EXPECT_EQ(e.Message(), u"Not enough data in buffer. (5/3)");
  }
  TQmBytes bytes{'>'};
  // The refused extraction must leave all three bytes in place, and this call must append after
  // '>' rather than replace it.
  buffer.ExtractToBytes(bytes, 2);
  EXPECT_EQ(bytes, (TQmBytes{'>', 'a', 'b'}));
  EXPECT_EQ(buffer.ExtractToString(), u"c");
  EXPECT_EQ(buffer.Size(), 0);
}

TEST(BufferTest, KeepsBytesInOrderAcrossGrowthAndReuse) {
  TQmBuffer buffer(&Shared8BitEncoding());
  std::string expected;
  for (int round = 0; round < 200; ++round) {
    std::string chunk(static_cast<size_t>(round * 37 % 3000), static_cast<char>('a' + round % 26));
    // Ends each chunk with a byte from 0xE0 to 0xEF, so round 0 still writes one byte and values
    // above 0x7F are covered.
    chunk += static_cast<char>(0xE0 + round % 16);
    buffer.Write(chunk);
    expected += chunk;
    // Half stays behind, so unread bytes carry over into later writes: round 1 holds 1 + 38 = 39
    // bytes and takes 19.
    const int32_t take = buffer.Size() / 2;
    TQmBytes taken;
    buffer.ExtractToBytes(taken, take);
    ASSERT_EQ(std::string(taken.begin(), taken.end()), expected.substr(0, take));
    expected.erase(0, take);
  }
  const std::u16string rest = buffer.ExtractToString();
  ASSERT_EQ(rest.size(), expected.size());
  for (size_t i = 0; i < rest.size(); ++i)
    ASSERT_EQ(rest[i], static_cast<unsigned char>(expected[i]));
}

TEST(EightBitEncodingTest, OneCharacterPerByteBothWays) {
  const TQm8BitEncoding& encoding = Shared8BitEncoding();
  const uint8_t bytes[] = {0x00, 0x0D, 0x41, 0x7F, 0x80, 0xE6, 0xFF};
  EXPECT_EQ(encoding.GetString(bytes, sizeof bytes),
            std::u16string(u"\0\r\x41\x7f\x80\xe6\xff", 7));
  EXPECT_EQ(encoding.GetBytes(u"A\u00ff\u0100\u65e5"), (TQmBytes{'A', 0xFF, '?', '?'}));
  EXPECT_EQ(AsciiEncoding().GetString(bytes, sizeof bytes), std::u16string(u"\0\rA\x7f??\?", 7));
}

TEST(EightBitEncodingTest, EveryThreadGetsThePublishedInstance) {
  std::vector<const TQm8BitEncoding*> seen(8);
  std::vector<std::thread> threads;
  threads.reserve(seen.size());
  // Each thread writes its own slot, and the slots are read only after the joins.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Shared8BitEncoding(); });
  for (auto& thread : threads) thread.join();
  for (const auto* instance : seen) EXPECT_EQ(instance, &Shared8BitEncoding());
}

}  // namespace
}  // namespace quillmark::message
