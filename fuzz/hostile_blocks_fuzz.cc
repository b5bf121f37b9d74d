// Fuzzes loading large header blocks of the shapes that once took quadratic time or memory:
// values folded over many lines, thousands of encoded words (decodable or not), long address and
// newsgroup lists, long parameter lists, many short lines. A short input describes a block of up
// to 3 MB; run with -timeout=2, any path that is not linear in the block shows up as a timeout
// long before it would stall a run (a quadratic decoder took 2 s for 1 MB).
//
// Input: one byte of choices (bits 0-1: the local zone, the last one unreadable), then headers of
// four bytes each:
//   name    the header (byte % number of names)
//   piece   what the value repeats (byte % number of pieces); from 0xF0 on, the next
//           (byte & 0x0F) + 1 input bytes instead
//   count   how many times: (byte + 1) * 256
//   fold    byte % 4: lines of about 76, 1000 or 16000 characters, or (low bit of the count
//           byte) one line per piece
// and a Date line last, so that the block has one.
//
// Checked (fuzz/load_model.h): the load against a plain reading of the line rules, and the value
// of every interpreted name against the look-up rules, all in linear time.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/load_model.h"

namespace quillmark::fuzz {
namespace {

constexpr std::string_view kNames[] = {"Subject",
                                       "From",
                                       "To",
                                       "Cc",
                                       "Bcc",
                                       "Reply-To",
                                       "Newsgroups",
                                       "Content-Type",
                                       "Date",
                                       "Message-Id",
                                       "References",
                                       "Sender",
                                       "Priority",
                                       "X-Long",
                                       "\xe9t\xe9",
                                       "Stra\xdf"
                                       "e"};

constexpr std::string_view kPieces[] = {"=?iso-8859-1?q?a?= ",
                                        "=?utf-8?B?YQ==?= <a@b>,",
                                        "=?\?\?\?=",
                                        "=?x-none?q?a?=",
                                        "=?big5?q?a?= ",
                                        "=?utf-8?q?=E6=97=A5?=",
                                        "=?ISO-2022-JP?B?GyRCJCIbKEI=?=",
                                        "=?",
                                        "?=",
                                        ";",
                                        ",",
                                        "a,",
                                        "a@b;",
                                        "\"",
                                        "\"a,b\" <c@d>, ",
                                        "(",
                                        "(c) ",
                                        "<",
                                        "<>,",
                                        "\\",
                                        "; a=b",
                                        "; a=\"b\\\"c\"",
                                        "=",
                                        " ",
                                        "Wed, 12 Jan 2011 ",
                                        "x",
                                        "\xe9",
                                        "<id@host> "};

constexpr size_t kMaxBlock = 3 << 20;
constexpr size_t kFoldWidths[] = {76, 1000, 16000};

void appendHeader(std::string& block, std::string_view name, std::string_view piece, size_t count,
                  uint8_t fold, bool piecePerLine) {
  block += name;
  block += ": ";
  size_t lineLength = name.size() + 2;
  const size_t width = kFoldWidths[fold % 3];
  for (size_t i = 0; i < count && block.size() < kMaxBlock; ++i) {
    const bool breakHere = i > 0 && (piecePerLine ? true : lineLength + piece.size() > width);
    if (breakHere) {
      block += "\r\n ";
      lineLength = 1;
    }
    block += piece;
    lineLength += piece.size();
  }
  block += "\r\n";
}

}  // namespace
}  // namespace quillmark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark::fuzz;
  if (size == 0) return 0;
  std::string block;
  size_t i = 1;
  while (i + 4 <= size && block.size() < kMaxBlock) {
    const std::string_view name = kNames[data[i] % std::size(kNames)];
    std::string_view piece = kPieces[data[i + 1] % std::size(kPieces)];
    const size_t count = (size_t{data[i + 2]} + 1) * 256;
    const uint8_t fold = data[i + 3];
    const bool piecePerLine = fold % 4 == 3 && (data[i + 2] & 1);
    i += 4;
    std::string own;
    if (data[i - 3] >= 0xF0) {
      const size_t n = std::min<size_t>((data[i - 3] & 0x0F) + 1, size - i);
      own.assign(reinterpret_cast<const char*>(data + i), n);
      i += n;
      piece = own;
    }
    appendHeader(block, name, piece, count, fold, piecePerLine);
  }
  block += "Date: Wed, 12 Jan 2011 10:00:00 +0900\r\n\r\nbody\r\n";
  checkLoad(block, data[0]);
  return 0;
}
