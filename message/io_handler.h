// TQmIOHandler: the line-reading half of a line source. It owns the input buffer and turns the
// bytes a concrete source supplies (TQmIOHandlerStream and its message variant) into lines.
//
// A line ends at the terminator (LF unless told otherwise); with LF, one CR just before it is
// dropped. Lines are decoded by the encoding given, else by DefStringEncoding, else as ASCII.
// MaxLineLength bounds a line, counted before the LF and including a CR just before it; a
// longer line raises EQmReadLnMaxLineLengthExceeded, or with maSplit comes back in pieces.
//
// The network side of this family (sockets, write buffering, receive filters) is not here: the
// system only ever reads files, and the base keeps only what the stream sources need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "message/buffer.h"
#include "message/text_encoding.h"

namespace quillmark::message {

enum TQmMaxLineAction { maException = 0, maSplit = 1 };

class TQmIOHandler {
 public:
  static constexpr int32_t DefaultRecvBufferSize = 32768;
  static constexpr int32_t DefaultMaxLineLength = 16384;

  TQmIOHandler() = default;
  TQmIOHandler(const TQmIOHandler&) = delete;
  TQmIOHandler& operator=(const TQmIOHandler&) = delete;
  virtual ~TQmIOHandler() = default;

  // The operations reading is built on, in slot order. ReadSourceChunk fills the start of the
  // buffer and gives the count (0 at the end, negative for a source error).
  virtual int64_t ReadSourceChunk(uint8_t* ABuffer, size_t ALength) = 0;
  virtual bool HasSource() const = 0;
  virtual int64_t CheckSourceResult(int64_t AResult) = 0;
  virtual void RaiseSourceError() = 0;
  virtual bool Connected();
  virtual void CheckForDisconnect(bool ARaiseExceptionIfDisconnected, bool AIgnoreBuffer) = 0;
  virtual void Close();
  virtual void Open();
  virtual bool Readable(int32_t AMSec);
  // The core. ATerminator empty means LF; ATimeout -1 means ReadTimeout; a negative
  // AMaxLineLength means MaxLineLength; AByteEncoding null means DefStringEncoding. The line,
  // without its terminator, replaces VLine (whose storage is reused).
  virtual void ReadLn(std::u16string& VLine, std::u16string_view ATerminator, int32_t ATimeout,
                      int32_t AMaxLineLength, const TEncoding* AByteEncoding);
  // Up to AFailCount reads; the first line that is not blank, trimmed.
  virtual std::u16string ReadLnWait(int32_t AFailCount = std::numeric_limits<int32_t>::max(),
                                    const TEncoding* AByteEncoding = nullptr);

  std::u16string ReadLn(const TEncoding* AByteEncoding = nullptr);
  std::u16string ReadLn(std::u16string_view ATerminator, const TEncoding* AByteEncoding = nullptr);
  std::u16string ReadLn(std::u16string_view ATerminator, int32_t ATimeout,
                        int32_t AMaxLineLength = -1, const TEncoding* AByteEncoding = nullptr);

  // A line in message mode: a line equal to ADelim sets VMsgEnd and comes back as it is; any
  // other line clears VMsgEnd and loses one leading ".".
  std::u16string ReadLnRFC(bool& VMsgEnd, const TEncoding* AByteEncoding = nullptr);
  std::u16string ReadLnRFC(bool& VMsgEnd, std::u16string_view ALineTerminator,
                           std::u16string_view ADelim = u".",
                           const TEncoding* AByteEncoding = nullptr);
  // The same into VLine, reusing its storage: the header loop's form.
  void ReadLnRFC(std::u16string& VLine, bool& VMsgEnd, std::u16string_view ALineTerminator = u"\n",
                 std::u16string_view ADelim = u".", const TEncoding* AByteEncoding = nullptr);

  // Reads with maSplit in force (restored afterwards, also on failure); AWasSplit tells
  // whether the line was cut at the limit.
  std::u16string ReadLnSplit(bool& AWasSplit, std::u16string_view ATerminator = u"\n",
                             int32_t ATimeout = -1, int32_t AMaxLineLength = -1,
                             const TEncoding* AByteEncoding = nullptr);

  bool InputBufferIsEmpty() const { return FInputBuffer.Size() == 0; }

  int32_t RecvBufferSize() const { return FRecvBufferSize; }
  void SetRecvBufferSize(int32_t value) { FRecvBufferSize = value; }
  int32_t MaxLineLength() const { return FMaxLineLength; }
  void SetMaxLineLength(int32_t value) { FMaxLineLength = value; }
  TQmMaxLineAction MaxLineAction() const { return FMaxLineAction; }
  void SetMaxLineAction(TQmMaxLineAction value) { FMaxLineAction = value; }
  int32_t ReadTimeout() const { return FReadTimeOut; }
  void SetReadTimeout(int32_t value) { FReadTimeOut = value; }
  const TEncoding* DefStringEncoding() const { return FDefStringEncoding; }
  void SetDefStringEncoding(const TEncoding* value) { FDefStringEncoding = value; }
  bool Opened() const { return FOpened; }
  bool ClosedGracefully() const { return FClosedGracefully; }

 protected:
  // Moves one chunk from the source into the input buffer: the count, 0 at the end of the
  // source, -1 on time-out.
  int32_t FillInputBuffer(bool ARaiseExceptionIfDisconnected, int32_t ATimeout,
                          bool ARaiseOnTimeout);
  void RaiseClosedGracefully();
  // True when the source is bound to deliver ATerminator after whatever it has delivered so
  // far. ReadLn then refuses (or, with maSplit, cuts) an over-long line as soon as the bytes
  // gathered without a terminator are too many for any later terminator to make the line
  // acceptable, instead of gathering the whole run first: the outcome is the same and the
  // memory stays bounded.
  virtual bool LineEndIsCertain(std::string_view /*ATerminator*/) const { return false; }

  TQmBuffer FInputBuffer;
  int32_t FRecvBufferSize = DefaultRecvBufferSize;
  int32_t FMaxLineLength = DefaultMaxLineLength;
  TQmMaxLineAction FMaxLineAction = maException;
  int32_t FReadTimeOut = -1;
  const TEncoding* FDefStringEncoding = &AsciiEncoding();
  bool FOpened = false;
  bool FClosedGracefully = false;
  bool FReadLnSplit = false;
  bool FReadLnTimedOut = false;

 private:
  // The last terminator ReadLn encoded, with its encoding and bytes.
  const TEncoding* FTerminatorEncoding = nullptr;
  std::u16string FTerminatorText;
  bool FTerminatorIsLineFeed = false;
  TQmBytes FTerminatorBytes;
};

}  // namespace quillmark::message
