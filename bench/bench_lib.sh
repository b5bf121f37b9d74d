# Shared by the whole-run benchmarks (sourced, not run): the generated trees and the tools.
# Expects $build to name the build folder.

# A tree of COUNT realistic messages, generated once and kept under the build folder (the same
# arguments give the same tree); prints its path.
tree_of() {
  local dir="$build/bench-trees/mail-$1"
  if [ ! -f "$dir.done" ]; then
    rm -rf "$dir"
    mkdir -p "$build/bench-trees"
    "$build/bench/quillmark_make_tree" "$dir" "$1" 1 >/dev/null
    touch "$dir.done"
  fi
  echo "$dir"
}

# Sends the undo journals of quillmark-cli's runs to FOLDER (made if missing) instead of the
# user's state folder, where every benchmark run would push out one of the user's own journals
# and become the run a plain --undo undoes. The folder is made absolute: a relative
# XDG_STATE_HOME is ignored, as for every XDG base folder.
keep_journals_in() {
  mkdir -p "$1"
  XDG_STATE_HOME=$(cd "$1" && pwd)
  export XDG_STATE_HOME
}

# Reads every file once, so that the page cache holds the tree.
warm() { find "$1" -type f -exec cat {} + >/dev/null; }

# The Python peer, run by the system's interpreter when there is one (a version manager's shim
# would add its own start-up to every run).
python=$(command -v /usr/bin/python3 || command -v python3 || true)
peer="$(dirname "${BASH_SOURCE[0]}")/python_peer.py"

require_tools() {
  local tool
  for tool in "$@"; do
    [ -x "$tool" ] || { echo "${0##*/}: $tool is missing; build first" >&2; exit 1; }
  done
  [ -n "$python" ] || { echo "${0##*/}: python3 is missing (make deps)" >&2; exit 1; }
}
