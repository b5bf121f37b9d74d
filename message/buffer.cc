/*
 * Copies or decodes bytes off the head of the queue and makes room for new ones at its tail. Both
 * extract methods check the count, use the bytes and only then call Remove, so an exception on the
 * way leaves the buffer's content in place. Write is built on ReserveTail and CommitTail.
 */
#include "message/buffer.h"

#include <cstring>
#include <limits>

#include "common/exceptions.h"
#include "common/text_convert.h"

namespace quillmark::message {

using common::EQmException;

void TQmBuffer::throwBadSearch(std::string_view ABytes) {
  if (ABytes.empty()) throw EQmException(u"Buffer terminator must be specified.");
  throw EQmException(u"Buffer start position is invalid.");
}

void TQmBuffer::throwNotEnoughData(int32_t count) const {
  const std::string text =
      "Not enough data in buffer. (" + std::to_string(count) + "/" + std::to_string(FSize) + ")";
  throw common::EQmNotEnoughDataInBuffer(common::AsciiToText(text));
}

void TQmBuffer::ExtractToBytes(TQmBytes& ABytes, int32_t AByteCount) {
  if (AByteCount < 0) AByteCount = FSize;
  checkAvailable(AByteCount);
  ABytes.insert(ABytes.end(), Head(), Head() + AByteCount);
  Remove(AByteCount);
}

std::u16string TQmBuffer::ExtractToString(int32_t AByteCount, const TEncoding* AByteEncoding) {
  if (AByteCount < 0) AByteCount = FSize;
  checkAvailable(AByteCount);
  const TEncoding* encoding =
      AByteEncoding ? AByteEncoding : (FByteEncoding ? FByteEncoding : &AsciiEncoding());
  std::u16string text;
  // Head() may be null when nothing was ever written, so a count of zero skips the decoder.
  if (AByteCount > 0) encoding->GetString(Head(), static_cast<size_t>(AByteCount), text);
  Remove(AByteCount);
  return text;
}

uint8_t* TQmBuffer::ReserveTail(size_t ACount) {
  // Compared by subtraction, as FSize + ACount could wrap around for a huge ACount.
  if (ACount > static_cast<size_t>(std::numeric_limits<int32_t>::max() - FSize))
    throw common::EQmTooMuchDataInBuffer(u"Too much data in buffer.");
  const size_t size = static_cast<size_t>(FSize);
  if (size == 0) FHeadIndex = 0;
  // Moving the bytes ends the use of earlier Head() pointers. With capacity 2148, head 2000 and
  // size 100, the tail has 48 bytes free: an append of 60 slides the live bytes to the front, one
  // of 3000 allocates 5148.
  if (FCapacity - static_cast<size_t>(FHeadIndex) - size < ACount) {
    if (FCapacity - size >= ACount) {
      std::memmove(FBytes.get(), Head(), size);
    } else {
      const size_t capacity = size + ACount + FGrowthFactor;
      std::unique_ptr<uint8_t[]> bytes(new uint8_t[capacity]);
      if (size > 0) std::memcpy(bytes.get(), Head(), size);
      FBytes = std::move(bytes);
      FCapacity = capacity;
    }
    FHeadIndex = 0;
  }
  return FBytes.get() + FHeadIndex + size;
}

void TQmBuffer::Write(const uint8_t* ABytes, size_t ACount) {
  if (ACount == 0) return;
  std::memcpy(ReserveTail(ACount), ABytes, ACount);
  CommitTail(ACount);
}

}  // namespace quillmark::message
