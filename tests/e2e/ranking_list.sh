#!/usr/bin/env bash
# The ranking list against the real stand-in over TLS: fifteen records are put
# into a fresh zorvat-cloud, the game opens 排行榜 from the main menu and draws
# page 1 with the medals and the player's own rank (12); 下一页 shows records
# 11 to 15 with dashes below them, the player's row among them.
# Usage: ranking_list.sh path/to/zorvat   (screenshots go to $ZORVAT_E2E_OUT)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"
source "$(dirname "$0")/lib/cloud.sh"

BIN=${1:?usage: ranking_list.sh path/to/zorvat}
e2e_cloud_setup ranking_list "$BIN" import convert

# 1. The stand-in, on a port of its own choosing.
e2e_cloud_start

# 2. Fifteen records: p1..p11 score 290..190, the player 185 (rank 12), p12..p14 180..160.
TEST_USER=889310644
records=""
add_record() {  # userid nickname score day
  records+="${records:+,}{userid:\\\"$1\\\",nickname:\\\"$2\\\",score:$3,time:\\\"2024-05-$4 10:00:00\\\"}"
}
add_record p1 "天下第一的超级无敌点将棋大师兄" 290 01
for i in $(seq 2 11); do add_record "p$i" "玩家$i" $((300 - 10 * i)) "$(printf %02d "$i")"; done
add_record "$TEST_USER" "测试主公" 185 20
for i in 12 13 14; do add_record "p$i" "玩家$i" $((300 - 10 * i)) "$i"; done
e2e_cloud_add zorvat_ranking_list "$records"
# Three submissions of the player's in the history, and one of another player.
hist="{userid:\\\"$TEST_USER\\\",nickname:\\\"测试主公\\\",score:120,time:\\\"2024-12-30 09:00:00\\\"}"
hist+=",{userid:\\\"$TEST_USER\\\",nickname:\\\"测试主公\\\",score:185,time:\\\"2025-01-02 09:00:00\\\"}"
hist+=",{userid:\\\"$TEST_USER\\\",nickname:\\\"测试主公\\\",score:64,time:\\\"2024-06-01 09:00:00\\\"}"
hist+=",{userid:\\\"p1\\\",nickname:\\\"玩家1\\\",score:290,time:\\\"2025-02-01 09:00:00\\\"}"
e2e_cloud_add zorvat_rank_history "$hist"

# 3. The game, pointed at the stand-in, logged in as the test user.
e2e_cloud_settings "$DATA"
e2e_xvfb 540x960x24
"$BIN" --data-dir "$DATA" --window 540x960 --dev-login >>"$WORK/stdout.txt" 2>&1 &
GAME_PID=$!
e2e_window "$GAME_PID"
sleep 1.5

click() { e2e_click "$@"; }
shot() { import -window "$WIN" "$OUT/$1.png"; }
now_ms() { date +%s%3N; }
log_count() { grep -cF -- "$1" "$DATA/zorvat.log" 2>/dev/null || true; }

# The pixels of one colour (within 20%) inside a logical rectangle WxH+X+Y,
# white on black, written to $4; ink prints how many there are.
mask() {
  convert "$OUT/$1.png" -crop "$2" +repage -alpha off -fuzz 20% -fill "rgb(0,255,0)" -opaque "$3" \
    -fuzz 0 -fill black +opaque "rgb(0,255,0)" -fill white -opaque "rgb(0,255,0)" "$4"
}
ink() {
  mask "$1" "$2" "$3" "$WORK/ink.png"
  convert "$WORK/ink.png" -format '%[fx:int(mean*w*h+0.5)]' info:
}
INK="rgb(43,29,20)"    # place numbers in the page rows
RED="rgb(176,38,32)"   # scores in the page rows
GOLD="rgb(233,190,92)" # the own row's rank and score
# Layout (logical pixels): row i (1..10) spans y = 92 + 48 i .. +44.
row_y() { echo $((92 + 48 * $1)); }
score_cell() { echo "70x44+258+$(row_y "$1")"; }
order_cell() { echo "56x44+31+$(row_y "$1")"; }
MINE_ORDER="56x44+31+760"
MINE_SCORE="70x44+258+760"
RANKING_BTN="363 796"
HISTORY_BTN="270 878"
history_score() { echo "84x44+233+$((104 + 48 * $1))"; }
NEXT_BTN="445 674"

# The development log-in: tick the agreement, 登录, and the menu buttons show.
click 135 662
sleep 0.3
click 270 560
for _ in $(seq 100); do (($(log_count "$TEST_USER") > 0)) && break; sleep 0.05; done
sleep 0.5
shot 00_menu
# 4. 排行榜: page 1 and the own row, over TLS from the stand-in.
t0=$(now_ms)
click $RANKING_BTN
# The own record's reply is the last logged line of the first load but one
# exchange (the rank count); its nickname appears nowhere on page 1.
tp=""
for _ in $(seq 300); do
  [[ -z $tp ]] && (($(log_count '"Offset":0,"Limit":10,"Total":15') > 0)) && tp=$(now_ms)
  (($(log_count "测试主公") > 0)) && break
  sleep 0.02
done
t1=$(now_ms)
sleep 0.8
shot 01_page1
(($(log_count "测试主公") > 0)) || fail "no own record was loaded"
echo "first load: page answered ${tp:+$((tp - t0)) ms, }own record $((t1 - t0)) ms after the click"
(($(log_count "查询排行榜出错了") == 0)) || fail "the list reported a failure"

for i in $(seq 1 10); do
  n=$(ink 01_page1 "$(score_cell "$i")" "$RED")
  echo "page 1 row $i: $n score pixels"
  ((n > 60)) || fail "page 1 row $i shows no score ($n px)"
done
mine_order=$(ink 01_page1 "$MINE_ORDER" "$GOLD")
mine_score=$(ink 01_page1 "$MINE_SCORE" "$GOLD")
echo "own row: rank $mine_order px, score $mine_score px"
((mine_order > 60 && mine_score > 60)) || fail "the own row shows no rank or score"

# 5. 下一页: records 11..15, then dashes.
log_before=$(log_count "skip(10)")
click $NEXT_BTN
sleep 1.2
shot 02_page2
for i in $(seq 1 5); do
  n=$(ink 02_page2 "$(score_cell "$i")" "$RED")
  ((n > 60)) || fail "page 2 row $i shows no score ($n px)"
done
for i in $(seq 6 10); do
  n=$(ink 02_page2 "$(score_cell "$i")" "$RED")
  echo "page 2 row $i: $n score pixels (a dash)"
  ((n < 40)) || fail "page 2 row $i should show a dash ($n px)"
done
# Every place number changed (1..10 became 11..20).
for i in $(seq 1 10); do
  a=$WORK/o1.png b=$WORK/o2.png
  convert "$OUT/01_page1.png" -crop "$(order_cell "$i")" +repage "$a"
  convert "$OUT/02_page2.png" -crop "$(order_cell "$i")" +repage "$b"
  d=$(compare -metric AE -fuzz 8% "$a" "$b" null: 2>&1 || true)
  (($(awk '{print int($1)}' <<<"$d") > 30)) || fail "row $i kept its place number on page 2"
done
# The page's reply carries the five records of page 2, the player's among them.
grep -F '玩家11' "$DATA/zorvat.log" | grep -qF '测试主公' || fail "page 2 reply not logged"
# The own rank reads 12: of the place numbers 11..15 on page 2, its digits
# match those of the 12th place best.
mask 02_page2 "$MINE_ORDER" "$GOLD" "$WORK/mine.png"
best="" best_d=999999
for i in $(seq 1 5); do
  mask 02_page2 "$(order_cell "$i")" "$INK" "$WORK/place.png"
  d=$(compare -metric AE "$WORK/mine.png" "$WORK/place.png" null: 2>&1 || true)
  d=$(awk '{print int($1)}' <<<"$d")
  echo "own rank against place $((10 + i)): $d px apart"
  ((d < best_d)) && best_d=$d best=$((10 + i))
done
[[ $best == 12 ]] || fail "the own rank reads as $best, not 12"

# 6. 上榜历史: the player's three submissions, latest first; the other rows keep "-".
click $HISTORY_BTN
sleep 1.2
shot 03_history
(($(log_count "查询上榜历史出错了") == 0)) || fail "the history reported a failure"
for i in $(seq 1 12); do
  n=$(ink 03_history "$(history_score "$i")" "$RED")
  echo "history row $i: $n score pixels"
  if ((i <= 3)); then ((n > 60)) || fail "history row $i shows no score ($n px)"; else ((n < 40)) || fail "history row $i should show a dash ($n px)"; fi
done
# Escape goes back to the list.
xdotool key --window "$WIN" Escape
sleep 1.2
shot 04_back_to_list
n=$(ink 04_back_to_list "$(score_cell 1)" "$RED")
((n > 60)) || fail "Escape did not bring the list back ($n px)"

e2e_stop "$GAME_PID"
GAME_PID=""
echo "PASS${ZORVAT_E2E_OUT:+: screenshots in $OUT}"
