#!/usr/bin/env bash
# Installs what the web build needs from the Debian archive: the compiler
# and binaryen (emcc's wasm optimiser), brotli for the precompressed copies,
# the font subsetter, the dpkg tools that unpack source packages, and a
# headless browser for the browser test. Adds a deb-src entry for the same
# archive the system already uses, so `apt-get source` finds the libraries.
set -euo pipefail

PACKAGES=(emscripten binaryen brotli fonttools dpkg-dev patch build-essential tcl cmake ninja-build pkg-config python3 fonts-noto-cjk
          nlohmann-json3-dev chromium nodejs npm)

SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

SRC_LIST=/etc/apt/sources.list.d/zorvat-deb-src.sources
need_update=0
if [[ ! -f $SRC_LIST ]]; then
  # The same URIs and suites as the binary entries, as deb-src.
  src=$(mktemp)
  found=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != "$SRC_LIST" ]] || continue
    if grep -q '^Types:.*\bdeb\b' "$f"; then
      sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$src"
      echo >>"$src"
      found=1
    fi
  done
  if [[ -f /etc/apt/sources.list ]] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' >"${src}.list"
    "${SUDO[@]}" install -m 644 "${src}.list" /etc/apt/sources.list.d/zorvat-deb-src.list
    rm -f "${src}.list"
  fi
  if ((found)); then
    "${SUDO[@]}" install -m 644 "$src" "$SRC_LIST"
  fi
  rm -f "$src"
  need_update=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from elsewhere than Debian; either will do.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
  read -r -a missing <<<"${missing[*]}"
fi
if ((need_update)) || ((${#missing[@]})); then
  "${SUDO[@]}" apt-get update -q
fi
if ((${#missing[@]})); then
  echo "web setup: installing ${missing[*]}"
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "web setup: all packages present"
fi
