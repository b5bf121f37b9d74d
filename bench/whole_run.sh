#!/usr/bin/env bash
# Whole-run benchmark: quillmark-cli -i -q over a generated tree of realistic messages, side by
# side with the floor (a minimal C loop: readdir, open, one read, close, utimensat per file) and
# the Python peer (python_peer.py: the email package and os.utime), page cache warm; then
# quillmark-cli with its undo journal (the default) and with --no-journal, beside the floor's
# least cost of a journal. Then peak memory at the main size, and the cost per file across sizes.
# The floor's faithful mode on every core (floor-faithful-parallel) is what a run that keeps
# every check cannot go below on this machine.
#
#   bench/whole_run.sh [BUILD_DIR]      (BENCH_FILES=20000 BENCH_SCALES="2000 20000 200000")
#   BENCH_PARTS=journal bench/whole_run.sh   only the comparison with and without the journal
#   BENCH_PARTS=kinds bench/whole_run.sh     only the comparison of kinds: $files Outlook items
#     (--kind=msg) against $files .eml files of the same sizes (20 to 60 KB), the same messages
set -euo pipefail
build=${1:-build}
files=${BENCH_FILES:-20000}
scales=${BENCH_SCALES:-"2000 20000 200000"}
cli="$build/cli/quillmark-cli"
floor="$build/bench/quillmark_floor"
. "$(dirname "$0")/bench_lib.sh"
require_tools "$cli" "$floor" "$build/bench/quillmark_make_tree"

parts=${BENCH_PARTS:-all}
keep_journals_in "$build/bench-trees/state"
if [ "$parts" = all ] || [ "$parts" = kinds ]; then
  kinds_tree="$build/bench-trees/kinds-$files"
  if [ ! -f "$kinds_tree.done" ]; then
    rm -rf "$kinds_tree"
    "$build/bench/quillmark_make_tree" --kinds "$kinds_tree" "$files" 1
    touch "$kinds_tree.done"
  fi
  warm "$kinds_tree"
  echo "== $files messages: Outlook items against .eml files of the same sizes (warm page cache)"
  du -sk "$kinds_tree/eml" "$kinds_tree/msg"
  hyperfine --warmup 2 --runs "${BENCH_RUNS:-10}" -N \
    --export-markdown "$build/bench-trees/kinds-$files.md" \
    -n eml "$cli -i -q $kinds_tree/eml" \
    -n msg "$cli -i -q --kind=msg $kinds_tree/msg" \
    -n eml-no-journal "$cli -i -q --no-journal $kinds_tree/eml" \
    -n msg-no-journal "$cli -i -q --no-journal --kind=msg $kinds_tree/msg"
  echo
  [ "$parts" = all ] || exit 0
fi
main_tree=$(tree_of "$files")
warm "$main_tree"
cores=$(nproc)
floor_journal="$build/bench-trees/floor.journal"
if [ "$parts" = all ]; then
echo "== $files messages: quillmark-cli -i -q against the floor and the Python peer (warm page cache)"
hyperfine --warmup 2 --runs "${BENCH_RUNS:-10}" -N \
  --export-markdown "$build/bench-trees/whole-run-$files.md" \
  -n floor "$floor $main_tree" \
  -n floor-faithful "$floor --faithful $main_tree" \
  -n floor-faithful-parallel "$floor --faithful --threads=$cores $main_tree" \
  -n quillmark-cli "$cli -i -q $main_tree" \
  -n python "$python $peer $main_tree"
echo
fi

echo "== $files messages: quillmark-cli with and without its undo journal (warm page cache)"
hyperfine --warmup 2 --runs "${BENCH_RUNS:-10}" -N \
  --export-markdown "$build/bench-trees/journal-$files.md" \
  -n journal "$cli -i -q $main_tree" \
  -n no-journal "$cli -i -q --no-journal $main_tree" \
  -n floor-journal "$floor --faithful --threads=$cores --journal=$floor_journal $main_tree" \
  -n floor-no-journal "$floor --faithful --threads=$cores $main_tree"
rm -f "$floor_journal"
[ "$parts" = all ] || exit 0

echo
echo "== peak memory at $files messages"
if /usr/bin/time -v true 2>/dev/null; then
  /usr/bin/time -v "$cli" -i -q "$main_tree" 2>&1 >/dev/null | grep -E "Maximum resident set size|Elapsed"
else
  echo "(GNU time not found: install the time package)"
fi

echo
echo "== cost per file across sizes (median of 3 runs)"
printf "%10s %14s %14s %14s\n" files floor_us/file faithful_us/file cli_us/file
for n in $scales; do
  dir=$(tree_of "$n")
  warm "$dir"
  json="$build/bench-trees/scale-$n.json"
  hyperfine --warmup 1 --runs 3 -N --export-json "$json" \
    -n floor "$floor $dir" -n faithful "$floor --faithful $dir" -n cli "$cli -i -q $dir" >/dev/null
  per_file() {  # median seconds of the named command, in microseconds per file
    grep -A12 "\"command\": \"$1\"" "$json" | grep -o '"median": [0-9.e+-]*' | head -1 |
      sed 's/.*: //' | awk -v n="$n" '{ printf "%.2f", $1 * 1e6 / n }'
  }
  printf "%10s %14s %14s %14s\n" "$n" "$(per_file floor)" "$(per_file faithful)" "$(per_file cli)"
done
