#!/usr/bin/env bash
# Builds the web version into a folder of static files:
#   build-web/site/{index.html,settings.json,index.js,index.wasm,index.data,index.worker.js,
#                   manifest.webmanifest,sw.js,icons/}
# Installs what is missing (tools/web/setup.sh), builds the C libraries once
# into a cache (tools/web/build-libs.sh), then the game with emcc.
# SKIP_SETUP=1 skips the installing; BUILD_DIR chooses the build folder.
# The manifest's icons are those the desktop build's icon tool drew:
# ZORVAT_WEB_ICONS names its hicolor folder, else the first desktop build
# here that has one is used, else the manifest has no icons.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-web}
CACHE=${ZORVAT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvat-web}
export ZORVAT_WEB_CACHE=$CACHE
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

[[ ${SKIP_SETUP:-0} == 1 ]] || "$ROOT/tools/web/setup.sh"
"$ROOT/tools/web/build-libs.sh"

icons=${ZORVAT_WEB_ICONS:-}
if [[ -z $icons ]]; then
  for d in build-release build-rel build-test; do
    if [[ -f $ROOT/$d/icons/hicolor/256x256/apps/zorvat.png ]]; then icons=$ROOT/$d/icons/hicolor; break; fi
  done
fi
echo "web build: icons from ${icons:-nowhere (none in the manifest)}"

t0=$SECONDS
if [[ ! -f $BUILD/CMakeCache.txt ]]; then
  emcmake cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZORVAT_TESTS=OFF -DZORVAT_BENCH=OFF -DZORVAT_WEB_PREFIX="$CACHE/prefix" -DZORVAT_WEB_ICONS="$icons"
else
  cmake "$BUILD" -DZORVAT_WEB_ICONS="$icons" >/dev/null
fi
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"
echo "web build: game built in $((SECONDS - t0)) s"

site=$BUILD/site
# What a browser receives: the brotli copy where there is one (browsers take
# it over HTTPS), else the gzip copy, else the file.
total=0 gz=0 br=0
size() { if [[ -f $1 ]]; then stat -c %s "$1"; else stat -c %s "$2"; fi; }
for f in "$site"/index.html "$site"/index.js "$site"/index.wasm "$site"/index.data "$site"/index.worker.js \
         "$site"/settings.json "$site"/manifest.webmanifest "$site"/sw.js "$site"/icons/*.png; do
  [[ -f $f ]] || continue
  n=$(stat -c %s "$f"); z=$(size "$f.gz" "$f"); b=$(size "$f.br" "$f")
  total=$((total + n)); gz=$((gz + z)); br=$((br + b))
  printf 'web build: %-20s %9d bytes, %9d gzip, %9d brotli\n' "$(basename "$f")" "$n" "$z" "$b"
done
mb() { awk -v n="$1" 'BEGIN { printf "%.2f", n / 1048576 }'; }
printf "web build: %d bytes in all, %d gzip (%s MB), %d brotli (%s MB)\n" "$total" "$gz" "$(mb "$gz")" "$br" "$(mb "$br")"
echo "web build: serve it with tools/web/serve.py, then open http://localhost:8080/"
