#!/usr/bin/env bash
# The normal mode played to one piece in a real window with the keyboard
# alone, following the adviser: H asks, the game's log names the hinted move,
# the arrows carry the cursor to the piece and Enter takes it, the arrows
# carry it to the landing and Enter lets it go. At the end one piece is left
# and the best score "BS1" is 31. Escape closes the win's panel, and the
# adviser then says that nothing moves.
# Usage: keyboard_hints.sh path/to/zorvat   (screenshot: <build dir>/e2e/keyboard_hints.png)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=$(readlink -f "${1:?usage: keyboard_hints.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
mkdir -p "$OUT"
e2e_setup keyboard_hints import
DATA=$WORK/data
LOG=$WORK/game.txt
e2e_diagnose() { echo "--- game output"; tail -40 "$LOG" 2>/dev/null; }
e2e_xvfb 540x960x24

SDL_AUDIODRIVER=dummy "$BIN" --data-dir "$DATA" --verbose --scene NormalModeScene --seed 7 >"$LOG" 2>&1 &
GAME_PID=$!
e2e_window "$GAME_PID" "$LOG"

key() {
  xdotool key --window "$WIN" "$1"
  sleep 0.03
}

# The cursor starts on the centre. Every hole is reached by its column to
# the middle row, along the middle row, then up or down its own column: no
# step of that path crosses a gap of the cross.
CX=3
CY=3
go() {
  local tx=$1 ty=$2
  while ((CY < 3)); do key Up; CY=$((CY + 1)); done
  while ((CY > 3)); do key Down; CY=$((CY - 1)); done
  while ((CX < tx)); do key Right; CX=$((CX + 1)); done
  while ((CX > tx)); do key Left; CX=$((CX - 1)); done
  while ((CY < ty)); do key Up; CY=$((CY + 1)); done
  while ((CY > ty)); do key Down; CY=$((CY - 1)); done
}

for move in $(seq 31); do
  line=$(e2e_ask_adviser "$LOG")
  [[ $line =~ move\ \(([0-9]),([0-9])\)\ -\>\ \(([0-9]),([0-9])\) ]] || fail "move $move: no hint ($line)"
  go "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  key Return
  go "${BASH_REMATCH[3]}" "${BASH_REMATCH[4]}"
  key Return
  sleep 0.05
done
sleep 0.5
import -window root "$OUT/keyboard_hints.png" || fail "screenshot failed"

# The win's congratulation closes with Escape; then one more question:
# nothing is left to move.
key Escape
[[ $(e2e_ask_adviser "$LOG") == *"no move"* ]] || fail "no answer, or a move hinted after the last kill"

e2e_stop "$GAME_PID" || fail "the game exited with status $?"
GAME_PID=""
BEST=$("$BIN" --data-dir "$DATA" --print-pref BS1)
[[ $BEST == 31 ]] || fail "stored best score BS1 is '$BEST', expected 31 (one piece left)"
echo "keyboard_hints: 31 kills by keyboard, BS1=$BEST, screenshot $OUT/keyboard_hints.png"
