// One failed file of a run: the path exactly as it stood in the run's file list and the failure
// text, which may hold a line feed, in its pieces (shown in the user's language, logged as
// written). A run keeps its entries in the order the failures occurred.
#pragma once

#include <string>
#include <vector>

#include "common/user_text.h"

namespace quillmark::batch {

// What failed, for a front end that says it in its own words (the console's per-file lines and
// its summary): taken from the failure's class where it is caught, never read from its text.
enum class FailureKind {
  Other,
  Unreadable,        // the header block could not be read
  NoDate,            // no Date header, or an empty one
  DateNotUnderstood, // a Date that no reading understands (or, strictly, one that is no RFC date)
  OutsideFileTimes,  // a date before 1980 or after 2107: the file date cannot hold it
  NotWritten,        // the system refused to open the file or to set its time
};

struct ErrorEntry {
  std::u16string FileName;
  common::UserText Detail;
  FailureKind Kind = FailureKind::Other;
};

using ErrorList = std::vector<ErrorEntry>;

}  // namespace quillmark::batch
