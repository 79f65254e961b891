#!/bin/bash
# Start-up time: launch -> main window shown with the journal listed, as the median of 10 runs of
# "ostrel --quit-after-start JOURNAL" on a virtual X server of its own (Xvfb, the real xcb
# platform: offscreen would skip the X connection, the window mapping and the first paint).
# Usage: bench/startup.sh [BUILD_DIR] [JOURNAL]   (defaults: build, BUILD_DIR/app/demo.db3)
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
app="$build/app/ostrel"
journal=${2:-$build/app/demo.db3}
runs=10
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }

work=$(mktemp -d)
# A private temporary folder: working copies of this run only, none of another run to offer back.
export TMPDIR=$work
# Xvfb picks a free display and writes its number to the pipe. -noreset: a desktop's X server
# lives on between two launches; without it Xvfb rebuilds itself (keymap compiler, fonts, GLX)
# each time its only client exits, and every run would pay for the previous one's exit.
mkfifo "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
read -r -t 10 display <"$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display

"$app" --quit-after-start "$journal" >/dev/null 2>&1 || { echo "ostrel --quit-after-start failed" >&2; exit 1; } # warm-up
times=()
for _ in $(seq $runs); do
  start=$(date +%s%N)
  "$app" --quit-after-start "$journal" >/dev/null 2>&1
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
done
echo "runs_ms=${times[*]}"
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "startup_ms=$median"
