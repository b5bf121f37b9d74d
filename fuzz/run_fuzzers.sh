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
                                     email_addresses)
status=0
for target in "${targets[@]}"; do
  work=fuzz/corpus-work/$target
  mkdir -p "$work"
  options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix=fuzz/ -print_final_stats=1)
  # Lines over 16384 bytes and the padded first line need room.
  [ "$target" = load_message ] && options+=(-max_len=20000)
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
