#!/usr/bin/env bash
# The real game in a real X window: drag the soldier on hole (3,1) over (3,2)
# into the empty centre (3,3) with the mouse, quit with SIGTERM, and check
# that the normal mode's best score "BS1" was stored as 1.
# Usage: normal_drag.sh path/to/zorvat   (screenshot: <build dir>/e2e/normal_drag.png)
set -euo pipefail

BIN=$(readlink -f "${1:?usage: normal_drag.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
WORK=$(mktemp -d /tmp/zorvat-e2e-drag.XXXXXX)
DATA=$WORK/data
mkdir -p "$OUT"

XVFB_PID=""
GAME_PID=""
cleanup() {
  [[ -n $GAME_PID ]] && kill -KILL "$GAME_PID" 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- game output" >&2
  cat "$WORK/game.txt" >&2 2>/dev/null || true
  exit 1
}

# Xvfb picks a free display itself and tells us which.
Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.txt" &
XVFB_PID=$!
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.05; done
[[ -s $WORK/display ]] || fail "Xvfb did not start: $(cat "$WORK/xvfb.txt")"
DISP=:$(head -1 "$WORK/display")
export DISPLAY=$DISP
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start on $DISP"

# No sound card on a test machine: SDL's dummy driver keeps the mixer real.
SDL_AUDIODRIVER=dummy "$BIN" --data-dir "$DATA" --scene NormalModeScene --seed 7 >"$WORK/game.txt" 2>&1 &
GAME_PID=$!

WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -1 || true)
  [[ -n $WIN ]] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited at start"
  sleep 0.1
done
[[ -n $WIN ]] || fail "no game window"
for _ in $(seq 100); do grep -q "first frame" "$WORK/game.txt" && break; sleep 0.05; done
grep -q "first frame" "$WORK/game.txt" || fail "nothing was drawn"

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
kill -TERM "$GAME_PID"
for _ in $(seq 100); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$GAME_PID" 2>/dev/null && fail "the game ignored SIGTERM"
set +e
wait "$GAME_PID"
STATUS=$?
set -e
GAME_PID=""
[[ $STATUS -eq 0 ]] || fail "the game exited with status $STATUS"
grep -q "zorvat stopped" "$WORK/game.txt" || fail "no orderly stop"

BEST=$("$BIN" --data-dir "$DATA" --print-pref BS1)
[[ $BEST == 1 ]] || fail "stored best score BS1 is '$BEST', expected 1"
echo "normal_drag: BS1=$BEST, screenshot $OUT/normal_drag.png"
