#!/usr/bin/env bash
# The Windows window program's smoke test under Wine, on a virtual X display:
#   1. quillmark.exe /i FOLDER stamps the folder and quits by itself;
#   2. a drop injected inside the window's process (quillmark_drop_test.exe) is read through
#      DragQueryFileW and stamps what was dropped;
#   3. a file that cannot be stamped shows the warning box, which another program
#      (quillmark_box_driver.exe) finds as a #32770 box, reads and closes with its OK button;
#      then the window quits by itself.
#   app/win32/smoke_test.sh BUILD_DIR     (the Wine prefix's server is up: scripts/wine-prefix)
set -euo pipefail
build=$1
here="$(cd "$(dirname "$0")/../.." && pwd)"
wine_run="$here/scripts/wine-run"
app="$build/app"
scratch=$(mktemp -d)
display=""
cleanup() {
  [ -n "$display" ] && kill "$display" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own; Wine's windows need one even where nobody looks.
for n in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  display=$!
  export DISPLAY=":$n"
  break
done
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/${DISPLAY#:}" ] || [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done

export TZ=UTC
sent="Tue, 15 Mar 2011 10:20:31 +0000"
stamped=1300184430  # the even second before it
message() {  # FILE [DATE]
  mkdir -p "$(dirname "$1")"
  { printf 'From: a@example.com\r\nTo: b@example.com\r\n'
    [ -n "${2:-}" ] && printf 'Date: %s\r\n' "$2"
    printf 'Subject: test\r\n\r\nBody.\r\n'; } >"$1"
  touch -d '1990-01-01 00:00:00 UTC' "$1"
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "smoke test: $*" >&2; exit 1; }
check_stamped() { [ "$(stat -c %Y "$1")" = "$stamped" ] || fail "$1 not stamped"; }

# 1. The command line: stamps and quits.
message "$scratch/one/a.eml" "$sent"
message "$scratch/one/sub/メール.EML" "$sent"
timeout 60 "$wine_run" "$app/quillmark.exe" /i "$(windows_path "$scratch/one")" || fail "quillmark.exe /i ended with $?"
check_stamped "$scratch/one/a.eml"
check_stamped "$scratch/one/sub/メール.EML"

# 2. A drop inside the window's process.
message "$scratch/two/b.eml" "$sent"
message "$scratch/two/c.eml" "$sent"
timeout 60 "$wine_run" "$app/quillmark_drop_test.exe" "$(windows_path "$scratch/two/b.eml")" \
  "$(windows_path "$scratch/two")" >"$scratch/drop.out" || fail "the drop test ended with $?"
check_stamped "$scratch/two/b.eml"
check_stamped "$scratch/two/c.eml"

# 3. A warning box answered from another process.
message "$scratch/three/undated.eml"
timeout 60 "$wine_run" "$app/quillmark.exe" "$(windows_path "$scratch/three/undated.eml")" &
window=$!
timeout 60 "$wine_run" "$app/quillmark_box_driver.exe" 1 >"$scratch/box.out" ||
  fail "no box was answered: $(cat "$scratch/box.out")"
wait "$window" || fail "quillmark.exe ended with $? after the box: $(cat "$scratch/box.out")"
grep -q "undated.eml" "$scratch/box.out" || fail "the box did not name the file: $(cat "$scratch/box.out")"
grep -q "エラーが発生しました。" "$scratch/box.out" || fail "the box's text: $(cat "$scratch/box.out")"
echo "smoke test: 3 passed, 0 failed"
