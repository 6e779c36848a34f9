#!/usr/bin/env bash
# Configures and builds one configuration: ./build.sh [release|asan|fuzz] [targets...]
set -euo pipefail
cd "$(dirname "$0")"
kind="${1:-release}"; shift || true
case "$kind" in
  release) dir=build/release; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    dir=build/asan;    flags=(-DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON) ;;
  # The fuzz targets only (tests/fuzz), with clang, libFuzzer and both sanitizers.
  fuzz)    dir=build/fuzz;    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_FUZZ=ON
                                     -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "build.sh: unknown configuration '$kind' (release, asan or fuzz)" >&2; exit 2 ;;
esac
launcher=()
# Relative paths let worktrees of the same repository share cache entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
# Configure every time: new module directories are picked up by existence checks.
cmake -S . -B "$dir" -G Ninja "${flags[@]}" "${launcher[@]}" -DORVEL_SKIP_MODULES="${ORVEL_SKIP_MODULES:-}" \
  ${ORVEL_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" ${1:+--target "$@"}
