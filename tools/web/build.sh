#!/usr/bin/env bash
# Builds the web version into a folder of static files:
#   build-web/site/{index.html,index.js,index.wasm,index.data,index.worker.js}
# Installs what is missing (tools/web/setup.sh), builds the C libraries once
# into a cache (tools/web/build-libs.sh), then the game with emcc.
# SKIP_SETUP=1 skips the installing; BUILD_DIR chooses the build folder.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-web}
CACHE=${ZORVAT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvat-web}
export ZORVAT_WEB_CACHE=$CACHE
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

[[ ${SKIP_SETUP:-0} == 1 ]] || "$ROOT/tools/web/setup.sh"
"$ROOT/tools/web/build-libs.sh"

t0=$SECONDS
if [[ ! -f $BUILD/CMakeCache.txt ]]; then
  emcmake cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZORVAT_TESTS=OFF -DZORVAT_BENCH=OFF -DZORVAT_WEB_PREFIX="$CACHE/prefix"
fi
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"
echo "web build: game built in $((SECONDS - t0)) s"

site=$BUILD/site
total=0 gz=0
for f in "$site"/index.*; do
  n=$(stat -c %s "$f"); z=$(gzip -9 -c "$f" | wc -c)
  total=$((total + n)); gz=$((gz + z))
  printf 'web build: %-18s %9d bytes, %9d gzip -9\n' "$(basename "$f")" "$n" "$z"
done
printf "web build: %d bytes in all, %d gzip -9 (%s MB)\n" "$total" "$gz" "$(awk -v z="$gz" "BEGIN { printf \"%.2f\", z / 1048576 }")"
echo "web build: serve it with tools/web/serve.py, then open http://localhost:8080/"
