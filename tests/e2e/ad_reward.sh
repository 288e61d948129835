#!/usr/bin/env bash
# The rewarded video in a real X window: in the endless mode both tokens are
# dragged onto soldiers, the ad control is pressed, the stand-in's video
# plays and is skipped after five seconds and closed; a token is back in
# the first slot and promotes a soldier, and the log holds the ad's lines in
# order. Also measures the CPU the game uses while the skipped video stands still.
# Usage: ad_reward.sh path/to/zorvat   (screenshots in <build dir>/e2e/)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=$(readlink -f "${1:?usage: ad_reward.sh path/to/zorvat}")
OUT=${ZORVAT_E2E_OUT:-$(dirname "$BIN")/e2e}
mkdir -p "$OUT"
e2e_setup ad_reward import convert compare
LOG=$WORK/data/zorvat.log
e2e_diagnose() { echo "--- game output"; cat "$WORK/game.txt" 2>/dev/null; }
e2e_xvfb 1024x1024x24

SDL_AUDIODRIVER=dummy "$BIN" --data-dir "$WORK/data" --verbose --scene EndlessModeScene --seed 11 >"$WORK/game.txt" 2>&1 &
GAME_PID=$!
e2e_window "$GAME_PID" "$WORK/game.txt"
sleep 0.3

shot() { import -window "$WIN" "$1" || fail "screenshot failed"; }
hole() { echo "$((270 + 64 * ($1 - 3))) $((704 - 64 * $2))"; }
# Pixels that differ between two screenshots inside WxH+X+Y.
changed() {
  convert "$1" -crop "$3" +repage "$WORK/a.png"
  convert "$2" -crop "$3" +repage "$WORK/b.png"
  compare -metric AE -fuzz 8% "$WORK/a.png" "$WORK/b.png" null: 2>&1 | cut -d' ' -f1 || true
}
red_pixels() {
  convert "$1" -crop "$2" +repage -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 > 150 && $4 < 90 && $5 < 90 { n++ } END { print n + 0 }'
}
# Waits up to $2 seconds for a log line holding the text $1.
wait_log() {
  for _ in $(seq $(($2 * 20))); do grep -qF -- "$1" "$LOG" && return 0; sleep 0.05; done
  fail "no log line \"$1\" within $2 s"
}
drag_token_to() {  # hole x y: from slot 0 at world (-3, 4.3)
  local px py
  read -r px py <<<"$(hole "$1" "$2")"
  e2e_drag 78 237 "$px" "$py"
  sleep 0.4
}
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"; }

SLOT0=44x58+56+208  # the tablet at slot 0, clear of slot 1 and the commentary panel
TARGET=70x70+107+477  # hole (1, 3)
AD_BUTTON_X=160 AD_BUTTON_Y=237
CORNER_X=474 CORNER_Y=38  # skip, then close

shot "$WORK/start.png"
drag_token_to 3 1
drag_token_to 3 5
sleep 1.2  # the fire circles burn out
shot "$OUT/ad_control.png"
START_RED=$(red_pixels "$WORK/start.png" "$SLOT0")
GONE_RED=$(red_pixels "$OUT/ad_control.png" "$SLOT0")
((START_RED > 600)) || fail "no token in slot 0 at the start ($START_RED red px)"
((GONE_RED < 50)) || fail "slot 0 still shows a token after both were used ($GONE_RED red px)"

click $AD_BUTTON_X $AD_BUTTON_Y
wait_log "rewardVideoAd show  on main thread: True" 5
sleep 0.5
shot "$OUT/ad_video.png"
COVER=$(changed "$OUT/ad_control.png" "$OUT/ad_video.png" 540x960+0+0)
((COVER > 100000)) || fail "the video does not cover the game ($COVER px changed)"

# Skip shows up from the fifth second; a press before is nothing.
click $CORNER_X $CORNER_Y
sleep 0.2
grep -qF "rewardVideoAd skip" "$LOG" && fail "skipped before the fifth second"
sleep 4.8
click $CORNER_X $CORNER_Y
wait_log "rewardVideoAd skip  on main thread: True" 3
sleep 0.5
shot "$OUT/ad_skipped.png"
# Nothing moves on the skipped video: the loop should sleep.
T0=$(cpu_ticks)
sleep 1
IDLE_TICKS=$(($(cpu_ticks) - T0))
((IDLE_TICKS <= 10)) || fail "the game used $IDLE_TICKS CPU ticks in 1 s with nothing moving"

click $CORNER_X $CORNER_Y
wait_log "rewardVideoAd close  on main thread: True" 3
sleep 0.6
shot "$OUT/ad_rewarded.png"
BACK_RED=$(red_pixels "$OUT/ad_rewarded.png" "$SLOT0")
((BACK_RED > 600)) || fail "no token back in slot 0 ($BACK_RED red px)"
SLOT1_RED=$(red_pixels "$OUT/ad_rewarded.png" 44x58+101+208)
((SLOT1_RED < 50)) || fail "one token was due, slot 1 holds one too ($SLOT1_RED red px)"
grep -qF "广告看完了，已奖励点将令一枚" "$LOG" && fail "the status line went to the log"

BEFORE_RED=$(red_pixels "$OUT/ad_rewarded.png" "$TARGET")
drag_token_to 1 3
sleep 1.2
shot "$OUT/ad_promoted.png"
AFTER_RED=$(red_pixels "$OUT/ad_promoted.png" "$TARGET")
((AFTER_RED > BEFORE_RED + 150)) || fail "the new token did not promote the soldier on (1,3) ($BEFORE_RED -> $AFTER_RED red px)"
USED_RED=$(red_pixels "$OUT/ad_promoted.png" "$SLOT0")
((USED_RED < 50)) || fail "the token stayed in slot 0 ($USED_RED red px)"

e2e_stop "$GAME_PID" || fail "the game did not stop cleanly"
GAME_PID=""

# The ad's lines, in this order.
EXPECT=(
  '`````````````````初始化``````True-----'
  '[ERROR] 请先加载广告'
  'OnRewardVideoAdLoad expireTimestamp:'
  'OnRewardVideoAdLoad on main thread: True'
  'OnRewardVideoCached  on main thread: True'
  'OnRewardVideoCached ad on main thread: True'
  'rewardVideoAd show  on main thread: True'
  'rewardVideoAd skip  on main thread: True'
  'rewardVideoAd verify:False amount:1 name:点将令 on main thread: True'
  'OnRewardArrived verify:False rewardType:0 extraInfo:'
  'rewardVideoAd close  on main thread: True'
)
LAST=0
for want in "${EXPECT[@]}"; do
  N=$(grep -nF -- "$want" "$LOG" | head -1 | cut -d: -f1)
  [[ -n $N ]] || fail "log lacks \"$want\""
  ((N > LAST)) || fail "log line \"$want\" (line $N) out of order"
  LAST=$N
done
echo "ad_reward: video covered $COVER px; idle on the skipped video $IDLE_TICKS CPU ticks/s; slot 0 red px: start $START_RED, used up $GONE_RED, rewarded $BACK_RED; promoted red $BEFORE_RED -> $AFTER_RED; screenshots in $OUT"
