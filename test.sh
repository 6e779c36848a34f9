#!/usr/bin/env bash
# Checks the formatting, builds the release and the sanitizer configurations and runs every test
# in both. Tests that draw get a virtual display (Xvfb) when none is present.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
jobs="$(nproc)"

# Every tracked C++ file must be as clang-format (Debian 12's, version 14, with the repository's
# .clang-format) writes it; the check names each file that is not and stops before building.
check_format() {
  local cf
  cf="$(command -v clang-format-14 || command -v clang-format || true)"
  if [ -z "$cf" ]; then
    echo "test.sh: clang-format is missing; ./setup.sh installs it" >&2
    return 1
  fi
  local list
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    list="$(git ls-files -- '*.h' '*.cpp')"
  else # an exported tree: every source file there is
    list="$(find engine game tests tools bench -type f \( -name '*.h' -o -name '*.cpp' \) | sort)"
  fi
  local out status=0
  out="$(printf '%s\n' "$list" | while IFS= read -r f; do [ -f "$f" ] && printf '%s\0' "$f"; done |
    xargs -0 -n 40 -P "$jobs" "$cf" --dry-run --Werror 2>&1)" || status=$?
  local bad
  bad="$(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' |
    sort -u)"
  if [ -n "$bad" ]; then
    echo "test.sh: not clang-formatted ($("$cf" --version | head -n1)):" >&2
    printf '%s\n' "$bad" | sed 's/^/  /' >&2
    echo "test.sh: fix with: $cf -i <the files above>" >&2
    return 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "test.sh: clang-format failed:" >&2
    printf '%s\n' "$out" >&2
    return 1
  fi
}
check_format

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
