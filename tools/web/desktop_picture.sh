#!/usr/bin/env bash
# The desktop build's picture of one scene, for the browser check to compare
# with the page's: the game in a private 540x960 Xvfb, from an empty data
# directory, captured once it has drawn and settled. It draws with SDL's
# GLES2 renderer (Mesa's, on Xvfb) as the page does with WebGL: SDL's
# software renderer, which the game picks without a GPU, scales pictures
# differently (a thin ring of a scaled-down disc fades there).
#   desktop_picture.sh path/to/zorvat SCENE SEED OUT.png
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/e2e/lib/x11.sh"
BIN=${1:?usage: desktop_picture.sh path/to/zorvat SCENE SEED OUT.png}
SCENE=${2:?scene} SEED=${3:?seed} OUT=${4:?out}
e2e_setup desktop_picture import
e2e_diagnose() { cat "$WORK/game.txt" 2>/dev/null; }
e2e_xvfb 540x960x24
SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-opengles2} "$BIN" --data-dir "$WORK/data" --scene "$SCENE" --seed "$SEED" --window 540x960 --verbose \
  >"$WORK/game.txt" 2>&1 &
GAME_PID=$!
e2e_window "$GAME_PID" "$WORK/game.txt"
# Without GLES2 (no Mesa) SDL falls back to its software renderer, whose
# picture is not the page's: say so rather than fail the comparison later.
want=${SDL_RENDER_DRIVER:-opengles2}
grep -q "renderer: $want" "$WORK/game.txt" || fail "the game did not draw with $want: $(grep -o 'renderer: .*' "$WORK/game.txt")"
# The warm-up draws the rest of the pictures after the first frame.
sleep ${SETTLE:-1.5}
import -window "$WIN" "$OUT"
e2e_stop "$GAME_PID" || true
GAME_PID=""
