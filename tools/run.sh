#!/usr/bin/env bash
# Installs what is missing, builds the game and the stand-in cloud service
# (Release), starts the stand-in in the background when the configured
# cloud host is local and nothing answers there, and starts the game.
# Arguments go to the game, e.g. tools/run.sh --scene NormalModeScene
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVAT_BUILD_DIR:-$ROOT/build-release}

"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAT_TESTS=OFF -DZORVAT_BENCH=OFF -DZORVAT_DEV_LOGIN=OFF
cmake --build "$BUILD" --target zorvat zorvat-cloud
# The stand-in keeps its data (and its certificate) beside the game's.
args=("$@")
for ((i = 0; i < ${#args[@]} - 1; i++)); do
  [[ ${args[i]} == --data-dir ]] && export ZORVAT_DATA_DIR=${args[i + 1]}
done
# The ranking needs it; the game itself plays on without it.
"$ROOT/tools/cloud.sh" ensure "$BUILD" || echo "run: the stand-in cloud service did not start; the ranking will report errors" >&2
exec "$BUILD/zorvat" "$@"
