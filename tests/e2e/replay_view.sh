#!/usr/bin/env bash
# A 棋谱 replayed in a real X window: two kills in the normal mode, 返回 to
# the menu (the game is kept as given up), 棋谱, the record's row, then
# 前进 to its last step; the holes on screen must show the board after it.
# Its share code goes through the desktop's clipboard and opens it again. A
# damaged code given with --replay is refused with one line and the game
# starts on the menu.
# Usage: replay_view.sh path/to/zorvat   (screenshots in <build dir>/e2e/)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=$(readlink -f "${1:?usage: replay_view.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
mkdir -p "$OUT"
e2e_setup replay_view import convert
DATA=$WORK/data
e2e_diagnose() { echo "--- game output"; cat "$WORK/game.txt" 2>/dev/null; }
e2e_xvfb 1024x1024x24

start() {  # extra arguments
  SDL_AUDIODRIVER=dummy "$BIN" --data-dir "$DATA" --verbose --dev-login --seed 7 "$@" >"$WORK/game.txt" 2>&1 &
  GAME_PID=$!
  e2e_window "$GAME_PID" "$WORK/game.txt"
  sleep 0.3
}
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; sleep "${3:-0.4}"; }
# Centre of hole (x, y) in the 540x960 window.
hole() { echo "$((270 + 64 * ($1 - 3))) $((704 - 64 * $2))"; }
drag() {  # from-x from-y to-x to-y (holes)
  local fx fy tx ty
  read -r fx fy <<<"$(hole "$1" "$2")"
  read -r tx ty <<<"$(hole "$3" "$4")"
  e2e_drag "$fx" "$fy" "$tx" "$ty"
  sleep 0.6
}
shot() { import -window "$WIN" "$1" || fail "screenshot failed"; }
# Mean brightness (0-255) of the 24 x 24 pixels at the centre of hole (x, y):
# an ivory piece is light, an empty carved hole dark.
brightness() {
  local x y
  read -r x y <<<"$(hole "$2" "$3")"
  convert "$1" -crop "24x24+$((x - 12))+$((y - 12))" +repage -colorspace Gray -format '%[fx:int(mean*255)]' info:
}
expect_holes() {  # shot state x y [x y ...]: state "piece" or "empty"
  local shot=$1 state=$2 b
  shift 2
  while (($# >= 2)); do
    b=$(brightness "$shot" "$1" "$2")
    if [[ $state == piece ]]; then
      ((b > 150)) || fail "$(basename "$shot"): hole ($1,$2) should hold a piece, brightness $b"
    else
      ((b < 120)) || fail "$(basename "$shot"): hole ($1,$2) should be empty, brightness $b"
    fi
    shift 2
  done
}

# Two kills of the normal mode, then 返回: kept as a 棋谱 given up.
start --scene NormalModeScene
drag 3 1 3 3
drag 1 2 3 2
click 65 40 0.8

# The menu's login first (agreement ticked, 登录), then 棋谱 and the newest row.
click 135 662 0.3
click 270 560 1.0
click 177 712 0.8
shot "$OUT/replay_list.png"
click 200 140 1.0
shot "$OUT/replay_opening.png"
# The opening: the centre empty, its neighbours full.
expect_holes "$OUT/replay_opening.png" empty 3 3
expect_holes "$OUT/replay_opening.png" piece 3 1 3 2 2 2 1 2
click 445 836 0.8
click 445 836 1.2
shot "$OUT/replay_end.png"
# After the second kill: (3,1), (2,2) and (1,2) emptied, (3,2) and (3,3) taken.
expect_holes "$OUT/replay_end.png" empty 3 1 2 2 1 2
expect_holes "$OUT/replay_end.png" piece 3 2 3 3 0 3 4 2

# 复制棋谱码 puts the code on the desktop's clipboard; back on the list,
# 粘贴棋谱码 reads it and opens the same replay at its opening.
click 400 915 0.5
click 65 40 0.8
click 270 819 1.0
shot "$OUT/replay_pasted.png"
expect_holes "$OUT/replay_pasted.png" empty 3 3
expect_holes "$OUT/replay_pasted.png" piece 3 1 3 2
e2e_stop "$GAME_PID" || fail "the game did not stop cleanly"
GAME_PID=""

# Watching wrote nothing: the one record of the game, no best beyond its two kills.
BEST=$("$BIN" --data-dir "$DATA" --print-pref BS1)
[[ $BEST == 2 ]] || fail "BS1 is '$BEST', expected 2"

# A damaged code: one line, and the menu (its login window first).
start --replay B1AAAAAAAAAA
grep -q -- "--replay: the code is refused: 棋谱码" "$WORK/game.txt" || fail "no refusal line for a damaged code"
[[ $(grep -c "the code is refused" "$WORK/game.txt") == 1 ]] || fail "more than one refusal line"
shot "$OUT/replay_refused.png"
e2e_stop "$GAME_PID" || fail "the game did not stop cleanly"
GAME_PID=""
echo "replay_view: the replay's last step shows the board after it; screenshots in $OUT"
