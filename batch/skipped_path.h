// Why a path is not stamped although the run was given it or met it on its walk. The run tells
// its front end of each such path; the window program lets them pass in silence, the console
// program names each one.
#pragma once

#include <optional>

#include "batch/message_kinds.h"

namespace quillmark::batch {

enum class SkipReason {
  NotFound,         // nothing by that name (Error: the system's code)
  NotAMessageFile,  // a file whose extension is not .eml (not of a kind the run was given)
  NotARegularFile,  // a FIFO, socket or device (or a link to one): opening it could hang the run
  FolderNotListed,  // a folder whose entries cannot be read (Error: the system's code)
};

struct SkippedPath {
  SkipReason Reason = SkipReason::NotFound;
  int Error = 0;  // the system's error code, where the reason has one
  // For a run given its kinds: the kind of a file that is not a message file of those asked,
  // when it is of another known kind (named so, or lying in a Maildir).
  std::optional<MessageKind> KindNotAsked = std::nullopt;
};

}  // namespace quillmark::batch
