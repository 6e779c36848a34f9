#!/usr/bin/env bash
# Runs every fuzz target for SECONDS, several at once, and prints a line per target: executions,
# coverage (edges, features), the corpus size and findings.
#   tests/fuzz/run.sh SECONDS [TARGET...]
# ORVEL_FUZZ_JOBS fuzzers run at a time (6). Each target's corpus grows in build/fuzz/corpus/NAME
# from one run to the next; a finding is written to build/fuzz/findings/NAME/ and its log beside it.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: tests/fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds="$1"; shift
jobs="${ORVEL_FUZZ_JOBS:-6}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
./build.sh fuzz >/dev/null
build=build/fuzz
out="$build/fuzz_seeds"
"$build/tests/fuzz/fuzz_make_seeds" "$out" >/dev/null

declare -A seeds
names=()
while read -r name dirs; do
  seeds[$name]="$dirs"
  names+=("$name")
done < "$build/tests/fuzz/targets.txt"
if [ $# -gt 0 ]; then names=("$@"); fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

run_one() {
  local name="$1" corpus="$build/corpus/$1" findings="$build/findings/$1"
  mkdir -p "$corpus" "$findings"
  rm -f "$findings"/*
  local existing=()
  for d in ${seeds[$name]}; do [ -d "$d" ] && existing+=("$d"); done
  # The first folder is the corpus the fuzzer adds to; the seed folders are read only.
  "$build/tests/fuzz/fuzz_$name" "$corpus" "${existing[@]}" -max_total_time="$seconds" -timeout=60 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$findings/log.txt" 2>&1 || true
}

for name in "${names[@]}"; do
  if [ -z "${seeds[$name]+x}" ]; then echo "run.sh: no target '$name'" >&2; exit 2; fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
done
wait

status=0
printf '%-16s %12s %8s %8s %8s %s\n' target executions cov ft corpus findings
for name in "${names[@]}"; do
  log="$build/findings/$name/log.txt"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -n1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  corp="$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")"
  found="$(find "$build/findings/$name" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
  printf '%-16s %12s %8s %8s %8s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
  if [ "$found" -ne 0 ]; then status=1; fi
done
exit "$status"
