#!/usr/bin/env bash
# Wins the normal mode with real pointer drags in a real window, then checks
# the award was stored and that the achievement screen shows entry 1 earned.
# Usage: achievement_win.sh path/to/zorvat
# Screenshots go to $ZORVAT_E2E_OUT when set, else a temporary directory.
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=${1:?usage: achievement_win.sh path/to/zorvat}
# A win of the 33-hole board, "fromX,fromY:toX,toY" per jump. A test in
# achievements_tests replays it over the game's rules.
MOVES="1,3:3,3 2,1:2,3 0,2:2,2 0,4:0,2 2,3:2,1 2,0:2,2 2,4:0,4 2,6:2,4 3,2:1,2 0,2:2,2 3,0:3,2 3,2:1,2 3,4:3,2 3,6:3,4 3,4:1,4 0,4:2,4 4,2:2,2 1,2:3,2 4,0:4,2 4,3:4,1 5,4:3,4 4,6:4,4 6,2:4,2 3,2:5,2 6,4:6,2 6,2:4,2 4,1:4,3 4,3:4,5 2,4:4,4 4,5:4,3 4,3:6,3"

e2e_setup achievement_win import compare
OUT=${ZORVAT_E2E_OUT:-$WORK}
mkdir -p "$OUT"
[[ $OUT == "$WORK" ]] && E2E_KEEP=1  # the screenshots live there
e2e_xvfb 600x1000x24
export SDL_AUDIODRIVER=dummy

start_app() {  # data dir, scene
  "$BIN" --data-dir "$1" --scene "$2" --seed 1 >"$WORK/app-$2.log" 2>&1 &
  GAME_PID=$!
  e2e_window "$GAME_PID"
  WID=$WIN
  sleep 1  # first frames drawn
}
stop_app() {
  e2e_stop "$GAME_PID" || true
  GAME_PID=""
}
shot() { import -window "$WID" "$OUT/$1.png"; }

# Hole (x, y) in window pixels of the 540 x 960 window.
hole_px() { echo "$((270 + 64 * ($1 - 3))) $((704 - 64 * $2))"; }

drag() {  # from x y, to x y
  read -r fx fy < <(hole_px "$1" "$2")
  read -r tx ty < <(hole_px "$3" "$4")
  xdotool mousemove --window "$WID" "$fx" "$fy"
  sleep 0.05
  xdotool mousedown 1
  sleep 0.05
  for step in 1 2 3 4; do
    xdotool mousemove --window "$WID" $((fx + (tx - fx) * step / 4)) $((fy + (ty - fy) * step / 4))
    sleep 0.03
  done
  sleep 0.05
  xdotool mouseup 1
  sleep 0.12
}

# Entry n's badge on the achievement screen (3 x 4 grid from y 96).
crop_entry() {  # image, n, out
  local i=$(($2 - 1))
  local x=$((180 * (i % 3) + 28)) y=$((96 + 160 * (i / 3)))
  convert "$1" -crop "124x124+$x+$y" +repage "$3"
}
pixels_differ() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true; }

DATA="$WORK/data"

# The screen before anything is earned, for comparison.
start_app "$DATA" AchievementScene
shot achievements-before
stop_app

start_app "$DATA" NormalModeScene
shot normal-start
n=0
for mv in $MOVES; do
  from=${mv%%:*}; to=${mv##*:}
  drag "${from%%,*}" "${from##*,}" "${to%%,*}" "${to##*,}"
  n=$((n + 1))
done
sleep 0.5
shot normal-win
stop_app

stored=$("$BIN" --data-dir "$DATA" --print-pref Achievement1Button | tr -d '[:space:]')
[ "$stored" = "1" ] || fail "after $n jumps Achievement1Button is '$stored', not 1 (see $OUT/normal-win.png)"
for k in 2 3 4 5 6 7 8 9 10 11 12; do
  v=$("$BIN" --data-dir "$DATA" --print-pref "Achievement${k}Button" | tr -d '[:space:]')
  [ "$v" = "0" ] || fail "Achievement${k}Button is '$v' after a normal-mode win"
done

start_app "$DATA" AchievementScene
shot achievements-after
stop_app

for k in 1 2 7 12; do
  crop_entry "$OUT/achievements-before.png" "$k" "$WORK/before-$k.png"
  crop_entry "$OUT/achievements-after.png" "$k" "$WORK/after-$k.png"
done
changed=$(pixels_differ "$WORK/before-1.png" "$WORK/after-1.png")
[ "${changed%%.*}" -gt 1000 ] || fail "entry 1 looks the same after the win ($changed pixels changed)"
for k in 2 7 12; do
  c=$(pixels_differ "$WORK/before-$k.png" "$WORK/after-$k.png")
  [ "${c%%.*}" -lt 50 ] || fail "entry $k changed though not earned ($c pixels)"
done

echo "achievement_win: $n jumps won the normal mode; entry 1 changed $changed pixels; screenshots in $OUT"
