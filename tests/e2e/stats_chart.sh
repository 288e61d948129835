#!/usr/bin/env bash
# 战绩 from the main menu: with no kept game its chart panel holds only a
# friendly line; over a stored list of normal-mode games it draws red bars
# and gold wins there; Escape goes back to the menu; a wide window draws the
# same chart, fitted.
# Usage: stats_chart.sh path/to/zorvat   (screenshots go to $ZORVAT_E2E_OUT)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=${1:?usage: stats_chart.sh path/to/zorvat}
e2e_setup stats_chart import convert compare python3
DATA=$WORK/data
OUT=${ZORVAT_E2E_OUT:-$WORK/shots}
mkdir -p "$DATA" "$OUT"
[[ -n ${ZORVAT_E2E_OUT:-} || ${KEEP:-0} == 1 ]] && E2E_KEEP=1
e2e_diagnose() { echo "--- log"; cat "$DATA/zorvat.log" 2>/dev/null; }
e2e_xvfb 1280x960x24

log_count() { grep -cF -- "$1" "$DATA/zorvat.log" 2>/dev/null || true; }

start_app() { e2e_start "$BIN" "$DATA" --dev-login --window "$@"; }  # WxH [more options]

stop_app() {
  e2e_stop "$GAME_PID" || true
  GAME_PID=""
}

# A logical 540x960 point or rectangle WxH+X+Y in window pixels, whatever
# size the window has.
scale() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN{s=w/540; if (h/960<s) s=h/960; printf "%f %f %f", s, (w-540*s)/2, (h-960*s)/2}'
}
click() {
  local s ox oy
  read -r s ox oy <<<"$(scale)"
  xdotool mousemove --window "$WIN" "$(awk -v v="$1" -v s="$s" -v o="$ox" 'BEGIN{printf "%d", o+v*s}')" \
    "$(awk -v v="$2" -v s="$s" -v o="$oy" 'BEGIN{printf "%d", o+v*s}')" click 1
}
rect() {
  local s ox oy
  read -r s ox oy <<<"$(scale)"
  awk -v r="$1" -v s="$s" -v ox="$ox" -v oy="$oy" 'BEGIN{split(r, a, /[x+]/);
    printf "%dx%d+%d+%d", a[1]*s, a[2]*s, ox+a[3]*s, oy+a[4]*s}'
}
shot() { import -window "$WIN" "$OUT/$1.png"; }
# Pixels within FUZZ% (default 20) of a colour inside a window rectangle of a shot.
ink() {  # shot rectangle colour [fuzz]
  convert "$OUT/$1.png" -crop "$2" +repage -alpha off -fuzz "${4:-20}%" -fill "rgb(0,255,0)" -opaque "$3" \
    -fuzz 0 -fill black +opaque "rgb(0,255,0)" -fill white -opaque "rgb(0,255,0)" "$WORK/ink.png"
  convert "$WORK/ink.png" -format '%[fx:int(mean*w*h+0.5)]' info:
}
diff_pixels() {  # shot shot window-rectangle
  convert "$OUT/$1.png" -crop "$3" +repage "$WORK/a.png"
  convert "$OUT/$2.png" -crop "$3" +repage "$WORK/b.png"
  local n
  n=$(compare -metric AE -fuzz 8% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true)
  awk 'NR==1{print int($1)}' <<<"$n"
}

# Logical layout: the menu's 战绩 button; the bars' rectangle in the chart panel.
STATS_BTN="363 712"
BARS="394x330+106+526"
MENU_BUTTONS="360x520+90+340"
RED="rgb(176,38,32)"
GOLD="rgb(233,190,92)"

# The development log-in, on every start: tick the agreement, 登录, and
# wait for the menu buttons.
log_in() {
  local before
  before=$(log_count "889310644")
  click 135 662
  sleep 0.3
  click 270 560
  for _ in $(seq 100); do (($(log_count "889310644") > before)) && break; sleep 0.05; done
  (($(log_count "889310644") > before)) || fail "the development log-in did not answer"
  e2e_settle
}

# 1. No kept game yet: log in, open 战绩, the friendly line only.
start_app 540x960
log_in
shot 01_menu
click $STATS_BTN
sleep 0.5
e2e_settle
shot 02_empty
empty_red=$(ink 02_empty "$(rect $BARS)" "$RED")
(( empty_red < 50 )) || fail "bars drawn with no kept game ($empty_red red px)"
xdotool key --window "$WIN" Escape
sleep 0.5
e2e_settle
shot 03_back
back=$(diff_pixels 01_menu 03_back "$(rect $MENU_BUTTONS)")
(( back < 200 )) || fail "Escape did not go back to the menu ($back px differ)"
stop_app

# 2. A stored list, newest first: thirty normal-mode games, wins among them.
python3 - "$DATA/prefs.sqlite3" <<'EOF'
import sqlite3, sys
# One kill per piece gone; a jump the stored notation spells "O8".
results = [1, 3, 1, 1, 2, 5, 1, 4, 6, 3, 1, 2, 8, 9, 1, 7, 12, 4, 3, 5, 1, 2, 6, 10, 15, 4, 3, 1, 2, 11]
lines = ["zorvat-records 1"]
for i, r in enumerate(results):
    end = "won" if r == 1 else "stuck"
    lines.append(f"mode=1;seed={i + 1};date={1798214400 - i};end={end};result={r};moves={'O8' * (32 - r)}")
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO texts (key, value) VALUES ('GameRecords', ?)", ("\n".join(lines),))
db.commit()
EOF
start_app 540x960
log_in
shot 04_menu_again
same=$(diff_pixels 01_menu 04_menu_again "$(rect $MENU_BUTTONS)")
(( same < 200 )) || fail "the second start did not reach the menu ($same px differ)"
click $STATS_BTN
sleep 0.5
e2e_settle
shot 05_chart
(($(log_count "game records ignored") == 0)) || fail "the stored list was not read"
changed=$(diff_pixels 02_empty 05_chart "$(rect $BARS)")
red=$(ink 05_chart "$(rect $BARS)" "$RED")
# Close to gold only: the faint grid lines on the paper are near it too.
gold=$(ink 05_chart "$(rect $BARS)" "$GOLD" 12)
empty_gold=$(ink 02_empty "$(rect $BARS)" "$GOLD" 12)
echo "540x960: $changed px differ from the empty chart panel; $red red, $gold gold px in the bars"
(( changed > 8000 )) || fail "no chart over the stored games ($changed px changed)"
(( red > 5000 )) || fail "too few red bars ($red px)"
(( gold > 200 && empty_gold < 20 )) || fail "no gold wins ($gold px; $empty_gold with no game)"
stop_app

# 3. A wide window: the same chart, scaled into the middle.
start_app 1280x720 --scene StatsScene
shot 06_wide
wide_red=$(ink 06_wide "$(rect $BARS)" "$RED")
echo "1280x720: $wide_red red px in the bars"
(( wide_red * 10 > red * 4 )) || fail "the wide window's chart lost its bars ($wide_red px)"
stop_app

echo "PASS${ZORVAT_E2E_OUT:+: screenshots in $OUT}"
