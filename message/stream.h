// The byte streams a message is read from: a position, a size and a Read that moves the
// position. TQmMemoryStream holds its bytes in memory (tests, fuzzing, benchmarks); the file
// stream is TQmReadFileExclusiveStream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark::message {

class TQmStream {
 public:
  virtual ~TQmStream() = default;
  // Up to count bytes from the current position; the number read, 0 at the end. A stream
  // that cannot read reports 0 (the end) rather than an error.
  virtual int64_t Read(void* buffer, size_t count) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
};

// Reads from a copy of the given bytes.
class TQmMemoryStream final : public TQmStream {
 public:
  TQmMemoryStream() = default;
  explicit TQmMemoryStream(std::string_view bytes) : FBytes(bytes) {}
  int64_t Read(void* buffer, size_t count) override;
  int64_t Position() const override { return static_cast<int64_t>(FPosition); }
  int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
  void SetPosition(int64_t position);

 private:
  std::string FBytes;
  size_t FPosition = 0;
};

}  // namespace quillmark::message
