#!/usr/bin/env bash
# The real binary under Xvfb with SDL's disk audio driver: music is really
# mixed, the settings panel's music switch silences it, and the switches
# survive a restart.
#   usage: settings_audio.sh /path/to/zorvat
# Screenshots stay in $E2E_OUT (default: a temporary directory, printed).
set -euo pipefail
source "$(dirname "$0")/lib/x11.sh"

BIN=${1:?usage: settings_audio.sh /path/to/zorvat}
e2e_setup settings_audio import convert compare python3
OUT=${E2E_OUT:-$WORK}
mkdir -p "$OUT"
[[ $OUT == "$WORK" ]] && E2E_KEEP=1  # the screenshots live there
DATA="$WORK/data"
e2e_diagnose() { [[ -f "$WORK/app.log" ]] && tail -20 "$WORK/app.log"; }

# Screen pixels of the 540x960 window (see the settings panel's layout).
SET_BUTTON="500 40"
MUSIC_OFF="410 276"      # the music row's on-button: tapping it turns music off
MUSIC_ON="410 276"       # the off-button stands in the same place
EFFECTS_OFF="410 350"
SCORE_OFF="410 424"
LOGOUT="155 659"  # the left of the two buttons under the user lines
MENU_NORMAL_MODE="270 376"  # the main menu's first button
PANEL_CROP="450x660+45+150"
SCORE_CROP="500x50+20+75"
USER_CROP="410x150+65+542"

e2e_xvfb 720x1280x24

start_app() {  # $1: disk audio file, $2: scene
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1" \
    "$BIN" --data-dir "$DATA" --scene "${2:-NormalModeScene}" --window 540x960 --seed 7 \
    >>"$WORK/app.log" 2>&1 &
  GAME_PID=$!
  e2e_window "$GAME_PID"
  WID=$WIN
  sleep 2  # first frames, music under way
}

stop_app() {
  e2e_stop "$GAME_PID" || true
  GAME_PID=""
}

tap() {  # x y, in window pixels
  xdotool mousemove --window "$WID" "$1" "$2" click 1
  sleep 0.6
}

shot() { import -window "$WID" "$OUT/$1.png"; }

size_of() { stat -c %s "$1"; }

# RMS of the signed 16-bit samples of file $1 from byte $2 to byte $3.
rms() {
  python3 - "$@" <<'EOF'
import math, struct, sys
path, start, end = sys.argv[1], int(sys.argv[2]) & ~1, int(sys.argv[3]) & ~1
with open(path, "rb") as f:
    f.seek(start)
    data = f.read(max(0, end - start))
n = len(data) // 2
if n == 0:
    print("nan"); sys.exit()
s = struct.unpack("<%dh" % n, data[: 2 * n])
print("%.1f" % math.sqrt(sum(v * v for v in s) / n))
EOF
}

# Waits `secs`, then prints the RMS of what the mixer wrote meanwhile.
listen() {  # file secs
  local a b
  a=$(size_of "$1"); sleep "$2"; b=$(size_of "$1")
  (( b - a > 44100 )) || fail "the mixer wrote only $((b - a)) bytes in $2 s"
  rms "$1" "$a" "$b"
}

# The same for silence: the mixer closes its device once nothing has sounded
# for a while, and a closed device writes nothing, which is silence too.
listen_quiet() {  # file secs
  local a b
  a=$(size_of "$1"); sleep "$2"; b=$(size_of "$1")
  if (( b - a < 4 )); then echo 0.0; else rms "$1" "$a" "$b"; fi
}

# Pixels that differ between two shots within a crop (default: the panel).
panel_diff() {
  convert "$OUT/$1.png" -crop "${3:-$PANEL_CROP}" +repage "$WORK/a.png"
  convert "$OUT/$2.png" -crop "${3:-$PANEL_CROP}" +repage "$WORK/b.png"
  local m
  m=$(compare -metric AE -fuzz 2% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true)
  # "1234" or "1.234e+03 (0.01)", depending on the ImageMagick version
  python3 -c "import sys; print(int(float(sys.argv[1].split()[0])))" "$m"
}

stored() { "$BIN" --data-dir "$DATA" --print-pref "$1"; }  # absent reads 0

quiet() { python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 1.0 else 1)" "$1"; }
loud() { python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 50.0 else 1)" "$1"; }

# ---- first run: music plays, the switch silences it
A1="$WORK/run1.raw"
start_app "$A1"
r=$(listen "$A1" 1.5); echo "run 1, music at start: rms $r"
loud "$r" || fail "no music at start (rms $r)"
# The first frame does not wait for the music, which is made after it.
order=$(grep -o "first frame\|music ready" "$DATA/zorvat.log" | head -2 | tr '\n' ,)
echo "run 1, in the log: $order"
[[ $order == "first frame,music ready," ]] || fail "the first frame and the music came as $order"

shot closed
tap $SET_BUTTON
shot panel_open
d=$(panel_diff closed panel_open); echo "panel opened: $d pixels changed"
(( d > 50000 )) || fail "the set button did not open the panel"

tap $MUSIC_OFF
sleep 0.6  # the click of the switch fades
r=$(listen_quiet "$A1" 1.5); echo "run 1, after music off: rms $r"
quiet "$r" || fail "music still heard after switching it off (rms $r)"

tap $EFFECTS_OFF
tap $SCORE_OFF
shot panel_switched
stop_app

for kv in BGMusicSwitch=-1 SoundEffectSwitch=-1 ScorePanelSwitch=-1; do
  v=$(stored "${kv%%=*}"); echo "stored ${kv%%=*} = $v"
  [[ "$v" == "${kv#*=}" ]] || fail "${kv%%=*} stored as $v"
done
v=$(stored TucaoPanelSwitch); echo "stored TucaoPanelSwitch = $v"
[[ "$v" == 0 ]] || fail "TucaoPanelSwitch stored as $v"

# ---- second run: the switches come back as they were left
A2="$WORK/run2.raw"
start_app "$A2"
r=0.0  # no file: the device never opened, so nothing was mixed
[[ -e $A2 ]] && r=$(rms "$A2" 0 "$(size_of "$A2")")
echo "run 2, from wake: rms $r"
quiet "$r" || fail "music started although it was switched off (rms $r)"
shot closed_restarted
d=$(panel_diff closed closed_restarted "$SCORE_CROP"); echo "score panel after restart: $d pixels differ"
(( d > 5000 )) || fail "the score panel is still shown after a restart"
tap $SET_BUTTON
shot panel_restarted
d=$(panel_diff panel_switched panel_restarted); echo "panel after restart: $d pixels differ"
(( d < 2000 )) || fail "the panel after a restart differs from how it was left"

tap $MUSIC_ON
r=$(listen "$A2" 1.5); echo "run 2, music back on: rms $r"
loud "$r" || fail "music did not come back (rms $r)"
stop_app
v=$(stored BGMusicSwitch); echo "stored BGMusicSwitch = $v"
[[ "$v" == 0 ]] || fail "BGMusicSwitch stored as $v after turning it on"

# ---- third run: a logged-in player sees the user lines and logs out
printf '{"objectId": "65f1c0ffee0123456789abcd", "nickname": "棋圣小明", "loggedIn": true}\n' \
  >"$DATA/account.json"
start_app "$WORK/run3.raw" MainPageScene
tap $MENU_NORMAL_MODE
sleep 0.5
tap $SET_BUTTON
shot panel_user
d=$(panel_diff panel_restarted panel_user "$USER_CROP"); echo "user lines: $d pixels differ"
(( d > 2000 )) || fail "no user lines for a logged-in player"
tap $LOGOUT
shot panel_logged_out
d=$(panel_diff panel_restarted panel_logged_out "$USER_CROP"); echo "after log-out: $d pixels differ"
(( d < 200 )) || fail "the user lines stay after log-out"
stop_app
python3 - "$DATA/account.json" <<'EOF'
import json, sys
j = json.load(open(sys.argv[1]))
sys.exit(0 if j.get("loggedIn") is False else "account service still logged in: %r" % j)
EOF

echo "screenshots in $OUT"
echo "PASS settings_audio"
