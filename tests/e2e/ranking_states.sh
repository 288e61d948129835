#!/usr/bin/env bash
# The ranking screens when things are not normal, in a real window started
# with --scene and a login remembered in account.json: the player without a
# record (rank "-"), an empty history, the stand-in down (the screen says so,
# 重试 tries again) and back up (one touch on 重试 fills the rows).
# Usage: ranking_states.sh path/to/zorvat   (screenshots go to $ZORVAT_E2E_OUT)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"
source "$(dirname "$0")/lib/cloud.sh"

BIN=${1:?usage: ranking_states.sh path/to/zorvat}
e2e_cloud_setup ranking_states "$BIN" import convert
e2e_cloud_start

# Three other players, one of them with control characters in the nickname;
# no record and no history of the player's own.
ME=0123456789abcdef01234567
records='{userid:\"a\",nickname:\"制表\\t回车\\r响铃\\u0007\",score:90,time:\"2024-05-01 10:00:00\"}'
records+=',{userid:\"b\",nickname:\"玩家乙\",score:80,time:\"2024-05-02 10:00:00\"}'
records+=',{userid:\"c\",nickname:\"玩家丙\",score:70,time:\"2024-05-03 10:00:00\"}'
e2e_cloud_add zorvat_ranking_list "$records"

e2e_cloud_settings "$DATA"
# The login the account remembers from an earlier run.
printf '{"objectId":"%s","nickname":"记得的主公","loggedIn":true}\n' "$ME" >"$DATA/account.json"
chmod 600 "$DATA/account.json"

shot() { import -window "$WIN" "$OUT/$1.png"; }
log_count() { grep -cF -- "$1" "$DATA/zorvat.log" 2>/dev/null || true; }
wait_log() {  # TEXT COUNT
  for _ in $(seq 200); do (($(log_count "$1") >= $2)) && return 0; sleep 0.05; done
  fail "no \"$1\" (x$2) in the log"
}
click() { e2e_click "$@"; }
# The share of a logical rectangle WxH+X+Y in one colour (within 15%), in percent.
share() {
  convert "$OUT/$1.png" -crop "$2" +repage -alpha off -fuzz 15% -fill white -opaque "$3" -fill black +opaque white \
    -format '%[fx:int(mean*100+0.5)]' info:
}
LACQUER_CARD="400x40+70+420"  # the status card's lower band, around 重试
RETRY_BTN="270 418"
HISTORY_BTN="270 878"

e2e_xvfb 540x960x24
"$BIN" --data-dir "$DATA" --window 540x960 --scene RankingListScene >>"$WORK/stdout.txt" 2>&1 &
GAME_PID=$!
e2e_window "$GAME_PID" "$DATA/zorvat.log"

# 1. Normal, the player without a record: the own query names the remembered id.
wait_log '"Total":3' 1
sleep 1
shot 01_no_own_record
(($(log_count "$ME") > 0)) || fail "the remembered login's id was not used"
(($(log_count "查询排行榜出错了") == 0)) || fail "the list reported a failure"

# 2. The history of a player who never submitted.
click $HISTORY_BTN
sleep 1.5
shot 02_empty_history
(($(log_count "查询上榜历史出错了") == 0)) || fail "the history reported a failure"

# 3. The stand-in goes down: the list says so; 重试 tries again.
LISTEN=${URL#https://}
e2e_cloud_stop
xdotool key --window "$WIN" Escape
wait_log "查询排行榜出错了" 1
sleep 0.8
shot 03_down
click $RETRY_BTN
wait_log "查询排行榜出错了" 2
sleep 0.8
shot 04_down_retried

# 4. Back up on the same address: one touch fills the rows.
e2e_cloud_start "$LISTEN"
before=$(log_count '"Total":3')
click $RETRY_BTN
wait_log '"Total":3' $((before + 1))
sleep 1
shot 05_back_up

down=$(share 03_down "$LACQUER_CARD" "rgb(140,28,22)")
up=$(share 05_back_up "$LACQUER_CARD" "rgb(140,28,22)")
echo "status card's lacquer: ${down}% while down, ${up}% when back up"
((down > 50)) || fail "nothing on screen said the ranking is unreachable (${down}%)"
((up < 50)) || fail "the status card stayed after the rows came (${up}%)"

e2e_stop "$GAME_PID"
GAME_PID=""
echo "PASS${ZORVAT_E2E_OUT:+: screenshots in $OUT}"
