#!/usr/bin/env bash
# Two games on one data directory: the second one opens a window that says
# another game is using the directory and how to start one beside it
# (--data-dir), writes nothing there, and ends with status 1 when its 退出
# button is pressed; the first plays on and stores its best. With a data
# directory of its own, a second game runs beside the first.
# Usage: two_games.sh path/to/zorvat   (screenshot in <build dir>/e2e/two_games_second.png)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=$(readlink -f "${1:?usage: two_games.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
mkdir -p "$OUT"
e2e_setup two_games import compare convert
DATA=$WORK/data
LOG=$WORK/first.txt
LOG2=$WORK/second.txt
e2e_diagnose() { echo "--- first"; tail -20 "$LOG" 2>/dev/null; echo "--- second"; tail -20 "$LOG2" 2>/dev/null; }
e2e_xvfb 540x960x24

SDL_AUDIODRIVER=dummy "$BIN" --verbose --data-dir "$DATA" --scene NormalModeScene --seed 3 >"$LOG" 2>&1 &
FIRST=$!
GAME_PID=$FIRST
e2e_window "$FIRST" "$LOG"
FIRST_WIN=$WIN
# Every file but the first game's own log, as the first game left them.
listing() { (cd "$DATA" && find . -mindepth 1 ! -name zorvat.log -printf '%p %s %T@\n' | sort); }
sleep 1
before=$(listing)

SDL_AUDIODRIVER=dummy "$BIN" --verbose --data-dir "$DATA" --scene NormalModeScene >"$LOG2" 2>&1 &
SECOND=$!
e2e_window "$SECOND"
sleep 0.8
import -window "$WIN" "$WORK/second.png"
cp "$WORK/second.png" "$OUT/two_games_second.png"
grep -q "another game is already using the data directory $DATA" "$LOG2" || fail "the second game did not say why"
grep -q -- "--data-dir" "$LOG2" || fail "the second game did not say how to start another"
# The 退出 button (panel at y 220, button 420 below its top).
xdotool mousemove --window "$WIN" 270 672 click 1
for _ in $(seq 100); do kill -0 "$SECOND" 2>/dev/null || break; sleep 0.05; done
set +e
wait "$SECOND"
status=$?
set -e
((status == 1)) || fail "the second game ended with status $status, not 1"
[[ $(listing) == "$before" ]] || fail "the second game changed the data directory: $(diff <(echo "$before") <(listing))"
kill -0 "$FIRST" || fail "the first game is gone"
grep -q "another game" "$DATA/zorvat.log" && fail "the second game wrote into the first one's log"

# The first plays on: one move stores its best.
WIN=$FIRST_WIN
line=$(e2e_ask_adviser "$LOG")
[[ $line =~ move\ \(([0-9]),([0-9])\)\ -\>\ \(([0-9]),([0-9])\) ]] || fail "no hint ($line)"
fx=$((270 + 64 * (BASH_REMATCH[1] - 3))) fy=$((704 - 64 * BASH_REMATCH[2]))
tx=$((270 + 64 * (BASH_REMATCH[3] - 3))) ty=$((704 - 64 * BASH_REMATCH[4]))
xdotool mousemove --window "$WIN" "$fx" "$fy" mousedown 1
for i in 1 2 3 4 5 6; do xdotool mousemove --window "$WIN" $((fx + (tx - fx) * i / 6)) $((fy + (ty - fy) * i / 6)); sleep 0.03; done
xdotool mouseup 1
sleep 0.3
[[ $("$BIN" --data-dir "$DATA" --print-pref BS1) == 1 ]] || fail "the first game's move was not stored"

# Beside it, with a data directory of its own.
SDL_AUDIODRIVER=dummy "$BIN" --verbose --data-dir "$WORK/other" --scene NormalModeScene >"$LOG2" 2>&1 &
SECOND=$!
e2e_window "$SECOND" "$LOG2"
e2e_stop "$SECOND" || fail "the game beside it exited with status $?"
e2e_stop "$FIRST" || fail "the first game exited with status $?"
GAME_PID=""
echo "two_games: the second game on one data directory said so and wrote nothing; one of its own ran beside"
