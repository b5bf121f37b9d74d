#!/usr/bin/env bash
# quillmark-cli.exe under Wine beside the Linux quillmark-cli on the same generated tree, page
# cache warm, side by side in one hyperfine run; plus Wine's own start-up (the program's --help)
# so that the cost of the run itself can be told apart. For information: Wine adds its own cost
# to every file operation. Needs both builds and the prefix's server up (make windows-bench).
#
#   bench/windows_whole_run.sh [BUILD_DIR] [WINDOWS_BUILD_DIR]      (BENCH_FILES=2000)
set -euo pipefail
build=${1:-build}
windows_build=${2:-build-windows}
files=${BENCH_FILES:-2000}
here="$(cd "$(dirname "$0")/.." && pwd)"
cli="$build/cli/quillmark-cli"
exe="$windows_build/cli/quillmark-cli.exe"
. "$(dirname "$0")/bench_lib.sh"
require_tools "$cli" "$exe" "$build/bench/quillmark_make_tree"

tree=$(tree_of "$files")
warm "$tree"
keep_journals_in "$build/bench-trees/state"
echo "== $files messages: quillmark-cli -i -q, Linux and Windows under Wine (warm page cache)"
hyperfine --warmup 2 --runs "${BENCH_RUNS:-10}" -N \
  -n linux "$cli -i -q $tree" \
  -n wine-start "$here/scripts/wine-run $exe --version" \
  -n wine "$here/scripts/wine-run $exe -i -q $tree"
ls -l "$exe" "$windows_build"/*/*.exe 2>/dev/null | awk '{print $5, $NF}'
