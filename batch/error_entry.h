// One failed file of a run: the path exactly as it stood in the run's file list and the failure
// text, which may hold a line feed. A run keeps its entries in the order the failures occurred.
#pragma once

#include <string>
#include <vector>

namespace quillmark::batch {

struct ErrorEntry {
  std::u16string FileName;
  std::u16string Detail;
};

using ErrorList = std::vector<ErrorEntry>;

}  // namespace quillmark::batch
