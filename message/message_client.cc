/*
 * Reads a message's header lines from a file, a stream or an attached line source. The file
 * overload opens a stream for the stream overload, which attaches a temporary line source and goes
 * on to the overload that runs ReadHeaderBlock. All three refuse body reading before they touch
 * the message or a file.
 */
#include "message/message_client.h"

#include <memory>

#include "common/exceptions.h"
#include "message/io_handler_stream.h"
#include "message/message.h"
#include "message/read_file_exclusive_stream.h"

namespace quillmark::message {

void rejectBodyReading(bool AHeaderOnly) {
  if (!AHeaderOnly) throw common::EQmException(u"Reading a message body is not supported.");
}

void TQmMessageClient::ProcessMessage(TQmMessage& AMsg, TQmStream& AStream, bool AHeaderOnly) {
  rejectBodyReading(AHeaderOnly);
  TQmIOHandlerStreamMsg handler(&AStream, nullptr);
  handler.SetFreeStreams(false);  // the stream stays with whoever passed it in
  // Declared after handler and so destroyed before it: the slot is null again before handler dies,
  // also when Open or the header loop throws.
  struct Detach {
    TQmMessageClient& client;
    ~Detach() { client.FIOHandler = nullptr; }
  } detach{*this};
  FIOHandler = &handler;
  handler.Open();
  ProcessMessage(AMsg, AHeaderOnly);
}

void TQmMessageClient::ProcessMessage(TQmMessage& AMsg, bool AHeaderOnly) {
  rejectBodyReading(AHeaderOnly);
  // Quiet here, while a direct call of ReadHeaderBlock without a line source throws.
  if (!FIOHandler) return;
  ReadHeaderBlock(AMsg);
}

void TQmMessageClient::ProcessMessage(TQmMessage& AMsg, const std::u16string& AFilename,
                                      bool AHeaderOnly) {
  rejectBodyReading(AHeaderOnly);
  TQmReadFileExclusiveStream stream(AMsg.Services().Files, AFilename);
  ProcessMessage(AMsg, stream, AHeaderOnly);
}

std::u16string TQmMessageClient::ReadHeaderBlock(TQmMessage& AMsg, std::u16string_view AAltTerm) {
  if (!FIOHandler) throw common::EQmException(u"Not Connected");
  TQmHeaderList& headers = AMsg.Headers();
  std::u16string line;  // one buffer for every line of the block
  line.reserve(256);
  bool msgEnd = false;
  size_t blockBytes = 0;
  for (;;) {
    FIOHandler->ReadLnRFC(line, msgEnd);
    if (AAltTerm.empty() ? (msgEnd || line.empty()) : line == AAltTerm) break;
    if (line.empty()) continue;  // with an alternative terminator: skipped, and holds nothing
    // Counted before Add, so the line that would pass the bound is not stored.
    blockBytes += HeaderLineBytes(line.size());
    if (blockBytes > MaxHeaderBlockBytes) throw common::EQmException(u"Header block too large.");
    headers.Add(line);
  }
  AMsg.ProcessHeaders();
  return line;
}

}  // namespace quillmark::message
