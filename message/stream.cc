/*
 * Serves bytes from memory; FPosition stays between 0 and the size.
 */
#include "message/stream.h"

#include <algorithm>
#include <cstring>

namespace quillmark::message {

int64_t TQmMemoryStream::Read(void* buffer, size_t count) {
  // With 10 bytes and FPosition 8, a count of 5 gives min(5, 10 - 8) = 2.
  const size_t n = std::min(count, FBytes.size() - std::min(FPosition, FBytes.size()));
  if (n > 0) std::memcpy(buffer, FBytes.data() + FPosition, n);
  FPosition += n;
  return static_cast<int64_t>(n);
}

void TQmMemoryStream::SetPosition(int64_t position) {
  FPosition = static_cast<size_t>(std::clamp<int64_t>(position, 0, Size()));
}

}  // namespace quillmark::message
