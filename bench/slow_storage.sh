#!/usr/bin/env bash
# Slow-storage benchmark: the floor, quillmark-cli -i -q and the Python peer over the same tree of
# realistic messages, seen through quillmark_slow_fs (slow_fs.c), which passes every operation
# through to the tree after a fixed delay, serves many requests at once and lets the kernel cache
# names and attributes for 1 s, like a network share. Each run starts after those caches have
# expired. The file system is mounted here and unmounted on every way out.
#
#   bench/slow_storage.sh [BUILD_DIR]      (SLOW_FILES=2000 SLOW_DELAY_US=200 SLOW_RUNS=5)
#
# Needs root (or a user allowed to mount FUSE file systems) and /dev/fuse.
set -euo pipefail
build=${1:-build}
files=${SLOW_FILES:-2000}
delay=${SLOW_DELAY_US:-200}
runs=${SLOW_RUNS:-5}
cli="$build/cli/quillmark-cli"
floor="$build/bench/quillmark_floor"
slow_fs="$build/bench/quillmark_slow_fs"
. "$(dirname "$0")/bench_lib.sh"
[ -x "$slow_fs" ] || { echo "slow_storage: $slow_fs is missing: needs libfuse3 (make deps)" >&2; exit 1; }
require_tools "$cli" "$floor" "$build/bench/quillmark_make_tree"
[ -c /dev/fuse ] || { echo "slow_storage: /dev/fuse is missing: cannot mount" >&2; exit 1; }
command -v fusermount3 >/dev/null || { echo "slow_storage: fusermount3 is missing (make deps)" >&2; exit 1; }

tree=$(tree_of "$files")
warm "$tree"
keep_journals_in "$build/bench-trees/state"
mount_point=$(mktemp -d "$build/bench-trees/slow-mount.XXXXXX")
fs_pid=
bench_pid=
unmount() {
  if [ -n "$bench_pid" ]; then kill "$bench_pid" 2>/dev/null || true; wait "$bench_pid" 2>/dev/null || true; fi
  if mountpoint -q "$mount_point"; then
    fusermount3 -u "$mount_point" 2>/dev/null || umount -l "$mount_point"
  fi
  if [ -n "$fs_pid" ]; then wait "$fs_pid" 2>/dev/null || true; fi
  rmdir "$mount_point" 2>/dev/null || true
}
trap unmount EXIT
trap 'exit 130' INT TERM

"$slow_fs" --delay-us="$delay" "$tree" "$mount_point" &
fs_pid=$!
for _ in $(seq 100); do
  mountpoint -q "$mount_point" && break
  kill -0 "$fs_pid" 2>/dev/null || { fs_pid=; echo "slow_storage: mounting failed" >&2; exit 1; }
  sleep 0.1
done
mountpoint -q "$mount_point" || { echo "slow_storage: not mounted after 10 s" >&2; exit 1; }

echo "== $files messages through a file system with ${delay} µs per operation"
# In the background, so that an interrupt reaches the clean-up at once.
hyperfine --prepare "sleep 1.2" --warmup 1 --runs "$runs" -N \
  --export-markdown "$build/bench-trees/slow-storage-$files.md" \
  -n floor "$floor $mount_point" \
  -n quillmark-cli "$cli -i -q $mount_point" \
  -n python "$python $peer $mount_point" &
bench_pid=$!
wait "$bench_pid"
bench_pid=
