#!/usr/bin/env bash
# Builds the C libraries of the web build from Debian's own source packages
# with emcc, into a cache that outlives build folders:
#   ${ZORVAT_WEB_CACHE:-~/.cache/zorvat-web}/prefix/{include,lib}
# A library is rebuilt only when its source version or its flags change.
# No emcc port is used: those download at build time.
set -euo pipefail

CACHE=${ZORVAT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvat-web}
PREFIX=$CACHE/prefix
SRC=$CACHE/src
WORK=$CACHE/build
JOBS=${JOBS:-$(nproc)}
# emcc's JavaScript passes need Debian's node-acorn, which a node from
# elsewhere than Debian does not look for by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian's emscripten comes with its system libraries built (threaded
# variants among them) in a frozen cache: nothing is built there.
# Every object shares one threaded memory with the game's own.
FLAGS="-O2 -pthread"
mkdir -p "$PREFIX/include" "$PREFIX/lib" "$SRC" "$WORK"

EMCC_VERSION=$(emcc --version | head -1)

say() { echo "web libs: $*"; }

# Unpacks Debian source package $1 into $SRC once; prints its directory.
unpack() {
  local pkg=$1 ver dir
  ver=$(apt-cache showsrc "$pkg" | awk '/^Version:/ {print $2; exit}')
  [[ -n $ver ]] || { echo "web libs: no source package $pkg (is there a deb-src entry? run tools/web/setup.sh)" >&2; exit 1; }
  dir=$SRC/$pkg-$ver
  if [[ ! -f $dir/.unpacked ]]; then
    rm -rf "$dir" "$SRC/dl-$pkg"
    mkdir -p "$SRC/dl-$pkg"
    # Their chatter goes to a log: this function's output is the directory.
    if ! (cd "$SRC/dl-$pkg" && apt-get source -q --download-only "$pkg=$ver" && dpkg-source -x ./*.dsc "$dir") \
         >"$SRC/$pkg.log" 2>&1; then
      tail -n 20 "$SRC/$pkg.log" >&2
      echo "web libs: cannot unpack the source of $pkg" >&2
      exit 1
    fi
    rm -rf "$SRC/dl-$pkg"
    rm -f "$SRC"/*.orig*.tar.*  # copies dpkg-source leaves beside the tree
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# Our changes to a library's source: tools/web/patches/<source package>-*.patch.
PATCHES=$(cd "$(dirname "$0")" && pwd)/patches
# Prints "+" and a hash of them, or nothing for a library we take as it is.
patches_of() {
  local list=("$PATCHES/$1"-*.patch)
  [[ -f ${list[0]} ]] || return 0
  echo "+$(cat "${list[@]}" | sha256sum | cut -c1-16)"
}

# True when library $1 was built from $2 (with its patches) with these flags and this compiler.
fresh() { [[ -f $PREFIX/.stamp-$1 && $(cat "$PREFIX/.stamp-$1") == "$2|$FLAGS|$EMCC_VERSION" ]]; }
stamp() { echo "$2|$FLAGS|$EMCC_VERSION" >"$PREFIX/.stamp-$1"; }

# Runs build step $1 with its output in $WORK/$1.log, shown when it fails.
timed() {
  local name=$1; shift
  local t0=$SECONDS log=$WORK/$name.log
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "web libs: $name failed; the whole log is $log" >&2
    exit 1
  fi
  say "$name built in $((SECONDS - t0)) s"
}

CMAKE_COMMON=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX"
  -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS")

build_sdl2() {
  local s=$WORK/sdl2-src b=$WORK/sdl2
  rm -rf "$b" "$s"
  # Debian's source with our patches, in a copy: the unpacked tree stays as it came.
  cp -a "$1" "$s"
  for p in "$PATCHES"/libsdl2-*.patch; do [[ -f $p ]] && patch -s -d "$s" -p1 <"$p"; done
  # Only what the game uses: video, events, timers, audio, threads.
  emcmake cmake -S "$s" -B "$b" "${CMAKE_COMMON[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=ON -DSDL_PTHREADS=ON -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF \
    -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=ON
  cmake --build "$b" -j "$JOBS"
  cmake --install "$b"
}

build_freetype() {
  local s=$1 b=$WORK/freetype
  rm -rf "$b"
  # The faces are OpenType (CFF) files read from memory: no compression,
  # no PNG colour glyphs.
  emcmake cmake -S "$s" -B "$b" "${CMAKE_COMMON[@]}" -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE \
    -DFT_DISABLE_PNG=TRUE -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
  cmake --build "$b" -j "$JOBS"
  cmake --install "$b"
}

build_harfbuzz() {
  local s=$1 b=$WORK/harfbuzz
  rm -rf "$b" && mkdir -p "$b" "$PREFIX/include/harfbuzz"
  # The one-file build of the library with its FreeType helpers.
  em++ $FLAGS -std=c++11 -fno-exceptions -fno-rtti -DHAVE_FREETYPE=1 -DHAVE_PTHREAD=1 \
    -I"$PREFIX/include/freetype2" -c "$s/src/harfbuzz.cc" -o "$b/harfbuzz.o"
  emar rcs "$PREFIX/lib/libharfbuzz.a" "$b/harfbuzz.o"
  cp "$s"/src/hb.h "$s"/src/hb-*.h "$PREFIX/include/harfbuzz/"
}

build_sdl2_ttf() {
  local s=$1 b=$WORK/sdl2_ttf
  rm -rf "$b" && mkdir -p "$b"
  emcc $FLAGS -DTTF_USE_HARFBUZZ=1 -I"$PREFIX/include/SDL2" -I"$PREFIX/include/freetype2" \
    -I"$PREFIX/include/harfbuzz" -c "$s/SDL_ttf.c" -o "$b/SDL_ttf.o"
  emar rcs "$PREFIX/lib/libSDL2_ttf.a" "$b/SDL_ttf.o"
  cp "$s/SDL_ttf.h" "$PREFIX/include/SDL2/"
}

build_sdl2_mixer() {
  local s=$1 b=$WORK/sdl2_mixer
  rm -rf "$b"
  # The game mixes its own synthesised samples: no music codec at all.
  emcmake cmake -S "$s" -B "$b" "${CMAKE_COMMON[@]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_WAVE=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
  cmake --build "$b" -j "$JOBS"
  cmake --install "$b"
}

build_sqlite() {
  local s=$1 b=$WORK/sqlite
  rm -rf "$b" && mkdir -p "$b"
  # The amalgamation is generated by host tools (tclsh, lemon), then
  # compiled for the browser as one file.
  (cd "$b" && "$s/configure" --disable-tcl --disable-readline && make -j "$JOBS" sqlite3.c)
  emcc $FLAGS -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_OMIT_DEPRECATED -c "$b/sqlite3.c" -o "$b/sqlite3.o"
  emar rcs "$PREFIX/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$PREFIX/include/"
}

# In dependency order: the font libraries before SDL2_ttf, SDL2 before its helpers.
total0=$SECONDS
for entry in libsdl2:sdl2 freetype:freetype harfbuzz:harfbuzz libsdl2-ttf:sdl2_ttf \
             libsdl2-mixer:sdl2_mixer sqlite3:sqlite; do
  pkg=${entry%%:*} name=${entry##*:}
  dir=$(unpack "$pkg")
  made_from="$(basename "$dir")$(patches_of "$pkg")"
  if fresh "$name" "$made_from"; then
    say "$name cached ($(basename "$dir"))"
    continue
  fi
  timed "$name" "build_$name" "$dir"
  stamp "$name" "$made_from"
done
say "all in $PREFIX ($((SECONDS - total0)) s)"
# nlohmann/json is headers only: Debian's copy serves the web build as it is.
if [[ ! -f $PREFIX/include/nlohmann/json.hpp || /usr/include/nlohmann/json.hpp -nt $PREFIX/include/nlohmann/json.hpp ]]; then
  [[ -f /usr/include/nlohmann/json.hpp ]] || { echo "web libs: install nlohmann-json3-dev" >&2; exit 1; }
  rm -rf "$PREFIX/include/nlohmann" && cp -r /usr/include/nlohmann "$PREFIX/include/"
fi
