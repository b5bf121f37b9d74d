#!/usr/bin/env bash
# Runs every libFuzzer target of a QUILLMARK_FUZZ build for a bounded time:
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
# SECONDS per target. The committed seeds in fuzz/corpus/<target>/ are read but never written:
# new inputs go to fuzz/corpus-work/<target>/ and findings to fuzz/crash-*, fuzz/leak-*,
# fuzz/timeout-* (all git-ignored). With SECONDS 0 each target only replays its corpora once.
# Exits non-zero when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
seconds=${2:?seconds per target}
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(mail_date load_message header_list encoded_words take_parameter
                                     email_addresses header_blocks hostile_blocks compound_file
                                     property_stream)
status=0
for target in "${targets[@]}"; do
  work=fuzz/corpus-work/$target
  mkdir -p "$work"
  options=(-rss_limit_mb=2048 -artifact_prefix=fuzz/ -print_final_stats=1 -dict=fuzz/headers.dict)
  # Room for names past 256 characters and lines past 16384 bytes (two bytes a character where a
  # target reads UTF-16); the block builders need only short programs. The hostile blocks are
  # megabytes built from a few bytes: every path is linear, so each input is done well within two
  # seconds, and a timeout means a path that is not. libFuzzer otherwise lets inputs grow only
  # slowly past the longest seed; the block builders' seeds are a few bytes (one header of a
  # hostile block), so they get their short maximum from the start. The time limits are wall
  # clock: on a loaded machine they are hit sooner.
  case $target in
    load_message) options+=(-timeout=10 -max_len=70000) ;;
    header_blocks) options+=(-timeout=10 -max_len=4096 -len_control=0) ;;
    hostile_blocks) options+=(-timeout=2 -max_len=256 -len_control=0) ;;
    # Compound files: items of a few sectors to some tens of kilobytes; every path is bounded by
    # the file's size, so -timeout=2 catches one that is not.
    compound_file) options+=(-timeout=2 -max_len=70000) ;;
    property_stream) options+=(-timeout=2 -max_len=4096) ;;
    *) options+=(-timeout=10 -max_len=40000) ;;
  esac
  if [ "$seconds" -gt 0 ]; then
    options+=(-max_total_time="$seconds")
  else
    options+=(-runs=0)
  fi
  echo "== $target (${seconds}s)"
  if ! "$build/fuzz/fuzz_$target" "${options[@]}" "$work" "fuzz/corpus/$target"; then
    echo "** $target found something: see fuzz/crash-* / leak-* / timeout-*" >&2
    status=1
  fi
done
exit $status
