#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, the
# real-window ones under Xvfb included.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZORVAT_BUILD_DIR:-$ROOT/build-test}
JOBS=${JOBS:-$(nproc)}

"$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAT_DEV_LOGIN=ON
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
ctest --output-on-failure -j "$JOBS"
