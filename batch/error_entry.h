// One failed file of a run: the path exactly as it stood in the run's file list and the failure
// text, which may hold a line feed, in its pieces (shown in the user's language, logged as
// written). A run keeps its entries in the order the failures occurred.
#pragma once

#include <string>
#include <vector>

#include "common/user_text.h"

namespace quillmark::batch {

struct ErrorEntry {
  std::u16string FileName;
  common::UserText Detail;
};

using ErrorList = std::vector<ErrorEntry>;

}  // namespace quillmark::batch
