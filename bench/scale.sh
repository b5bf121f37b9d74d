#!/usr/bin/env bash
# Scale run: quillmark-cli -i -q over trees of small messages in folders of 100 (a million
# messages are 10,000 folders), page cache warm, with wall time, time per file and peak memory
# for each size. Checks the goals: the largest run completes, time per file stays flat from the
# smallest size to the largest (within SCALE_LINEAR_TOLERANCE), and peak memory stays below
# SCALE_MAX_RSS_MB. Exits 1 when a goal is missed.
#
#   bench/scale.sh [--clean] [BUILD_DIR]
#     SCALE_SIZES="100000 300000 1000000"  SCALE_RUNS=3  SCALE_MAX_RSS_MB=300
#     SCALE_LINEAR_TOLERANCE=1.25
#
# Trees are generated once (the same tree for the same size) under BUILD_DIR/scale-trees. Only
# the largest tree is kept between runs, to save disk space (a million small messages take
# about 4 GB and a million inodes); --clean removes that one too at the end.
set -euo pipefail

clean=0
if [ "${1:-}" = "--clean" ]; then
  clean=1
  shift
fi
build=${1:-build}
sizes=${SCALE_SIZES:-"100000 300000 1000000"}
runs=${SCALE_RUNS:-3}
max_rss_mb=${SCALE_MAX_RSS_MB:-300}
tolerance=${SCALE_LINEAR_TOLERANCE:-1.25}
cli="$build/cli/quillmark-cli"
make_tree="$build/bench/quillmark_make_tree"
trees="$build/scale-trees"
for tool in "$cli" "$make_tree"; do
  [ -x "$tool" ] || { echo "scale: $tool is missing; build first" >&2; exit 1; }
done
if ! /usr/bin/time -v true >/dev/null 2>&1; then
  echo "scale: GNU time (/usr/bin/time) is missing: install the time package" >&2
  exit 1
fi

# The runs' undo journals (about 115 MB each at a million files) go to a folder of the run's own,
# removed at the end: kept in the user's state folder they would push out the user's journals.
. "$(dirname "$0")/bench_lib.sh"
keep_journals_in "$trees/state"
trap 'rm -rf "$trees/state"' EXIT

largest=0
for n in $sizes; do [ "$n" -gt "$largest" ] && largest=$n; done

tree_of() {
  local dir="$trees/small-$1"
  if [ ! -f "$dir.done" ]; then
    rm -rf "$dir" "$dir.done"
    mkdir -p "$trees"
    echo "scale: generating $1 small messages in $dir" >&2
    "$make_tree" --small "$dir" "$1" 1 >/dev/null
    touch "$dir.done"
  fi
  echo "$dir"
}

remove_tree() {
  rm -f "$trees/small-$1.done"
  rm -rf "$trees/small-$1"
}

median() { printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Elapsed "h:mm:ss" or "m:ss.ss" from GNU time, in seconds.
seconds_of() {
  awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f", s }' <<<"$1"
}

echo "== quillmark-cli -i -q over small messages in folders of 100 (page cache warm, median of $runs)"
printf "%10s %8s %10s %12s %10s %10s %16s %10s\n" files folders wall_s us_per_file user_s sys_s \
  cpu_us_per_file peak_MB
declare -A per_file
failed=0
for n in $sizes; do
  dir=$(tree_of "$n")
  df -h "$trees" | tail -1 | awk '{ printf "scale: disk %s used of %s\n", $3, $2 }' >&2
  # One untimed run reads every file once and stamps it, so that the timed runs find the pages
  # and the folder entries cached and stamp with the same times again.
  "$cli" -i -q "$dir"
  walls=()
  users=()
  syss=()
  peak_kb=0
  for ((run = 0; run < runs; run++)); do
    report=$( { /usr/bin/time -v "$cli" -i -q "$dir" >/dev/null; } 2>&1 ) || {
      echo "scale: quillmark-cli failed on $n files:" >&2
      echo "$report" | tail -30 >&2
      exit 1
    }
    walls+=("$(seconds_of "$(grep 'Elapsed (wall clock)' <<<"$report" | awk '{ print $NF }')")")
    users+=("$(grep 'User time' <<<"$report" | awk '{ print $NF }')")
    syss+=("$(grep 'System time' <<<"$report" | awk '{ print $NF }')")
    kb=$(grep 'Maximum resident set size' <<<"$report" | awk '{ print $NF }')
    [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
  done
  wall=$(median "${walls[@]}")
  us=$(awk -v w="$wall" -v n="$n" 'BEGIN { printf "%.2f", w * 1e6 / n }')
  per_file[$n]=$us
  peak_mb=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
  user=$(median "${users[@]}")
  sys=$(median "${syss[@]}")
  # On a machine shared with other work the processor time per file is the steadier figure.
  cpu_us=$(awk -v u="$user" -v s="$sys" -v n="$n" 'BEGIN { printf "%.2f", (u + s) * 1e6 / n }')
  printf "%10s %8s %10s %12s %10s %10s %16s %10s\n" "$n" $(((n + 99) / 100)) "$wall" "$us" \
    "$user" "$sys" "$cpu_us" "$peak_mb"
  if awk -v p="$peak_mb" -v m="$max_rss_mb" 'BEGIN { exit !(p >= m) }'; then
    echo "scale: GOAL MISSED: peak memory $peak_mb MB at $n files (goal < $max_rss_mb MB)"
    failed=1
  fi
  [ "$n" -ne "$largest" ] && remove_tree "$n"
done

smallest=$(printf "%s\n" $sizes | sort -n | head -1)
if [ "$smallest" -ne "$largest" ]; then
  ratio=$(awk -v a="${per_file[$largest]}" -v b="${per_file[$smallest]}" 'BEGIN { printf "%.2f", a / b }')
  echo "time per file at $largest files / at $smallest files: $ratio (goal: at most $tolerance)"
  if awk -v r="$ratio" -v t="$tolerance" 'BEGIN { exit !(r > t) }'; then
    echo "scale: GOAL MISSED: time per file grows with the size of the tree"
    failed=1
  fi
fi
# At most one tree stays behind: the largest of this run (none with --clean), also when earlier
# runs left trees of other sizes.
for dir in "$trees"/small-*; do
  [ -d "$dir" ] || continue
  n=${dir##*/small-}
  if [ "$clean" -eq 1 ] || [ "$n" != "$largest" ]; then remove_tree "$n"; fi
done
[ "$failed" -eq 0 ] && echo "scale: all goals met"
exit "$failed"
