/*
 * Turns the bytes of a source into decoded lines. ReadLn searches the input buffer for the
 * terminator and, while it is missing, has FillInputBuffer append a chunk taken from the source
 * through the virtual methods. The other reading methods are layers over that one loop. They share
 * the buffer and the flags FReadLnSplit and FReadLnTimedOut, which describe the latest ReadLn.
 * Open must come before the source is read, since FillInputBuffer refuses a source that is not
 * opened.
 */
#include "message/io_handler.h"

#include <algorithm>
#include <chrono>

#include "common/exceptions.h"
#include "common/text.h"

namespace quillmark::message {
namespace {

// The smallest chunk a read asks for, whatever RecvBufferSize says: the end-of-message text
// of the message source (at most 5 bytes) must always fit.
constexpr int32_t kMinimumChunk = 16;

// The count wraps after 2^32 milliseconds, about 49.7 days; the unsigned subtraction in ReadLn
// stays right across one wrap.
uint32_t tickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

// The check runs first because it may close the source and so clear FOpened, which the result
// depends on.
bool TQmIOHandler::Connected() {
  CheckForDisconnect(false, false);
  return FOpened && !(FClosedGracefully && InputBufferIsEmpty());
}

void TQmIOHandler::Close() { FOpened = false; }

// Drops bytes left from earlier reading and clears the end mark, which would otherwise count as a
// disconnect at the next check.
void TQmIOHandler::Open() {
  FOpened = false;
  FClosedGracefully = false;
  FInputBuffer.Clear();
  FOpened = true;
}

bool TQmIOHandler::Readable(int32_t /*AMSec*/) { return false; }

void TQmIOHandler::RaiseClosedGracefully() {
  throw common::EQmConnClosedGracefully(u"Connection Closed Gracefully.");
}

void TQmIOHandler::ReadLn(std::u16string& VLine, std::u16string_view ATerminator, int32_t ATimeout,
                          int32_t AMaxLineLength, const TEncoding* AByteEncoding) {
  const TEncoding* encoding = AByteEncoding        ? AByteEncoding
                              : FDefStringEncoding ? FDefStringEncoding
                                                   : &AsciiEncoding();
  const int32_t limit = AMaxLineLength < 0 ? FMaxLineLength : AMaxLineLength;
  if (ATerminator.empty()) ATerminator = u"\n";
  if (encoding != FTerminatorEncoding || ATerminator != FTerminatorText) {
    encoding->GetBytes(ATerminator, FTerminatorBytes);  // once, not for every line
    FTerminatorEncoding = encoding;
    FTerminatorText = ATerminator;
    FTerminatorIsLineFeed = ATerminator == u"\n";
  }
  const bool lineFeed = FTerminatorIsLineFeed;
  // A view into FTerminatorBytes, so those bytes must stay unchanged until the line is cut.
  const std::string_view terminator(reinterpret_cast<const char*>(FTerminatorBytes.data()),
                                    FTerminatorBytes.size());
  // How many bytes at the buffer's end may be the start of an incomplete terminator. For CR LF
  // this is 1: after 10 bytes without a match the next search starts at 9, so a CR there can pair
  // with an LF from the next chunk.
  const int32_t overlap = static_cast<int32_t>(terminator.size()) - 1;

  FReadLnSplit = false;
  FReadLnTimedOut = false;
  int32_t position = -1;
  int32_t searchStart = 0;
  const uint32_t startTick = ATimeout >= 0 ? tickCount() : 0;

  for (;;) {
    const int32_t size = FInputBuffer.Size();
    if (size > 0) {
      position = searchStart < size ? FInputBuffer.IndexOf(terminator, searchStart) : -1;
      searchStart = std::max(size - overlap, 0);
    }
    // Too long: the terminator lies beyond the limit, or is certain to once it comes.
    const bool tooLong =
        limit > 0 && (position > limit || (position < 0 && size - overlap > limit &&
                                           ATimeout == -1 && LineEndIsCertain(terminator)));
    // A limit of 0 means no limit, and a line of exactly limit bytes passes. With limit 10 and CR
    // LF, 12 bytes without a match are enough: the terminator could start at 11 at the earliest. A
    // call with its own time-out does not stop early, as the time-out might come first.
    if (tooLong) {
      if (FMaxLineAction == maException)
        throw common::EQmReadLnMaxLineLengthExceeded(u"Max line length exceeded.");
      FReadLnSplit = true;
      encoding->GetString(FInputBuffer.Head(), static_cast<size_t>(limit), VLine);
      // The rest of the line stays in the buffer, terminator included, and the next ReadLn
      // continues there.
      FInputBuffer.Remove(limit);
      return;
    }
    if (position >= 0) break;
    // The second argument tells the source to raise even if bytes are buffered: without a
    // terminator they cannot become a line.
    CheckForDisconnect(true, true);
    FReadLnTimedOut = FillInputBuffer(true, ATimeout, ATimeout == -1) == -1;
    if (!FReadLnTimedOut && ATimeout >= 0)
      FReadLnTimedOut = tickCount() - startTick >= static_cast<uint32_t>(ATimeout);
    // Bytes gathered so far stay in the buffer for a later call; only VLine is emptied.
    if (FReadLnTimedOut) {
      VLine.clear();
      return;
    }
  }

  int32_t length = position;
  // Drops one CR at most: "ab\r\r\n" gives "ab\r". The removal below counts from position, not
  // length, so the dropped CR leaves the buffer too.
  if (lineFeed && position > 0 && FInputBuffer.Head()[position - 1] == 13) --length;
  encoding->GetString(FInputBuffer.Head(), static_cast<size_t>(length), VLine);
  FInputBuffer.Remove(position + static_cast<int32_t>(terminator.size()));
}

std::u16string TQmIOHandler::ReadLn(const TEncoding* AByteEncoding) {
  return ReadLn(u"\n", -1, -1, AByteEncoding);
}

std::u16string TQmIOHandler::ReadLn(std::u16string_view ATerminator,
                                    const TEncoding* AByteEncoding) {
  return ReadLn(ATerminator, -1, -1, AByteEncoding);
}

std::u16string TQmIOHandler::ReadLn(std::u16string_view ATerminator, int32_t ATimeout,
                                    int32_t AMaxLineLength, const TEncoding* AByteEncoding) {
  std::u16string line;
  ReadLn(line, ATerminator, ATimeout, AMaxLineLength, AByteEncoding);
  return line;
}

std::u16string TQmIOHandler::ReadLnRFC(bool& VMsgEnd, const TEncoding* AByteEncoding) {
  return ReadLnRFC(VMsgEnd, u"\n", u".", AByteEncoding);
}

std::u16string TQmIOHandler::ReadLnRFC(bool& VMsgEnd, std::u16string_view ALineTerminator,
                                       std::u16string_view ADelim, const TEncoding* AByteEncoding) {
  std::u16string line;
  ReadLnRFC(line, VMsgEnd, ALineTerminator, ADelim, AByteEncoding);
  return line;
}

void TQmIOHandler::ReadLnRFC(std::u16string& VLine, bool& VMsgEnd,
                             std::u16string_view ALineTerminator, std::u16string_view ADelim,
                             const TEncoding* AByteEncoding) {
  ReadLn(VLine, ALineTerminator, -1, -1, AByteEncoding);
  // Compared before the leading dot is removed; otherwise a text line ".." would become "." and
  // end the message.
  if (VLine == ADelim) {
    VMsgEnd = true;
    return;
  }
  if (!VLine.empty() && VLine.front() == u'.') VLine.erase(0, 1);
  VMsgEnd = false;
}

std::u16string TQmIOHandler::ReadLnSplit(bool& AWasSplit, std::u16string_view ATerminator,
                                         int32_t ATimeout, int32_t AMaxLineLength,
                                         const TEncoding* AByteEncoding) {
  struct RestoreAction {
    TQmIOHandler& handler;
    TQmMaxLineAction saved;
    ~RestoreAction() { handler.FMaxLineAction = saved; }
  } restore{*this, FMaxLineAction};
  FMaxLineAction = maSplit;
  std::u16string line;
  ReadLn(line, ATerminator, ATimeout, AMaxLineLength, AByteEncoding);
  AWasSplit = FReadLnSplit;
  return line;
}

std::u16string TQmIOHandler::ReadLnWait(int32_t AFailCount, const TEncoding* AByteEncoding) {
  // A blank line uses up an attempt, so two blank lines with AFailCount 2 raise, and a count of 0
  // raises without reading.
  for (int32_t attempt = 0; attempt < AFailCount; ++attempt) {
    std::u16string line = common::Trim(ReadLn(AByteEncoding));
    if (FReadLnTimedOut) throw common::EQmReadTimeout(u"Read timed out.");
    if (!line.empty()) return line;
  }
  throw common::EQmReadLnWaitMaxAttemptsExceeded(u"Max line read attempts exceeded.");
}

// Loops until a chunk arrives, the source is gone or Readable says no. A ReadTimeout of -1 or 0
// means no limit, while a 0 passed in by the caller is handed to Readable as it is.
int32_t TQmIOHandler::FillInputBuffer(bool ARaiseExceptionIfDisconnected, int32_t ATimeout,
                                      bool ARaiseOnTimeout) {
  if (ATimeout == -1) {
    ATimeout = FReadTimeOut;
    if (ATimeout == -1 || ATimeout == 0) ATimeout = -2;  // no limit
  }
  CheckForDisconnect(ARaiseExceptionIfDisconnected, false);
  // Tested after the disconnect check, which may close the source and delete its stream.
  if (!HasSource()) {
    if (ARaiseExceptionIfDisconnected) throw common::EQmException(u"Not Connected");
    return 0;
  }
  while (Readable(ATimeout)) {
    int64_t r = 0;
    if (FOpened && HasSource()) {
      const size_t chunk = static_cast<size_t>(std::max(FRecvBufferSize, kMinimumChunk));
      uint8_t* tail = FInputBuffer.ReserveTail(chunk);
      // Held to chunk so that no more is committed than was reserved; a negative error result
      // passes through unchanged.
      r = std::min<int64_t>(ReadSourceChunk(tail, chunk), static_cast<int64_t>(chunk));
      if (r > 0) FInputBuffer.CommitTail(static_cast<size_t>(r));
    } else if (ARaiseExceptionIfDisconnected) {
      if (!FOpened) throw common::EQmNotConnected(u"Not Connected");
      throw common::EQmClosedSocket(u"Disconnected.");
    }
    if (r < 0) {
      // Usually raises. For a source whose check returns instead, the error is treated as the end,
      // and raised only if no bytes are left to deliver.
      CheckSourceResult(r);
      FClosedGracefully = true;
      Close();
      if (ARaiseExceptionIfDisconnected && InputBufferIsEmpty()) RaiseSourceError();
      r = 0;
    }
    if (r == 0) FClosedGracefully = true;
    CheckForDisconnect(ARaiseExceptionIfDisconnected, false);
    if (r != 0 || !HasSource()) return static_cast<int32_t>(r);
  }
  if (ARaiseOnTimeout) throw common::EQmReadTimeout(u"Read timed out.");
  return -1;
}

}  // namespace quillmark::message
