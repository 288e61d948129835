#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it.
# Arguments go to the game, e.g. tools/run.sh --scene NormalModeScene
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVAT_BUILD_DIR:-$ROOT/build-release}

"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAT_TESTS=OFF -DZORVAT_BENCH=OFF
cmake --build "$BUILD" --target zorvat
exec "$BUILD/zorvat" "$@"
