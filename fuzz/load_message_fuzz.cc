// Fuzzes loading a message: TQmMessage::LoadFromStream over a memory stream of any bytes, then
// the look-up of "Date" that stamping makes.
//
// Input: one byte of choices, then the bytes of the file. Bits 0-1 pick the local zone (the last
// one cannot be read); bit 2 puts a header line of 16377 bytes in front, so that the line length
// limit is within a short input's reach; bit 3 puts 327 header lines of 100 bytes in front, so
// that the input runs over the line source's first chunk of 32768 bytes.
//
// Checked against a plain reading of the line and header-block rules (fuzz/load_model.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/load_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillmark::fuzz;
  if (size == 0) return 0;
  constexpr size_t kPaddedLineLength = 16377;
  std::string file;
  if (data[0] & 8)
    for (int i = 0; i < 327; ++i) file += "X-Pad: " + std::string(92, 'x') + "\n";
  if (data[0] & 4) file += "X-Pad: " + std::string(kPaddedLineLength - 7, 'x');
  file.append(reinterpret_cast<const char*>(data + 1), size - 1);
  checkLoad(file, data[0]);
  return 0;
}
