#!/usr/bin/env bash
# Builds the release and the sanitizer configurations and runs every test in both.
# Tests that draw get a virtual display (Xvfb) when none is present.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
jobs="$(nproc)"

run_ctest() {
  local dir="$1"
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  fi
}

./build.sh release
run_ctest build/release
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
./build.sh asan
run_ctest build/asan
