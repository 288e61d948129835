#!/usr/bin/env bash
# A game survives kill -9: in each mode, a few moves in a real window (the
# adviser's hints, made with mouse drags; in the endless mode a token spent
# first), then SIGKILL right after the last move. The next start offers
# 继续上局; pressed, the board, the score and the tokens look exactly as
# they did before the kill (the screenshots' board, score and token areas
# are compared pixel for pixel).
# Usage: kill_keep.sh path/to/zorvat   (screenshots in <build dir>/e2e/kill_keep_*.png)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=$(readlink -f "${1:?usage: kill_keep.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
mkdir -p "$OUT"
e2e_setup kill_keep import compare convert
DATA=$WORK/data
LOG=$WORK/game.txt
e2e_diagnose() { echo "--- game output"; tail -30 "$LOG" 2>/dev/null; }
e2e_xvfb 540x960x24

SCENES=(NormalModeScene ChessModeScene EndlessModeScene)
# Centre of hole (x, y) in the 540x960 window.
hole() { echo "$((270 + 64 * ($1 - 3))) $((704 - 64 * $2))"; }

start() {
  : >"$LOG"
  SDL_AUDIODRIVER=dummy "$BIN" --data-dir "$DATA" --verbose --scene "$1" --seed 11 >"$LOG" 2>&1 &
  GAME_PID=$!
  e2e_window "$GAME_PID" "$LOG"
  sleep 0.3
}

drag() {  # screen x0 y0 x1 y1
  xdotool mousemove --window "$WIN" "$1" "$2"
  sleep 0.05
  xdotool mousedown 1
  for i in 1 2 3 4 5 6; do
    xdotool mousemove --window "$WIN" $(($1 + ($3 - $1) * i / 6)) $(($2 + ($4 - $2) * i / 6))
    sleep 0.03
  done
  xdotool mouseup 1
  sleep 0.2
}

hinted_move() {
  local line
  line=$(e2e_ask_adviser "$LOG")
  [[ $line =~ move\ \(([0-9]),([0-9])\)\ -\>\ \(([0-9]),([0-9])\) ]] || fail "no hint ($line)"
  read -r FX FY <<<"$(hole "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")"
  read -r TX TY <<<"$(hole "${BASH_REMATCH[3]}" "${BASH_REMATCH[4]}")"
  drag "$FX" "$FY" "$TX" "$TY"
}

# The parts of the screen that show the game: score panel, token row, board.
areas() {
  convert "$1" -crop 500x50+20+75 +repage "$2-score.png"
  convert "$1" -crop 180x60+20+205 +repage "$2-tokens.png"
  convert "$1" -crop 480x490+30+270 +repage "$2-board.png"
}

for mode in 1 2 3; do
  scene=${SCENES[$((mode - 1))]}
  start "$scene"
  if ((mode == 3)); then
    read -r TX TY <<<"$(hole 3 4)"
    drag 78 237 "$TX" "$TY"  # the first token onto the soldier at (3, 4)
  fi
  for _ in 1 2 3 4 5; do hinted_move; done
  sleep 0.3
  import -window root "$WORK/before.png"
  kill -KILL "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""

  start "$scene"
  import -window root "$WORK/fresh.png"
  if ((mode == 3)); then xdotool mousemove --window "$WIN" 425 239; else xdotool mousemove --window "$WIN" 115 239; fi
  xdotool click 1
  sleep 0.5
  import -window root "$WORK/after.png"
  cp "$WORK/before.png" "$OUT/kill_keep_${mode}_before.png"
  cp "$WORK/after.png" "$OUT/kill_keep_${mode}_after.png"
  areas "$WORK/before.png" "$WORK/b"
  areas "$WORK/after.png" "$WORK/a"
  areas "$WORK/fresh.png" "$WORK/f"
  for part in score tokens board; do
    diff=$(compare -metric AE "$WORK/b-$part.png" "$WORK/a-$part.png" null: 2>&1 || true)
    [[ $diff == 0 ]] || fail "mode $mode: the restored $part differs from the one before the kill in $diff pixels"
  done
  fresh=$(compare -metric AE "$WORK/b-board.png" "$WORK/f-board.png" null: 2>&1 || true)
  [[ $fresh != 0 ]] || fail "mode $mode: the new game already looked like the kept one; nothing was tested"
  e2e_stop "$GAME_PID" || fail "the game exited with status $?"
  GAME_PID=""
  echo "kill_keep: mode $mode restored exactly after kill -9"
done
