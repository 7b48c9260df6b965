#!/usr/bin/env bash
# Builds the demo (Release) and runs it: in a window on the current display,
# or, when there is none, under a private Xvfb server, where it takes one
# screenshot (BACKSPACE), ends (Escape) and prints the screenshot's path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLB_TESTS=OFF -DLB_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target lumenbench lumenbench_metal
program="$PWD/$build/bin/lumenbench"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$program"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash scripts/run_headless.sh "$program"
