#!/usr/bin/env bash
# The promoted pieces in a real X window: the chess mode at start shows its
# three red-ringed pieces among the soldiers; in the endless mode a token
# dragged onto a soldier promotes it, and the promoted piece, held and
# moved, shows its info panel beside it and its trail behind it.
# Usage: pieces_look.sh path/to/zorvat   (screenshots in <build dir>/e2e/)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=$(readlink -f "${1:?usage: pieces_look.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
mkdir -p "$OUT"
e2e_setup pieces_look import convert compare
e2e_diagnose() { echo "--- game output"; cat "$WORK/game.txt" 2>/dev/null; }
e2e_xvfb 1024x1024x24

start() {  # scene
  SDL_AUDIODRIVER=dummy "$BIN" --data-dir "$WORK/data" --verbose --scene "$1" --seed 7 >"$WORK/game.txt" 2>&1 &
  GAME_PID=$!
  e2e_window "$GAME_PID" "$WORK/game.txt"
  sleep 0.3
}
stop() {
  e2e_stop "$GAME_PID" || fail "the game did not stop cleanly"
  GAME_PID=""
}
shot() { import -window "$WIN" "$1" || fail "screenshot failed"; }
# xwd grabs within milliseconds where import takes a good part of a second
# on a loaded machine: for a picture that fades, like the trail.
quickshot() { xwd -id "$WIN" -silent >"$1.xwd" && convert "xwd:$1.xwd" "$1" || fail "screenshot failed"; }
# Pixels of a window-relative rectangle WxH+X+Y that are strongly red.
red_pixels() {
  convert "$1" -crop "$2" +repage -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 > 150 && $4 < 90 && $5 < 90 { n++ } END { print n + 0 }'
}
# Pixels that differ between two screenshots inside WxH+X+Y.
changed() {
  convert "$1" -crop "$3" +repage "$WORK/a.png"
  convert "$2" -crop "$3" +repage "$WORK/b.png"
  compare -metric AE -fuzz 8% "$WORK/a.png" "$WORK/b.png" null: 2>&1 | cut -d' ' -f1 || true
}
hole() { echo "$((270 + 64 * ($1 - 3))) $((704 - 64 * $2))"; }
# Pixels of WxH+X+Y that are dark in the second shot and were not in the first.
darkened() {
  convert "$1" -crop "$3" +repage -colorspace Gray -threshold 31% "$WORK/light.png"
  convert "$2" -crop "$3" +repage -colorspace Gray -threshold 31% -negate "$WORK/dark.png"
  convert "$WORK/light.png" "$WORK/dark.png" -compose multiply -composite -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The held piece's dark info panel (114 x 60 px) stands in one of the places
# the piece tries: beside it in the eight directions, half a hole plus half
# the panel away, or up to one hole farther. Prints the most darkened inner
# 102 x 48 rectangle among them. The hole the piece left, dark now whatever
# the panel does, is blanked in both shots first.
panel_beside() {  # before after x y hole-x hole-y
  local best=0 sx sy r cx cy d
  local own="rectangle $(($5 - 34)),$(($6 - 34)) $(($5 + 34)),$(($6 + 34))"
  convert "$1" -fill white -draw "$own" "$WORK/before.png"
  convert "$2" -fill white -draw "$own" "$WORK/after.png"
  set -- "$WORK/before.png" "$WORK/after.png" "$3" "$4"
  for sx in -1 0 1; do
    for sy in -1 0 1; do
      ((sx == 0 && sy == 0)) && continue
      for r in 0 1 2; do
        cx=$(($3 + sx * (32 + 57 + 2 + 32 * r)))
        cy=$(($4 - sy * (32 + 30 + 2 + 32 * r)))
        d=$(darkened "$1" "$2" "102x48+$((cx - 51))+$((cy - 24))")
        ((d > best)) && best=$d
      done
    done
  done
  echo "$best"
}
BOARD=486x486+27+269

# Chess mode: three promoted pieces draw red rings and characters.
start NormalModeScene
shot "$WORK/normal.png"
stop
start ChessModeScene
shot "$OUT/chess_start.png"
stop
NORMAL_RED=$(red_pixels "$WORK/normal.png" "$BOARD")
CHESS_RED=$(red_pixels "$OUT/chess_start.png" "$BOARD")
((CHESS_RED > NORMAL_RED + 600)) || fail "chess board not redder than the normal one ($CHESS_RED vs $NORMAL_RED)"

# Endless mode: token 0 (slot at world (-3, 4.3)) onto the soldier on (3, 1).
start EndlessModeScene
read -r PX PY <<<"$(hole 3 1)"
TX=78 TY=237
xdotool mousemove --window "$WIN" $TX $TY
sleep 0.1
xdotool mousedown 1
for i in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --window "$WIN" $((TX + (PX - TX) * i / 8)) $((TY + (PY - TY) * i / 8))
  sleep 0.05
done
xdotool mouseup 1
sleep 1.5  # the fire circle burns out
grep -q "ERROR" "$WORK/game.txt" && ! grep -q "no audio device" "$WORK/game.txt" && fail "error during the drop"
shot "$WORK/promoted.png"
PROMOTED_RED=$(red_pixels "$WORK/promoted.png" 70x70+235+605)
((PROMOTED_RED > 150)) || fail "the soldier on (3,1) was not promoted ($PROMOTED_RED red pixels)"

# Hold the promoted piece and move it up and right; shoot while held. The
# trail fades within a fraction of a second, so a slow screenshot may miss
# it: up to five tries (a loaded machine draws late).
PANEL=0 TRAIL=0
for try in 1 2 3 4 5; do
  xdotool mousemove --window "$WIN" "$PX" "$PY"
  sleep 0.1
  xdotool mousedown 1
  for i in 1 2 3 4 5 6; do
    xdotool mousemove --window "$WIN" $((PX + 5 * i)) $((PY - 12 * i))
    sleep 0.03
  done
  # A burst of quick grabs: the game may still be catching up with the
  # moves at the first, and the trail is gone 0.3 s after the last.
  for b in 1 2 3 4 5; do
    if ((b > 1)); then
      # Over the spot once more, so a late frame still finds the trail fresh.
      for i in 2 3 4 5 6; do
        xdotool mousemove --window "$WIN" $((PX + 5 * i)) $((PY - 12 * i))
        sleep 0.02
      done
    fi
    quickshot "$WORK/held_$b.png"
    sleep 0.04
  done
  cp "$WORK/held_5.png" "$OUT/endless_held.png"
  xdotool mousemove --window "$WIN" "$PX" "$PY"
  sleep 0.1
  xdotool mouseup 1
  sleep 0.6
  # The held piece stands at (300, 568); its panel darkens a good part of
  # one place beside it, where the soldiers' ink was dark already.
  PANEL=$(panel_beside "$WORK/promoted.png" "$OUT/endless_held.png" $((PX + 30)) $((PY - 72)) "$PX" "$PY")
  # A spot the piece passed over but covers neither at its hole nor where held.
  TRAIL=0
  for b in 1 2 3 4 5; do
    t=$(changed "$WORK/promoted.png" "$WORK/held_$b.png" 8x8+281+600)
    ((t > TRAIL)) && TRAIL=$t
  done
  ((PANEL > 800 && TRAIL > 16)) && break
done
((PANEL > 800)) || fail "no info panel beside the held piece ($PANEL of 4896 pixels darkened)"
((TRAIL > 16)) || fail "no trail behind the moving piece ($TRAIL pixels changed)"
stop
echo "pieces_look: chess red $CHESS_RED vs normal $NORMAL_RED; promoted $PROMOTED_RED; panel $PANEL px darkened; trail $TRAIL px (try $try)"
