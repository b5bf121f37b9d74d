#!/usr/bin/env bash
# quillmark-cli.exe under Wine stamps a tree as the Linux program does: the same times for the
# same TZ (seen from Linux, with stat), Japanese file names found and stamped, and the same
# error log byte for byte but for its time-stamp line. Usage:
#   same_results.sh WINDOWS_PROGRAM [LINUX_PROGRAM]
# Without a Linux program (or when it is missing) the Windows one is held to the expected
# times alone. Runs under scripts/wine-run, so the prefix's server must be up.
set -euo pipefail
windows_cli=$(realpath "$1")
linux_cli=${2:+$(realpath -m "$2")}
here="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-same-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# One tree: messages with their dates, one in a folder with a Japanese name, a hidden one, and
# files that fail in ways whose texts are the program's own (not the system's).
make_tree() {
  local root=$1
  mkdir -p "$root/mail/sub" "$root/mail/日本語フォルダー"
  printf 'Date: Tue, 15 Mar 2011 10:20:31 +0900\r\nSubject: a\r\n\r\nbody\r\n' >"$root/mail/a.eml"
  printf 'Date: Wed, 12 Jan 2011 10:00:00 -0500\r\n\r\n' >"$root/mail/sub/B.EML"
  printf 'Date: Wed, 12 Jan 2011 10:00:00 EST\r\n\r\n' >"$root/mail/sub/.hidden.eml"
  printf 'Date: Sat, 1 Jul 2023 23:59:59 GMT\r\n\r\n' >"$root/mail/日本語フォルダー/メール.eml"
  printf 'Date: Wed, 12 Jan 2011 10:00:00 PM +0900\r\n\r\n' >"$root/mail/sub/pm.Eml"
  printf 'Date: 30 Dec 2107 23:59:58 +0000\r\n\r\n' >"$root/mail/late.eml"
  printf 'not mail\r\n' >"$root/mail/notes.txt"
  mkdir -p "$root/bad"
  printf 'Subject: no date\r\n\r\n' >"$root/bad/no-date.eml"
  printf 'Date: abc\r\n\r\n' >"$root/bad/garbage.eml"
  printf 'Date: 今日\r\n\r\n' >"$root/bad/日本語.eml"
  touch -d '2000-01-01 00:00:00 UTC' "$root"/mail/*.eml "$root"/mail/*/*.eml "$root"/bad/*.eml
}

# Runs one program in its tree; the failing files are named one by one, relative, so that both
# logs name them alike (a folder's files are joined with the system's separator).
run() {
  local root=$1
  shift
  (cd "$root" && TZ=Asia/Tokyo "$@" -i --error-log=errors.log mail bad/no-date.eml \
     bad/garbage.eml bad/日本語.eml bad/missing.eml >stdout.txt 2>stderr.txt) || echo $? >"$root/status"
}

times_of() {
  (cd "$1" && find mail -name '*.eml' -o -name '*.EML' -o -name '*.Eml' | LC_ALL=C sort |
     while read -r f; do echo "$(stat -c %Y "$f") $f"; done)
}

make_tree "$work/win"
run "$work/win" "$here/scripts/wine-run" "$windows_cli"
[ "$(cat "$work/win/status" 2>/dev/null)" = 1 ] || fail "Windows exit status $(cat "$work/win/status" 2>/dev/null || echo 0), expected 1"

# The moments in UTC: a.eml 10:20:31 +0900 with the odd second rounded down; B.EML 10:00 -0500;
# .hidden.eml "EST", +1100 in the zone table; pm.Eml 22:00 with the zone after PM dropped (UTC);
# late.eml in the last day of 2107 that the packed form holds, in JST as in UTC.
expected_times=$(
  for entry in '2011-03-15 01:20:30|mail/a.eml' '2107-12-30 23:59:58|mail/late.eml' \
               '2011-01-11 23:00:00|mail/sub/.hidden.eml' '2011-01-12 15:00:00|mail/sub/B.EML' \
               '2011-01-12 22:00:00|mail/sub/pm.Eml' '2023-07-01 23:59:58|mail/日本語フォルダー/メール.eml'; do
    echo "$(date -u -d "${entry%|*}" +%s) ${entry#*|}"
  done | LC_ALL=C sort -k2)
actual=$(times_of "$work/win")
[ "$actual" = "$expected_times" ] ||
  fail "Windows times differ from the expected ones:"$'\n'"$actual"

if [ -n "$linux_cli" ] && [ -x "$linux_cli" ]; then
  make_tree "$work/linux"
  run "$work/linux" "$linux_cli"
  [ "$(times_of "$work/linux")" = "$actual" ] || fail "Linux and Windows times differ"
  # The log's first line is the time of the run.
  if ! cmp -s <(tail -n +2 "$work/linux/errors.log") <(tail -n +2 "$work/win/errors.log"); then
    fail "the error logs differ:"
    diff <(tail -n +2 "$work/linux/errors.log" | od -c) <(tail -n +2 "$work/win/errors.log" | od -c) >&2 || true
  fi
else
  echo "no Linux program at '${linux_cli}': compared with the expected times only"
fi

grep -q 'エラーが発生したファイルがあります。' "$work/win/errors.log" ||
  fail "no report in the Windows error log"
# A named file that does not exist is not stamped and not in the log.
for name in bad/no-date.eml bad/garbage.eml bad/日本語.eml; do
  grep -q "^$name"$'\r'"\$" "$work/win/errors.log" || fail "$name is not in the Windows error log"
done

if [ "$failures" -gt 0 ]; then
  echo "--- Windows stderr" >&2
  cat "$work/win/stderr.txt" >&2
  exit 1
fi
echo "same results: $(echo "$actual" | wc -l) files stamped alike, error log alike"
