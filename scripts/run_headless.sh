#!/usr/bin/env bash
# Runs the demo on a display nobody looks at: waits for its window, presses
# BACKSPACE for a screenshot, then taps Escape, and prints the screenshot's path.
set -euo pipefail
program="$1"
shot="$(dirname "$program")/FOV115.png"
rm -f "$shot"

"$program" &
pid=$!
window="$(timeout 120 xdotool search --sync --onlyvisible --name '^Lumenbench' | head -1 || true)"
if [ -z "$window" ]; then
  echo "The demo's window did not appear." >&2
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  exit 1
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 960 540
xdotool key BackSpace
for _ in $(seq 1 600); do
  [ -f "$shot" ] && break
  sleep 0.1
done
xdotool key Escape
status=0
wait "$pid" || status=$?
if [ -f "$shot" ]; then
  echo "Screenshot: $shot"
else
  echo "No screenshot was written." >&2
  status=1
fi
exit "$status"
