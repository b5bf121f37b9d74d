// Fuzzes loading header blocks built from the pieces real ones are made of: header names,
// separators, folds and line ends, date words, encoded-word parts, address and parameter
// punctuation, and runs of them long enough to pass every length that matters (a name past 256
// characters, a line past 16384 bytes). Random bytes rarely spell "Date" followed by a colon; a
// block built from pieces does, and then any name of any length next to it.
//
// Input: one byte of choices (bits 0-1: the local zone, the last one unreadable), then a program:
//   0x00-0xBF  append piece (byte % number of pieces)
//   0xC0-0xDF  append the next (byte & 0x1F) + 1 input bytes as they are
//   0xE0-0xEF  repeat the last thing appended ((byte & 0x0F) << 8 | next byte) + 1 more times
//   0xF0-0xFF  repeat it (next byte + 1) * 64 more times
// The block stops growing at 256 KiB: room for lines and names past every length that matters,
// and small enough that a block of that many one-byte lines, each looked up some fifty times by
// the list and by the plain reading, stays within the time limit under the sanitizers.
//
// Checked (fuzz/load_model.h): the load against a plain reading of the line rules, and the value
// of every interpreted name, of the names of the first lines and of those names in upper case
// against the look-up rules.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/load_model.h"
#include "platform/case_fold.h"

namespace quillmark::fuzz {
namespace {

constexpr std::string_view kPieces[] = {
    // Names.
    "Date", "date", "DATE", "Subject", "From", "To", "Cc", "Bcc", "Reply-To", "Return-Path",
    "Sender", "Message-Id", "Newsgroups", "Content-Type", "MIME-Version", "Priority", "X-Priority",
    "Received", "X-", "\xe9",
    "Stra\xdf"
    "e",
    "STRASSE", "Dat\xc9",
    // Separators, folds and line ends.
    ":", ": ", " :", ":\t", "\r\n", "\n", "\r\n ", "\r\n\t", "\r", " ", "\t", "\r\n\r\n", ".\r\n",
    "\r\n.\r\n", "\r\n..",
    // Date words.
    "Mon, ", "Wed, ", "12 ", "Jan ", "Feb ", "2011 ", "49 ", "10:00:00 ", "10:00 ", "+0900",
    "-0500", "+09:00", "GMT", "UT", "EST", "JST", " PM", " AM", " (JST)",
    "Wed, 12 Jan 2011 10:00:00 +0900",
    // Encoded-word parts.
    "=?", "?=", "?Q?", "?B?", "?q?", "?b?", "?8?", "utf-8", "UTF-7", "iso-8859-1", "ISO-2022-JP",
    "Shift_JIS", "us-ascii", "x-none", "=E6=97=A5", "_", "YQ==", "5pel5pys", "\x1b$B", "\x1b(B",
    "=?utf-8?B?YQ==?=", "=?iso-8859-1?q?a?= ",
    // Addresses, parameters, priorities.
    ",", ";", "\"", "<", ">", "(", ")", "\\", "@", "a@b",
    "group:", "; charset=", "; boundary=", "text/plain", "multipart/mixed", "=", "non-urgent",
    "urgent",
    // Odd bytes.
    std::string_view("\0", 1), "\x7f", "\xff", "x"};

constexpr size_t kMaxBlock = 256 << 10;

std::string buildBlock(const uint8_t* data, size_t size) {
  std::string block;
  std::string last;
  auto append = [&](std::string_view what, size_t times) {
    for (size_t i = 0; i < times && block.size() < kMaxBlock; ++i) block += what;
  };
  size_t i = 0;
  while (i < size && block.size() < kMaxBlock) {
    const uint8_t op = data[i++];
    if (op < 0xC0) {
      last = kPieces[op % std::size(kPieces)];
      append(last, 1);
    } else if (op < 0xE0) {
      const size_t n = std::min<size_t>((op & 0x1F) + 1, size - i);
      last.assign(reinterpret_cast<const char*>(data + i), n);
      i += n;
      append(last, 1);
    } else {
      const size_t next = i < size ? data[i++] : 0;
      append(last, op < 0xF0 ? ((op & 0x0F) << 8 | next) + 1 : (next + 1) * 64);
    }
  }
  return block;
}

}  // namespace
}  // namespace quillmark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark;
  using namespace quillmark::fuzz;
  if (size == 0) return 0;
  const std::string block = buildBlock(data + 1, size - 1);
  // The names of the first lines, as written and in upper case.
  std::vector<std::u16string> names;
  const ExpectedLoad lines = expectedLoad(block, true);
  const ReferenceHeaders reference(lines.Lines, u": ", true);
  for (int i = 0; i < reference.Count() && i < 16; ++i) {
    names.push_back(reference.NameAt(i));
    names.push_back(platform::UpperCase(names.back()));
  }
  checkLoad(block, data[0], names);
  return 0;
}
