// Where Quillmark keeps what outlives a run (the undo journals): $XDG_STATE_HOME/quillmark, or
// ~/.local/state/quillmark when XDG_STATE_HOME is unset or not an absolute path.
#pragma once

#include <string>

namespace quillmark::platform {

// The folder as the file system's bytes; it need not exist yet. Empty when no home folder is
// known (HOME unset and no entry in the user database).
std::string StateFolder();

}  // namespace quillmark::platform
