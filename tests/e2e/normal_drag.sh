#!/usr/bin/env bash
# The real game in a real X window: drag the soldier on hole (3,1) over (3,2)
# into the empty centre (3,3) with the mouse, quit with SIGTERM, and check
# that the normal mode's best score "BS1" was stored as 1.
# Usage: normal_drag.sh path/to/zorvat   (screenshot: <build dir>/e2e/normal_drag.png)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=$(readlink -f "${1:?usage: normal_drag.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
mkdir -p "$OUT"
e2e_setup normal_drag import
DATA=$WORK/data
e2e_diagnose() { echo "--- game output"; cat "$WORK/game.txt" 2>/dev/null; }
e2e_xvfb 1024x1024x24

# No sound card on a test machine: SDL's dummy driver keeps the mixer real.
SDL_AUDIODRIVER=dummy "$BIN" --data-dir "$DATA" --verbose --scene NormalModeScene --seed 7 >"$WORK/game.txt" 2>&1 &
GAME_PID=$!
e2e_window "$GAME_PID" "$WORK/game.txt"

# Centre of hole (x, y) in the 540x960 window: (270 + 64*(x-3), 704 - 64*y).
hole() { echo "$((270 + 64 * ($1 - 3))) $((704 - 64 * $2))"; }
read -r FX FY <<<"$(hole 3 1)"
read -r TX TY <<<"$(hole 3 3)"

xdotool mousemove --window "$WIN" "$FX" "$FY"
sleep 0.1
xdotool mousedown 1
sleep 0.1
for i in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --window "$WIN" "$FX" $((FY + (TY - FY) * i / 8))
  sleep 0.05
done
xdotool mouseup 1
sleep 0.6
import -window root "$OUT/normal_drag.png" || fail "screenshot failed"

# SIGTERM is a window close for SDL: the game must stop on its own.
e2e_stop "$GAME_PID" || fail "the game exited with status $?"
GAME_PID=""
grep -q "zorvat stopped" "$WORK/game.txt" || fail "no orderly stop"

BEST=$("$BIN" --data-dir "$DATA" --print-pref BS1)
[[ $BEST == 1 ]] || fail "stored best score BS1 is '$BEST', expected 1"
echo "normal_drag: BS1=$BEST, screenshot $OUT/normal_drag.png"
