#!/usr/bin/env bash
# Builds the web version (tools/web/build.sh) and runs its browser test in
# Debian's headless chromium (tools/web/browser_check.mjs); screenshots go
# to build-web/browser-check/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-web}
"$ROOT/tools/web/build.sh"
# puppeteer-core drives the browser; it downloads no browser of its own.
if [[ ! -d $ROOT/tools/web/node_modules/puppeteer-core ]]; then
  (cd "$ROOT/tools/web" && npm ci --no-audit --no-fund)
fi
node "$ROOT/tools/web/browser_check.mjs" --site "$BUILD/site" --out "$BUILD/browser-check"
