#!/usr/bin/env bash
# First start shows the login window; an unticked login only stretches the
# agreement; a ticked one goes through the platform's authorisation; a
# restart goes straight to the menu; the mode-1 button opens the normal mode.
# Usage: menu_login.sh path/to/zorvat   (screenshots go to $ZORVAT_E2E_OUT)
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=${1:?usage: menu_login.sh path/to/zorvat}
e2e_setup menu_login import compare
DATA=$WORK/data
OUT=${ZORVAT_E2E_OUT:-$WORK/shots}
mkdir -p "$DATA" "$OUT"
[[ -n ${ZORVAT_E2E_OUT:-} || ${KEEP:-0} == 1 ]] && E2E_KEEP=1
SECRET="e2eClientTokenNeverWritten0123456789ABCD"
export ZORVAT_ACCOUNT_CLIENT_TOKEN=$SECRET
e2e_diagnose() { echo "--- log"; cat "$DATA/zorvat.log" 2>/dev/null; }
e2e_xvfb 540x960x24

# Starts the game; the account answers a frame or two after the first
# frame, which the settling waits for.
start_app() { e2e_start "$BIN" "$DATA" --window 540x960; }

stop_app() {
  e2e_stop "$GAME_PID" || true
  GAME_PID=""
}

click() { e2e_click "$@"; }

shot() { import -window "$WIN" "$OUT/$1.png"; }

# Pixels that differ between two shots inside a logical rectangle WxH+X+Y.
diff_pixels() {
  local n
  convert "$OUT/$1.png" -crop "$3" +repage "$WORK/a.png"
  convert "$OUT/$2.png" -crop "$3" +repage "$WORK/b.png"
  # compare exits non-zero when the pictures differ; the count is on stderr.
  n=$(compare -metric AE -fuzz 8% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true)
  awk 'NR==1{print int($1)}' <<<"$n"
}

log_has() { grep -qF -- "$1" "$DATA/zorvat.log"; }

# Layout of the menu (logical pixels).
LOGIN_BTN="270 560"
TOGGLE_BOX="135 662"
AGREEMENT_ROW="440x120+50+630"
AUTHORIZE="270 825"
MODE1="270 376"
MENU_BUTTONS="360x520+90+340"

# 1. First start: the login window.
start_app
shot 01_login_window

# 2. Unticked login: the agreement stretches for 0.2 s and comes back.
# The stretch lasts 0.2 s; on a loaded machine the shot may come late, so a
# refused click (harmless) is repeated a few times.
stretched=0
for attempt in 1 2 3; do
  click $LOGIN_BTN
  shot 02_refused_stretch
  stretched=$(diff_pixels 01_login_window 02_refused_stretch "$AGREEMENT_ROW")
  (( stretched > 200 )) && break
  echo "attempt $attempt: stretch not caught" >&2
  sleep 0.5
done
sleep 0.6
shot 02b_after_stretch
restored=$(diff_pixels 01_login_window 02b_after_stretch "$AGREEMENT_ROW")
echo "agreement row: $stretched px changed while stretched, $restored after"
(( stretched > 200 )) || fail "no stretch seen ($stretched px)"
(( restored < 50 )) || fail "agreement did not come back ($restored px)"
[[ ! -e $DATA/account.json ]] || fail "a refused login reached the account service"

# 3. Ticked login: the platform asks, the player authorises.
click $TOGGLE_BOX
sleep 0.3
click $LOGIN_BTN
sleep 0.8
shot 03_authorize
click $AUTHORIZE
sleep 0.8
shot 04_logged_in
log_has "当前未登录" || fail "no 当前未登录 line"
log_has "login sucess:" || fail "no login sucess line"
[[ -s $DATA/account.json ]] || fail "account not remembered"
id=$(sed -n 's/.*"objectId": *"\([0-9a-f]\{24\}\)".*/\1/p' "$DATA/account.json")
[[ -n $id ]] || fail "no object id in account.json"
log_has "$id" || fail "user id line missing"
changed=$(diff_pixels 01_login_window 04_logged_in "$MENU_BUTTONS")
(( changed > 2000 )) || fail "menu buttons not shown after login ($changed px)"

# 4. Restart: straight to the menu buttons.
stop_app
start_app
shot 05_restart_menu
same=$(diff_pixels 04_logged_in 05_restart_menu "$MENU_BUTTONS")
echo "menu after restart differs from menu after login by $same px"
(( same < 200 )) || fail "restart did not go to the menu buttons ($same px)"

# 5. Mode 1 opens the normal mode.
click $MODE1
sleep 1.2
shot 06_normal_mode
moved=$(diff_pixels 05_restart_menu 06_normal_mode "540x960+0+0")
(( moved > 20000 )) || fail "mode 1 button changed nothing ($moved px)"
stop_app

# The client token never leaves memory.
! grep -qF "$SECRET" "$DATA/zorvat.log" "$DATA/account.json" "$WORK/stdout.txt" || fail "client token written out"

echo "PASS${ZORVAT_E2E_OUT:+: screenshots in $OUT}"
