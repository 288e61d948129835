#!/usr/bin/env bash
# A data directory on a real file system that fills up during play (a small
# tmpfs of our own, in a private mount namespace): the moves made on the
# full disk leave the stored best as it was, the best label keeps showing
# that stored value while the score goes on, the commentary line says so
# once, and the first move after space is freed stores the best the game
# reached. Skipped (77) where no private mount can be made.
# Usage: full_disk.sh path/to/zorvat   (screenshots in <build dir>/e2e/full_disk_*.png)
set -euo pipefail
if [[ ${ZORVAT_E2E_NS:-} != 1 ]]; then
  if ! unshare -rm true 2>/dev/null; then
    echo "full_disk: skipped: cannot make a private mount namespace here"
    exit 77
  fi
  ZORVAT_E2E_NS=1 exec unshare -rm bash "$0" "$@"
fi
source "$(dirname "$0")/lib/x11.sh"

BIN=$(readlink -f "${1:?usage: full_disk.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
mkdir -p "$OUT"
e2e_setup full_disk import compare convert
DATA=$WORK/data
LOG=$WORK/game.txt
mkdir -p "$DATA"
mount -t tmpfs -o size=2m,mode=0700 zorvat-full "$DATA"
trap 'umount "$DATA" 2>/dev/null || true; e2e_cleanup' EXIT
e2e_diagnose() { echo "--- game output"; tail -30 "$LOG" 2>/dev/null; }
e2e_xvfb 540x960x24

hole() { echo "$((270 + 64 * ($1 - 3))) $((704 - 64 * $2))"; }
drag() {  # screen x0 y0 x1 y1
  xdotool mousemove --window "$WIN" "$1" "$2"
  sleep 0.05
  xdotool mousedown 1
  for i in 1 2 3 4 5 6; do
    xdotool mousemove --window "$WIN" $(($1 + ($3 - $1) * i / 6)) $(($2 + ($4 - $2) * i / 6))
    sleep 0.03
  done
  xdotool mouseup 1
  sleep 0.3
}
hinted_move() {
  local line
  line=$(e2e_ask_adviser "$LOG")
  [[ $line =~ move\ \(([0-9]),([0-9])\)\ -\>\ \(([0-9]),([0-9])\) ]] || fail "no hint ($line)"
  read -r FX FY <<<"$(hole "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")"
  read -r TX TY <<<"$(hole "${BASH_REMATCH[3]}" "${BASH_REMATCH[4]}")"
  drag "$FX" "$FY" "$TX" "$TY"
}
stored_best() { "$BIN" --data-dir "$DATA" --print-pref BS1; }
shot() {  # name: the whole window, and its best label, score label and commentary line
  import -window root "$WORK/$1.png"
  convert "$WORK/$1.png" -crop 230x50+270+75 +repage "$WORK/$1-best.png"
  convert "$WORK/$1.png" -crop 230x50+40+75 +repage "$WORK/$1-score.png"
  convert "$WORK/$1.png" -crop 500x75+20+130 +repage "$WORK/$1-line.png"
}
same() { [[ $(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 || true) == 0 ]]; }
failures() { grep -c "preference write failed" "$LOG" || true; }

SDL_AUDIODRIVER=dummy "$BIN" --verbose --data-dir "$DATA" --scene NormalModeScene --seed 11 >"$LOG" 2>&1 &
GAME_PID=$!
e2e_window "$GAME_PID" "$LOG"
sleep 0.3
for _ in 1 2 3; do hinted_move; done
[[ $(stored_best) == 3 ]] || fail "three kills stored the best $(stored_best), not 3"
shot before

# Fill what is left of the file system.
dd if=/dev/zero of="$DATA/filler" bs=4k 2>/dev/null || true
[[ $(df --output=avail "$DATA" | tail -1 | tr -d ' ') == 0 ]] || fail "the file system is not full"

hinted_move
shot full1
for _ in 1 2; do hinted_move; done
shot full3
cp "$WORK/full1.png" "$OUT/full_disk_said.png"
[[ $(stored_best) == 3 ]] || fail "the stored best moved to $(stored_best) on a full disk"
same before-best full1-best || fail "the best label changed although nothing was stored"
same before-best full3-best || fail "the best label changed after three moves on a full disk"
same before-score full1-score && fail "the score label did not follow the moves"
same before-line full1-line && fail "the commentary line said nothing about the full disk"
same full1-line full3-line && fail "the full disk was said again and again"
(($(failures) == 1)) || fail "expected one error line for the run of failures, got $(failures)"

rm -f "$DATA/filler"
hinted_move
shot freed
cp "$WORK/freed.png" "$OUT/full_disk_freed.png"
[[ $(stored_best) == 7 ]] || fail "the first move with space stored the best $(stored_best), not 7"
same before-best freed-best && fail "the best label did not show the best stored at last"
grep -q "preference store written again" "$LOG" || fail "no line about the store being written again"

# 重新开始 on a full disk is said too; space freed before the game ends, the
# game given up is forgotten at the end and not offered at the next start.
dd if=/dev/zero of="$DATA/filler" bs=4k 2>/dev/null || true
xdotool mousemove --window "$WIN" 145 835 click 1
sleep 0.4
# A game in progress asks first: 确定.
xdotool mousemove --window "$WIN" 175 566 click 1
sleep 0.4
shot restart
cp "$WORK/restart.png" "$OUT/full_disk_restart.png"
same freed-line restart-line && fail "重新开始 on a full disk said nothing"
(($(failures) == 2)) || fail "expected a second error line for the new run of failures, got $(failures)"
rm -f "$DATA/filler"
e2e_stop "$GAME_PID" || fail "the game exited with status $?"
GAME_PID=""
offer() { convert "$WORK/$1.png" -crop 200x50+15+214 +repage "$WORK/$1-offer.png"; }
start_again() {
  SDL_AUDIODRIVER=dummy "$BIN" --verbose --data-dir "$DATA" --scene NormalModeScene --seed 11 >"$LOG" 2>&1 &
  GAME_PID=$!
  e2e_window "$GAME_PID" "$LOG"
  sleep 0.4
}
start_again
shot next
offer before
offer next
same before-offer next-offer || fail "the game given up on the full disk was offered again"
# The same place shows 继续上局 when a game was kept: the check can fail.
hinted_move
e2e_stop "$GAME_PID" || fail "the game exited with status $?"
start_again
shot kept
offer kept
same before-offer kept-offer && fail "a kept game was not offered where 继续上局 stands"
e2e_stop "$GAME_PID" || fail "the game exited with status $?"
GAME_PID=""
echo "full_disk: a full disk kept the stored best at 3 and said so once; freed, the next move stored 7; a restart on it was said and, with room at the end, forgotten"
