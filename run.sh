#!/usr/bin/env bash
# Builds and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
./build.sh release orvel
exec ./build/release/game/orvel "$@"
