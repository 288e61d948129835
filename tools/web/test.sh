#!/usr/bin/env bash
# Builds the web version (tools/web/build.sh) and runs its browser test in
# Debian's headless chromium (tools/web/browser_check.mjs); screenshots go
# to build-web/browser-check/.
#   tools/web/test.sh [DESKTOP_BUILD]
# The test also needs a desktop build: its zorvat-cloud (the stand-in the
# page's ranking talks to), its game (the picture the page's is compared
# with) and its icons (the manifest's). DESKTOP_BUILD names one; without it
# the targets needed are built in build-web-desktop/ (Release).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-web}
DESKTOP=${1:-}
t0=$SECONDS
python3 "$ROOT/tools/web/web_settings_test.py" -q
if [[ -z $DESKTOP ]]; then
  DESKTOP=$ROOT/build-web-desktop
  if [[ ! -f $DESKTOP/CMakeCache.txt ]]; then
    cmake -S "$ROOT" -B "$DESKTOP" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAT_TESTS=OFF -DZORVAT_BENCH=OFF >/dev/null
  fi
  cmake --build "$DESKTOP" --target zorvat zorvat-cloud zorvat_icons -j "${JOBS:-$(nproc)}"
  echo "web test: desktop targets built in $((SECONDS - t0)) s"
fi
DESKTOP=$(cd "$DESKTOP" && pwd)
for f in zorvat server/zorvat-cloud; do
  [[ -x $DESKTOP/$f ]] || { echo "web test: no $f in $DESKTOP (build the zorvat and zorvat-cloud targets)" >&2; exit 1; }
done
if [[ -z ${ZORVAT_WEB_ICONS:-} && -d $DESKTOP/icons/hicolor ]]; then export ZORVAT_WEB_ICONS=$DESKTOP/icons/hicolor; fi

"$ROOT/tools/web/build.sh"
# puppeteer-core drives the browser; it downloads no browser of its own.
if [[ ! -d $ROOT/tools/web/node_modules/puppeteer-core ]]; then
  (cd "$ROOT/tools/web" && npm ci --no-audit --no-fund)
fi
OUT=$BUILD/browser-check
mkdir -p "$OUT"
"$ROOT/tools/web/desktop_picture.sh" "$DESKTOP/zorvat" ChessModeScene 7 "$OUT/desktop-chess-seed7.png"
t1=$SECONDS
node "$ROOT/tools/web/browser_check.mjs" --site "$BUILD/site" --out "$OUT" \
  --cloud "$DESKTOP/server/zorvat-cloud" --desktop-picture "$OUT/desktop-chess-seed7.png"
echo "web test: browser check in $((SECONDS - t1)) s, $((SECONDS - t0)) s in all"
