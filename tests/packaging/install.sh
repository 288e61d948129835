#!/usr/bin/env bash
# cmake --install into a temporary prefix: every file is where a desktop
# expects it, the desktop entry and the metainfo validate, the installed
# programs run, the game draws a scene under Xvfb with the prefix's shipped
# settings and its data in the player's data directory, and nothing is
# written under the prefix while it runs.
# Usage: install.sh BUILD_DIR VERSION APP_ID "ICON SIZES"
set -euo pipefail
source "$(dirname "$0")/../e2e/lib/x11.sh"

BUILD=$(readlink -f "${1:?usage: install.sh BUILD_DIR VERSION APP_ID SIZES}")
VERSION=${2:?} APP_ID=${3:?} SIZES=${4:?}
e2e_setup packaging_install desktop-file-validate appstreamcli xprop file python3
e2e_diagnose() { echo "--- game output"; cat "$WORK/game.txt" 2>/dev/null; }

# cmake --install rewrites the build's install manifest; put back the one
# of the user's own install, which the uninstall reads.
MANIFEST=$BUILD/install_manifest.txt
[[ -f $MANIFEST ]] && cp -p "$MANIFEST" "$WORK/manifest.orig"
restore_manifest() {
  if [[ -f $WORK/manifest.orig ]]; then cp -p "$WORK/manifest.orig" "$MANIFEST"; else rm -f "$MANIFEST"; fi
}
trap 'restore_manifest; e2e_cleanup' EXIT

PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.txt" || fail "cmake --install: $(cat "$WORK/install.txt")"

expected=(
  bin/zorvat bin/zorvat-cloud
  share/zorvat/settings.json
  "share/applications/$APP_ID.desktop"
  "share/metainfo/$APP_ID.metainfo.xml"
  share/man/man6/zorvat.6.gz share/man/man6/zorvat-cloud.6.gz
)
for s in $SIZES; do expected+=("share/icons/hicolor/${s}x${s}/apps/zorvat.png"); done
for f in "${expected[@]}"; do [[ -f $PREFIX/$f ]] || fail "not installed: $f"; done
# Only these: no library, test program or build tool slips in.
extra=$(cd "$PREFIX" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[[ -z $extra ]] || fail "installed but not expected: $extra"

for s in $SIZES; do
  file -b "$PREFIX/share/icons/hicolor/${s}x${s}/apps/zorvat.png" | grep -q "PNG image data, $s x $s, 8-bit/color RGBA" ||
    fail "icon ${s}px: $(file -b "$PREFIX/share/icons/hicolor/${s}x${s}/apps/zorvat.png")"
done
for page in zorvat zorvat-cloud; do
  th=$(zcat "$PREFIX/share/man/man6/$page.6.gz" | sed -n 's/\\-/-/g; /^\.TH /{p;q}')
  [[ $th == ".TH ${page^^} 6 \"\" \"zorvat $VERSION\""* ]] || fail "$page.6 heading: $th"
done
# No secret is shipped.
python3 - "$PREFIX/share/zorvat/settings.json" <<'EOF' || fail "the shipped settings hold a secret"
import json, sys
s = json.load(open(sys.argv[1]))
sys.exit(0 if all(s.get(k, "") == "" for k in ("accountClientToken", "cloudAppSecret")) else 1)
EOF

desktop-file-validate "$PREFIX/share/applications/$APP_ID.desktop" >"$WORK/dfv.txt" 2>&1 ||
  fail "desktop-file-validate: $(cat "$WORK/dfv.txt")"
[[ ! -s $WORK/dfv.txt ]] || fail "desktop-file-validate: $(cat "$WORK/dfv.txt")"
# The tree as a whole: the metainfo, its launchable desktop entry and the icon it names.
appstreamcli validate --no-net "$PREFIX/share/metainfo/$APP_ID.metainfo.xml" >"$WORK/as.txt" 2>&1 ||
  fail "appstreamcli validate: $(cat "$WORK/as.txt")"
appstreamcli validate-tree --no-net "$PREFIX" >"$WORK/astree.txt" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$WORK/astree.txt")"
grep -qx "Categories=Game;BoardGame;" "$PREFIX/share/applications/$APP_ID.desktop" || fail "desktop entry categories"

[[ $("$PREFIX/bin/zorvat" --version) == "zorvat $VERSION" ]] || fail "zorvat --version: $("$PREFIX/bin/zorvat" --version)"
[[ $("$PREFIX/bin/zorvat-cloud" --version) == "zorvat-cloud $VERSION" ]] || fail "zorvat-cloud --version"

# Run from elsewhere, with only HOME to find the data directory.
find "$PREFIX" -printf '%P %s %T@\n' | sort >"$WORK/before.txt"
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR"
e2e_xvfb 1024x1024x24
(cd / && exec env -u ZORVAT_DATA_DIR -u XDG_DATA_HOME HOME="$HOME_DIR" SDL_AUDIODRIVER=dummy \
  "$PREFIX/bin/zorvat" --scene NormalModeScene --seed 3 --verbose) >"$WORK/game.txt" 2>&1 &
GAME_PID=$!
e2e_window "$GAME_PID" "$WORK/game.txt"
# The launcher groups the window under the entry by its class.
wm_class=$(xprop -id "$WIN" WM_CLASS 2>/dev/null | sed -n 's/.*= "\([^"]*\)".*/\1/p')
want_class=$(sed -n 's/^StartupWMClass=//p' "$PREFIX/share/applications/$APP_ID.desktop")
[[ $wm_class == "$want_class" ]] || fail "window class \"$wm_class\", the desktop entry says \"$want_class\""
e2e_stop "$GAME_PID" || fail "the game did not stop cleanly"
GAME_PID=""

DATA=$HOME_DIR/.local/share/zorvat
grep -qF "settings from $PREFIX/share/zorvat/settings.json" "$DATA/zorvat.log" ||
  fail "the installed game did not read its prefix's settings: $(grep -m1 starting "$DATA/zorvat.log" || true)"
[[ -f $DATA/prefs.sqlite3 ]] || fail "no preference store in the data directory"
find "$PREFIX" -printf '%P %s %T@\n' | sort >"$WORK/after.txt"
diff "$WORK/before.txt" "$WORK/after.txt" >"$WORK/diff.txt" || fail "written under the prefix: $(cat "$WORK/diff.txt")"
echo "packaging_install: ok ($(du -sh "$PREFIX" | cut -f1) installed)"
