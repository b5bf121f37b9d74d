/*
 * Connects the line reader to streams and, in the message variant, adds the end-of-message line.
 * The base class asks Readable and then ReadSourceChunk for bytes, and CheckForDisconnect turns
 * its end mark into a Close. Which streams must be present follows from the stream type, worked
 * out at construction from two streams and again by Open.
 */
#include "message/io_handler_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/exceptions.h"

namespace quillmark::message {

TQmIOHandlerStream::TQmIOHandlerStream() : FFreeStreams(true) {
  FDefStringEncoding = &Shared8BitEncoding();
}

TQmIOHandlerStream::TQmIOHandlerStream(TQmStream* AReceiveStream, TQmStream* ASendStream)
    : FFreeStreams(true), FReceiveStream(AReceiveStream), FSendStream(ASendStream) {
  FDefStringEncoding = &Shared8BitEncoding();
  computeStreamType();
}

// The class is named because virtual calls no longer reach derived classes here. After an earlier
// Close the owned pointers are null and nothing is deleted twice.
TQmIOHandlerStream::~TQmIOHandlerStream() { TQmIOHandlerStream::Close(); }

void TQmIOHandlerStream::computeStreamType() {
  if (FReceiveStream && !FSendStream)
    FStreamType = stRead;
  else if (FSendStream && !FReceiveStream)
    FStreamType = stWrite;
  else
    FStreamType = stReadWrite;
}

bool TQmIOHandlerStream::StreamsPresent() const {
  switch (FStreamType) {
    case stRead:
      return FReceiveStream != nullptr;
    case stWrite:
      return FSendStream != nullptr;
    case stReadWrite:
      break;
  }
  return FReceiveStream != nullptr && FSendStream != nullptr;
}

int64_t TQmIOHandlerStream::ReadSourceChunk(uint8_t* ABuffer, size_t ALength) {
  if (!FReceiveStream) return 0;
  return FReceiveStream->Read(ABuffer, std::min<size_t>(DefaultRecvBufferSize, ALength));
}

int64_t TQmIOHandlerStream::CheckSourceResult(int64_t AResult) {
  if (AResult < 0) RaiseSourceError();
  return AResult;
}

void TQmIOHandlerStream::RaiseSourceError() { throw common::EQmException(u"Stream error"); }

bool TQmIOHandlerStream::Connected() {
  // Buffered bytes count as connected even after the streams are gone, so they can still be read.
  return !InputBufferIsEmpty() || (StreamsPresent() && TQmIOHandler::Connected());
}

void TQmIOHandlerStream::CheckForDisconnect(bool ARaiseExceptionIfDisconnected,
                                            bool AIgnoreBuffer) {
  bool disconnected;
  if (FClosedGracefully) {
    if (StreamsPresent()) Close();
    disconnected = true;
  } else {
    disconnected = !StreamsPresent();
  }
  // With AIgnoreBuffer false, buffered bytes hold the exception back until they have been used up.
  if (disconnected && ARaiseExceptionIfDisconnected && (AIgnoreBuffer || InputBufferIsEmpty()))
    RaiseClosedGracefully();
}

void TQmIOHandlerStream::Close() {
  TQmIOHandler::Close();
  if (FFreeStreams) {
    delete std::exchange(FReceiveStream, nullptr);
    delete std::exchange(FSendStream, nullptr);
  }
}

void TQmIOHandlerStream::Open() {
  TQmIOHandler::Open();
  computeStreamType();
}

bool TQmIOHandlerStream::Readable(int32_t /*AMSec*/) {
  // Nothing is waited for. At the end of the stream this is false, which FillInputBuffer reports
  // as a time-out.
  return FReceiveStream && FReceiveStream->Position() < FReceiveStream->Size();
}

bool TQmIOHandlerStreamMsg::Readable(int32_t /*AMSec*/) {
  return FReceiveStream && !FTerminatorWasRead;
}

int64_t TQmIOHandlerStreamMsg::ReadSourceChunk(uint8_t* ABuffer, size_t ALength) {
  if (FTerminatorWasRead) return 0;
  const int64_t r = TQmIOHandlerStream::ReadSourceChunk(ABuffer, ALength);
  if (r >= 1) {
    // Kept from chunk to chunk, because the end text is chosen in a later call that gets no bytes
    // itself.
    FLastByteRecv = ABuffer[r - 1];
    return r;
  }
  // The end text depends on the stream's last byte alone: it completes a last line that has
  // no line break (or only a CR) and adds the line ".".
  std::string_view end;
  // A stream ending in "a" gets "\r\n.\r\n", which reads as the lines "a" and ".". After "a\r" the
  // added LF completes the CR LF pair instead of making a further empty line.
  switch (FLastByteRecv) {
    case '\n':
      end = ".\r\n";
      break;
    case '\r':
      end = "\n.\r\n";
      break;
    default:
      end = "\r\n.\r\n";
      break;
  }
  // From here on Readable is false and further reads give 0, so the end text is supplied once.
  FTerminatorWasRead = true;
  // ALength is never below 16 here (see FillInputBuffer).
  std::memcpy(ABuffer, end.data(), end.size());
  return static_cast<int64_t>(end.size());
}

// LF and CR LF lie inside ".\r\n" and qualify; two LFs in a row do not, so ReadLn then gathers on
// until a match or the end.
bool TQmIOHandlerStreamMsg::LineEndIsCertain(std::string_view ATerminator) const {
  return FOpened && FReceiveStream != nullptr && !ATerminator.empty() &&
         std::string_view(".\r\n").find(ATerminator) != std::string_view::npos;
}

}  // namespace quillmark::message
