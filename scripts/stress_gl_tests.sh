#!/usr/bin/env bash
# Runs test programs that make a GL context many times side by side, as the
# test command runs them, to catch what fails only now and then: each run in
# its own short folder with its own empty Mesa shader cache (so the driver
# compiles every shader, as on a fresh machine), under the test suite's
# sanitizer settings and one X display. Prints one summary line and exits
# non-zero when any run failed; the folders of failed runs are kept.
#
#   bash scripts/stress_gl_tests.sh [-n RUNS] [-j PARALLEL] [-b BUILD] [-k]
#                                   [-a ASAN_OPTIONS_TO_ADD] [TEST ... | gl]
#
# RUNS (default 400) are shared round-robin among the named test programs
# of BUILD/tests (default build-test, flat_shader_test); `gl` names every
# test program there that opens a GL window itself. -a adds options after the
# suite's ASAN_OPTIONS (e.g. -a verbosity=2, or intercept_tls_get_addr=1);
# -k keeps the folders of passed runs too.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=400
parallel=8
build=build-test
asan_extra=""
keep=0
while getopts "n:j:b:a:k" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    a) asan_extra=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '9,16p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=$(cd "$build" && pwd)

# The sanitizer settings of every test, as the build wrote them from
# tests/CMakeLists.txt.
env_file=$build/tests/sanitizer.env
if [ ! -f "$env_file" ]; then
  echo "no $env_file: configure $build with the tests (LB_TESTS=ON)" >&2
  exit 2
fi

tests=("$@")
if [ ${#tests[@]} -eq 0 ]; then
  tests=(flat_shader_test)
elif [ "${tests[0]}" = gl ]; then
  # Every test program links the GL harness; those that open a window are
  # those whose own objects call it (EnsureContext, the set-up of the GLTest
  # or ToolkitCanvasTest fixtures) or GLFW's window maker. (grep reads all
  # of nm's output: under pipefail, grep -q could stop nm with a broken pipe.)
  tests=()
  for program in "$build"/tests/*_test; do
    name=$(basename "$program")
    if find "$build/tests/CMakeFiles/$name.dir" -name '*.o' -exec nm -u {} + 2>/dev/null |
      grep -E '_ZN6gltest13EnsureContextEv|_ZN6gltest(6GLTest|17ToolkitCanvasTest)5SetUpEv|\bglfwCreateWindow\b' >/dev/null; then
      tests+=("$name")
    fi
  done
fi
for t in "${tests[@]}"; do
  if [ ! -x "$build/tests/$t" ]; then
    echo "no test program $build/tests/$t" >&2
    exit 2
  fi
done

# Everything below runs under one X display, as ctest does in the test command.
if [ -z "${LB_STRESS_DISPLAY:-}" ]; then
  export LB_STRESS_DISPLAY=1
  flags=(-n "$runs" -j "$parallel" -b "$build")
  [ -z "$asan_extra" ] || flags+=(-a "$asan_extra")
  [ "$keep" = 0 ] || flags+=(-k)
  exec bash scripts/with_display.sh bash "$0" "${flags[@]}" "${tests[@]}"
fi

while IFS= read -r line; do
  [ -n "$line" ] && export "${line?}"
done <"$env_file"
if [ -n "$asan_extra" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:$asan_extra"
fi

# Short folder names: the memory layout, and with it how often a fault of
# layout shows, depends on the lengths of the paths a run sees.
root=$(mktemp -d /tmp/lbsXXXX)

run_one() {
  local i=$1 test=$2
  local dir
  dir=$root/$(printf '%03d' "$i")
  mkdir -p "$dir/cache"
  # Mesa 22 keeps its shader cache in MESA_SHADER_CACHE_DIR, otherwise under
  # XDG_CACHE_HOME (or ~/.cache).
  local rc=0
  (cd "$dir" && MESA_SHADER_CACHE_DIR=$dir/cache XDG_CACHE_HOME=$dir/cache \
    timeout 600 "$build/tests/$test" >out.txt 2>&1) || rc=$?
  echo "$rc" >"$dir/rc"
  echo "$test" >"$dir/test"
}

for ((i = 0; i < runs; ++i)); do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_one "$i" "${tests[i % ${#tests[@]}]}" &
done
wait

failed=0 crashes=0 leaks=0
declare -A runs_of failures_of
kept=()
for dir in "$root"/[0-9]*; do
  test=$(cat "$dir/test")
  runs_of[$test]=$((${runs_of[$test]:-0} + 1))
  if [ "$(cat "$dir/rc")" = 0 ]; then
    [ "$keep" = 1 ] || rm -rf "$dir"
    continue
  fi
  failed=$((failed + 1))
  failures_of[$test]=$((${failures_of[$test]:-0} + 1))
  kept+=("$dir")
  if grep -qE 'Tracer caught signal|LeakSanitizer has encountered a fatal error' "$dir/out.txt"; then
    crashes=$((crashes + 1))
  elif grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$dir/out.txt"; then
    leaks=$((leaks + 1))
  fi
done

for t in "${tests[@]}"; do
  [ -n "${runs_of[$t]:-}" ] || continue
  echo "  $t: ${runs_of[$t]} runs, ${failures_of[$t]:-0} failed"
  runs_of[$t]=
done
if [ ${#kept[@]} -gt 0 ]; then
  echo "  failed runs kept (out.txt, rc): ${kept[*]:0:10}${kept[10]:+ ...}"
fi
if [ "$keep" = 1 ]; then
  echo "  all runs kept in $root"
elif [ ${#kept[@]} -eq 0 ]; then
  rmdir "$root"
fi
echo "stress: runs=$runs parallel=$parallel failed=$failed tracer_crashes=$crashes" \
  "leak_reports=$leaks other_failures=$((failed - crashes - leaks))"
[ "$failed" -eq 0 ]
