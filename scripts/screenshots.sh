#!/usr/bin/env bash
# The README's screenshots of the window program, made on a virtual X display (Xvfb):
#   docs/screenshot-running.png  a dropped folder, halfway through stamping
#   docs/screenshot-report.png   after a run with failures (errors ignored), the report shown
#   docs/screenshot-report-en.png  the same in English (LANG=en_US.UTF-8)
# The window is driven by quillmark_screenshot_driver (a drop on the real window, the real run)
# and photographed by ImageMagick's import from the X server.
#
#   scripts/screenshots.sh [BUILD_DIR]        (build first: make build)
set -euo pipefail

if [ "${1:-}" = "--shoot" ]; then
  # On the virtual display: one driver per picture.
  driver=$2 folder=$3 out=$4
  for shot in running report report-en; do
    mode=${shot%-en}
    log=$(mktemp)
    if [ "$shot" = report-en ]; then
      env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=en_US.UTF-8 \
        "$driver" "$mode" "$folder/$shot/Mail" >"$log" 2>/dev/null &
    else
      env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=ja_JP.UTF-8 \
        "$driver" "$mode" "$folder/$shot/メール" >"$log" 2>/dev/null &
    fi
    pid=$!
    for _ in $(seq 300); do
      grep -q ready "$log" && break
      kill -0 "$pid" 2>/dev/null || { echo "screenshots: the driver ended early" >&2; exit 1; }
      sleep 0.1
    done
    grep -q ready "$log" || { echo "screenshots: the window never got ready ($mode)" >&2; exit 1; }
    sleep 0.5  # let the last paint reach the X server
    import -window Quillmark "$out/screenshot-$shot.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -f "$log"
  done
  exit 0
fi

cd "$(dirname "$0")/.."
build=${1:-build}
driver="$build/app/quillmark_screenshot_driver"
[ -x "$driver" ] || { echo "screenshots: $driver is missing; build first (make build)" >&2; exit 1; }
for tool in xvfb-run import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing; run scripts/install-deps" >&2; exit 1; }
done

# A plain, fixed place: its paths appear in the report.
scratch="${TMPDIR:-/tmp}/quillmark-screenshots"
rm -rf "$scratch"
trap 'rm -rf "$scratch"' EXIT

# message FILE DATE: a short saved message; no Date header when DATE is empty.
message() {
  {
    printf 'From: Aiko Sato <aiko@example.jp>\r\nTo: team@example.jp\r\n'
    [ -n "$2" ] && printf 'Date: %s\r\n' "$2"
    printf 'Subject: weekly report\r\n\r\nSee the attached figures.\r\n'
  } >"$1"
}

for mail in running/メール report/メール report-en/Mail; do
  mkdir -p "$scratch/$mail/2011-03" "$scratch/$mail/2011-04"
  for i in $(seq -w 1 20); do
    message "$scratch/$mail/2011-03/report-$i.eml" "Tue, $i Mar 2011 10:20:31 +0900"
    message "$scratch/$mail/2011-04/report-$i.eml" "Fri, $i Apr 2011 18:05:12 +0900"
  done
done
# The report pictures' runs also meet three files they cannot stamp.
for mail in report/メール report-en/Mail; do
  message "$scratch/$mail/2011-04/draft.eml" ""
  message "$scratch/$mail/2011-04/forwarded.eml" "sometime next week"
  message "$scratch/$mail/2011-04/old.eml" "Mon, 1 Jan 1979 09:00:00 +0900"
done

mkdir -p docs
xvfb-run -a -s "-screen 0 800x600x24" "$0" --shoot "$(realpath "$driver")" "$scratch" "$(realpath docs)"
echo "screenshots: docs/screenshot-running.png docs/screenshot-report.png docs/screenshot-report-en.png"
