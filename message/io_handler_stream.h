// Line sources over a stream.
//
// TQmIOHandlerStream reads its lines from a receive stream (the send stream serves writing,
// which the system never does). TQmIOHandlerStreamMsg adds the end-of-message line: once the
// stream is exhausted it supplies, depending on the stream's last byte, the text that completes
// the last line and adds one line "." (".\r\n" after LF, "\n.\r\n" after CR, "\r\n.\r\n"
// otherwise, also for an empty stream). The header loop therefore stops at the end of any file.
//
// Streams are held by pointer. With FreeStreams set (the default) the line source owns them and
// deletes them on Close and when it is destroyed, so they must come from new; message loading
// clears FreeStreams before Open, and the stream stays with whoever passed it in.
#pragma once

#include "message/io_handler.h"
#include "message/stream.h"

namespace quillmark::message {

enum TQmIOHandlerStreamType { stRead = 0, stWrite = 1, stReadWrite = 2 };

class TQmIOHandlerStream : public TQmIOHandler {
 public:
  // No streams: stReadWrite.
  TQmIOHandlerStream();
  TQmIOHandlerStream(TQmStream* AReceiveStream, TQmStream* ASendStream);
  ~TQmIOHandlerStream() override;

  int64_t ReadSourceChunk(uint8_t* ABuffer, size_t ALength) override;
  bool HasSource() const override { return FReceiveStream != nullptr; }
  int64_t CheckSourceResult(int64_t AResult) override;
  void RaiseSourceError() override;
  bool Connected() override;
  void CheckForDisconnect(bool ARaiseExceptionIfDisconnected, bool AIgnoreBuffer) override;
  void Close() override;
  void Open() override;
  bool Readable(int32_t AMSec) override;

  // The streams the stream type needs are set.
  bool StreamsPresent() const;

  bool FreeStreams() const { return FFreeStreams; }
  void SetFreeStreams(bool value) { FFreeStreams = value; }
  TQmStream* ReceiveStream() const { return FReceiveStream; }
  TQmStream* SendStream() const { return FSendStream; }
  TQmIOHandlerStreamType StreamType() const { return FStreamType; }

 protected:
  void computeStreamType();

  bool FFreeStreams = true;
  TQmStream* FReceiveStream = nullptr;
  TQmStream* FSendStream = nullptr;
  TQmIOHandlerStreamType FStreamType = stReadWrite;
};

class TQmIOHandlerStreamMsg final : public TQmIOHandlerStream {
 public:
  using TQmIOHandlerStream::TQmIOHandlerStream;

  // True until the end-of-message line has been supplied, whether or not bytes remain.
  bool Readable(int32_t AMSec) override;
  int64_t ReadSourceChunk(uint8_t* ABuffer, size_t ALength) override;

 protected:
  // Every end-of-message text holds ".\r\n", so any terminator inside that is bound to come.
  bool LineEndIsCertain(std::string_view ATerminator) const override;

 private:
  bool FTerminatorWasRead = false;
  uint8_t FLastByteRecv = 0;
};

}  // namespace quillmark::message
