#!/usr/bin/env bash
# cpack -G DEB into a temporary directory; the package's control fields name
# the libraries the programs link (shlibdeps) and the font, its contents are
# the installed tree under /usr, and its stripped programs run once unpacked.
# Nothing is installed on this machine.
# Usage: deb.sh BUILD_DIR VERSION APP_ID "ICON SIZES"
set -euo pipefail
BUILD=$(readlink -f "${1:?usage: deb.sh BUILD_DIR VERSION APP_ID SIZES}")
VERSION=${2:?} APP_ID=${3:?} SIZES=${4:?}
fail() { echo "packaging_deb: FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
WORK=$(mktemp -d /tmp/zorvat-pkg-deb.XXXXXX)
# cpack's staged install rewrites the build's install manifest with /usr
# paths; put back the one of the user's own install, which the uninstall reads.
MANIFEST=$BUILD/install_manifest.txt
[[ -f $MANIFEST ]] && cp -p "$MANIFEST" "$WORK/manifest.orig"
restore_manifest() {
  if [[ -f $WORK/manifest.orig ]]; then cp -p "$WORK/manifest.orig" "$MANIFEST"; else rm -f "$MANIFEST"; fi
}
trap 'restore_manifest; rm -rf "$WORK"' EXIT

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.txt" 2>&1 ||
  fail "cpack: $(cat "$WORK/cpack.txt")"
DEB=$WORK/out/zorvat_${VERSION}_$(dpkg --print-architecture).deb
[[ -f $DEB ]] || fail "no $(basename "$DEB"): $(ls "$WORK/out")"

field() { dpkg-deb --field "$DEB" "$1"; }
[[ $(field Package) == zorvat ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$VERSION" ]] || fail "Version: $(field Version)"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
depends=$(field Depends)
# What the programs load, as dpkg-shlibdeps names it, and the font found at run time.
for dep in fonts-noto-cjk libc6 libstdc++6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 \
  libsqlite3-0 libcurl4 libfontconfig1 libssl3; do
  sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends" | grep -qxF "$dep" || fail "Depends lacks $dep: $depends"
done
grep -Eq "libsdl2-2.0-0 \(>= [0-9.]+\)" <<<"$depends" || fail "Depends without versions (no shlibdeps?): $depends"
dpkg-deb --info "$DEB" >"$WORK/info.txt" || fail "dpkg-deb --info"
grep -q "md5sums" "$WORK/info.txt" || fail "no md5sums in the control archive"

dpkg-deb --contents "$DEB" | awk '{print $6}' | sed 's|^\./||' | grep -v '/$' | sort >"$WORK/contents.txt"
expected=(
  usr/bin/zorvat usr/bin/zorvat-cloud usr/share/zorvat/settings.json
  "usr/share/applications/$APP_ID.desktop" "usr/share/metainfo/$APP_ID.metainfo.xml"
  usr/share/man/man6/zorvat.6.gz usr/share/man/man6/zorvat-cloud.6.gz
)
for s in $SIZES; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/zorvat.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) "$WORK/contents.txt" >"$WORK/diff.txt" ||
  fail "package contents differ from the expected (< missing, > extra): $(cat "$WORK/diff.txt")"

dpkg-deb -x "$DEB" "$WORK/root"
for prog in zorvat zorvat-cloud; do
  file -b "$WORK/root/usr/bin/$prog" | grep -q ", stripped" || fail "$prog is not stripped: $(file -b "$WORK/root/usr/bin/$prog")"
  [[ $("$WORK/root/usr/bin/$prog" --version) == "$prog $VERSION" ]] || fail "unpacked $prog --version"
done
[[ $(stat -c %a "$WORK/root/usr/bin/zorvat") == 755 && $(stat -c %a "$WORK/root/usr/share/zorvat/settings.json") == 644 ]] ||
  fail "file modes"
echo "packaging_deb: ok ($(basename "$DEB"), $(stat -c %s "$DEB") bytes)"
