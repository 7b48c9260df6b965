#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLB_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
bash ../scripts/with_display.sh ctest --output-on-failure -j "$(nproc)"
