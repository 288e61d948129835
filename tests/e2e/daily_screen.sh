#!/usr/bin/env bash
# 每日一局 against the real stand-in over TLS: three players' records of
# today and one of yesterday are put into a fresh zorvat-cloud; the screen
# lists today's three in order (fewest pieces left, then the higher score)
# and offers 开始今日挑战. The challenge opens the day's board in the chess
# scene; one kill and 返回 give it up, its result reaches the day's ranking,
# and the screen then shows the player fourth with 剩31子 and offers 练习.
# Both window shapes. Usage: daily_screen.sh path/to/zorvat
# (screenshots go to $ZORVAT_E2E_OUT)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"
source "$(dirname "$0")/lib/cloud.sh"

BIN=${1:?usage: daily_screen.sh path/to/zorvat}
e2e_cloud_setup daily_screen "$BIN" import convert
e2e_cloud_start

# The day in China Standard Time, as the game reads it.
TODAY=$(date -u -d '+8 hours' +%Y-%m-%d)
YESTERDAY=$(date -u -d "$TODAY -1 day" +%Y-%m-%d)
records=""
add_record() {  # userid nickname day left score
  records+="${records:+,}{userid:\\\"$1\\\",nickname:\\\"$2\\\",day:\\\"$3\\\",left:$4,score:$5,time:\\\"$3 10:00:00\\\"}"
}
add_record p1 "残局高手" "$TODAY" 3 40
add_record p2 "一子定乾坤" "$TODAY" 1 64
add_record p3 "同为三子" "$TODAY" 3 52
add_record p4 "昨日之星" "$YESTERDAY" 1 90
e2e_cloud_add zorvat_daily_ranking "$records"
e2e_cloud_settings "$DATA"
log_count() { grep -cF -- "$1" "$DATA/zorvat.log" 2>/dev/null || true; }
shot() { import -window "$WIN" "$OUT/$1.png"; }
click() { e2e_click "$@"; }

e2e_xvfb 960x960x24
for size in 540x960 960x540; do
  # The second window opens on the screen itself (the log-in is remembered).
  start=()
  [[ $size == 960x540 ]] && start=(--scene DailyScene)
  "$BIN" --data-dir "$DATA" --window "$size" --dev-login "${start[@]}" >>"$WORK/stdout.txt" 2>&1 &
  GAME_PID=$!
  e2e_window "$GAME_PID"
  sleep 1.5
  if [[ $size == 540x960 ]]; then
    # The development log-in: tick the agreement, 登录.
    click 135 662
    sleep 0.3
    click 270 560
    sleep 1
  fi
  [[ $size == 540x960 ]] && click 270 630  # 每日一局
  sleep 2
  shot "daily_${size}_1"
  (($(log_count "查询每日排行出错了") == 0)) || fail "the daily screen reported a failure"
  if [[ $size == 540x960 ]]; then
    click 270 223  # 开始今日挑战
    sleep 1.5
    shot "daily_${size}_2_game"
    # One kill by the keys (the cursor starts on the empty centre): the
    # soldier two holes up jumps into it. Then 返回 gives the game up, and
    # its result goes to the day's ranking as the scene goes.
    for k in Up Up Return Down Down Return; do xdotool key --window "$WIN" $k; sleep 0.05; done
    sleep 0.5
    click 65 40  # 返回
    for _ in $(seq 100); do (($(log_count "stored") > 0)) && break; sleep 0.05; done
    (($(log_count "daily result of $TODAY stored") > 0)) || fail "the given-up ranked game was not stored"
    click 270 630
    sleep 2
    click 370 223  # 复制棋谱码
    sleep 0.5
    shot "daily_${size}_3_practice"
    [[ $(grep -c "DailyRankedDay" "$DATA"/*.json 2>/dev/null || true) != 0 || -n $(grep -rl "$TODAY" "$DATA" 2>/dev/null) ]] ||
      fail "the ranked attempt was not marked in the store"
  fi
  kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null || true; GAME_PID=""
done
echo "screenshots in $OUT"
