// TQmBuffer: the line reader's input buffer, a byte queue. Bytes are appended at the tail and
// consumed from the head; the live bytes are FBytes[FHeadIndex .. FHeadIndex + FSize).
//
// Storage policy (ours): consumed head room is reclaimed only when an append needs the room or
// the buffer runs empty, and the storage never shrinks: a buffer lives for one load, and moving
// or reallocating the rest of a 32 KB chunk after every few lines would cost more than the
// lines themselves. Appends can write straight into the tail (ReserveTail / CommitTail), so a
// chunk read from a file lands in the buffer without a second copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "message/text_encoding.h"

namespace quillmark::message {

class TQmBuffer {
 public:
  explicit TQmBuffer(const TEncoding* AByteEncoding = nullptr) : FByteEncoding(AByteEncoding) {}
  TQmBuffer(const TQmBuffer&) = delete;
  TQmBuffer& operator=(const TQmBuffer&) = delete;

  int32_t Size() const { return FSize; }
  const uint8_t* Head() const { return FBytes.get() + FHeadIndex; }

  // Position (from the head) of the first occurrence of ABytes at or after AStartPos, or -1.
  // An empty buffer gives -1 at once; an empty ABytes or a start position outside the live
  // bytes raises EQmException.
  int32_t IndexOf(std::string_view ABytes, int32_t AStartPos = 0) const {
    if (FSize == 0) return -1;
    checkSearch(ABytes, AStartPos);
    const char* head = reinterpret_cast<const char*>(Head());
    const char* from = head + AStartPos;
    const size_t length = static_cast<size_t>(FSize - AStartPos);
    if (ABytes.size() == 1) {
      const void* found = std::memchr(from, ABytes[0], length);
      return found ? static_cast<int32_t>(static_cast<const char*>(found) - head) : -1;
    }
    const size_t found = std::string_view(from, length).find(ABytes);
    return found == std::string_view::npos ? -1 : static_cast<int32_t>(AStartPos + found);
  }

  // Appends AByteCount bytes from the head to ABytes (all of them for a negative count).
  void ExtractToBytes(TQmBytes& ABytes, int32_t AByteCount = -1);
  // Takes AByteCount bytes from the head (all of them for a negative count) and decodes them
  // with AByteEncoding, else the buffer's own encoding, else ASCII.
  std::u16string ExtractToString(int32_t AByteCount = -1, const TEncoding* AByteEncoding = nullptr);
  // Drops AByteCount bytes from the head; more than the buffer holds raises
  // EQmNotEnoughDataInBuffer. Inline: every line read ends here.
  void Remove(int32_t AByteCount) {
    checkAvailable(AByteCount);
    if (AByteCount <= 0) return;
    if (AByteCount < FSize) {
      FHeadIndex += AByteCount;
      FSize -= AByteCount;
    } else {
      Clear();
    }
  }

  void Write(const uint8_t* ABytes, size_t ACount);
  void Write(std::string_view ABytes) {
    Write(reinterpret_cast<const uint8_t*>(ABytes.data()), ABytes.size());
  }
  // Room for ACount more bytes at the tail; CommitTail then makes the first n of them live.
  // A size beyond 2147483647 raises EQmTooMuchDataInBuffer.
  uint8_t* ReserveTail(size_t ACount);
  void CommitTail(size_t ACount) { FSize += static_cast<int32_t>(ACount); }

  void Clear() {
    FHeadIndex = 0;
    FSize = 0;
  }

  static constexpr int32_t FGrowthFactor = 2048;

 private:
  void checkAvailable(int32_t count) const {
    if (count > FSize) throwNotEnoughData(count);
  }
  [[noreturn]] void throwNotEnoughData(int32_t count) const;
  // Raises EQmException for an empty sequence or a start outside the live bytes.
  void checkSearch(std::string_view ABytes, int32_t AStartPos) const {
    if (ABytes.empty() || AStartPos < 0 || AStartPos >= FSize) throwBadSearch(ABytes);
  }
  [[noreturn]] static void throwBadSearch(std::string_view ABytes);

  std::unique_ptr<uint8_t[]> FBytes;
  size_t FCapacity = 0;
  const TEncoding* FByteEncoding;
  int32_t FHeadIndex = 0;
  int32_t FSize = 0;
};

}  // namespace quillmark::message
