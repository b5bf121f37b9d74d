// TQmMessageClient: reads a message through a line source. A plain reader: of a mail client it
// keeps only the line source slot and the reading operations.
#pragma once

#include <string>
#include <string_view>

#include "message/header_list.h"
#include "message/io_handler.h"
#include "message/stream.h"

namespace quillmark::message {

class TQmMessage;

class TQmMessageClient {
 public:
  TQmMessageClient() = default;
  TQmMessageClient(const TQmMessageClient&) = delete;
  TQmMessageClient& operator=(const TQmMessageClient&) = delete;

  // Reads one message from the stream through a TQmIOHandlerStreamMsg that lives for this call
  // and leaves the stream alone.
  void ProcessMessage(TQmMessage& AMsg, TQmStream& AStream, bool AHeaderOnly);
  // Reads one message from the line source already attached; nothing without one.
  void ProcessMessage(TQmMessage& AMsg, bool AHeaderOnly);
  // Opens the file as a TQmReadFileExclusiveStream (no existence test first) and reads it.
  void ProcessMessage(TQmMessage& AMsg, const std::u16string& AFilename, bool AHeaderOnly);

  // The header loop: appends every line up to the one that ends the block to AMsg's Headers,
  // interprets them, and gives that line. Without AAltTerm the block ends at an empty line or
  // the end-of-message line.
  //
  // The block is bounded by the memory its lines hold in Headers: two bytes per character
  // and the list's fixed cost per line (HeaderLineBytes). A block that would hold more than
  // MaxHeaderBlockBytes raises EQmException "Header block too large." with the lines read so
  // far left in Headers and nothing interpreted; reading stops within one chunk of the line
  // source after the bound. Without a bound, any large file without an empty line (a log, an
  // archive of text) would be held in memory whole; real header blocks stay far below it (mail
  // servers refuse headers beyond a few hundred kilobytes), and a block of a hundred thousand
  // short lines still loads.
  std::u16string ReadHeaderBlock(TQmMessage& AMsg, std::u16string_view AAltTerm = {});
  static constexpr size_t MaxHeaderBlockBytes = size_t{32} << 20;
  // The memory a stored line of ALength characters holds in Headers.
  static constexpr size_t HeaderLineBytes(size_t ALength) {
    return 2 * ALength + TQmHeaderList::LineCostBytes;
  }

  TQmIOHandler* IOHandler() const { return FIOHandler; }
  // Attaches a line source the caller keeps (null detaches).
  void SetIOHandler(TQmIOHandler* AHandler) { FIOHandler = AHandler; }

 private:
  TQmIOHandler* FIOHandler = nullptr;
};

// Throws EQmException "Reading a message body is not supported." unless AHeaderOnly.
void rejectBodyReading(bool AHeaderOnly);

}  // namespace quillmark::message
