#!/usr/bin/env bash
# The game's outside figures beside a reference program's, in one run under
# one Xvfb, the two alternating so that a busy machine weighs on both alike:
#   - exec -> first drawn frame (the window's pixels polled from outside),
#     normal mode and main menu, and the game's own "first frame" log line,
#   - peak resident memory (VmHWM) and the heap and other anonymous memory
#     at the end, normal mode,
#   - CPU while the window is open and nothing moves, music on and off.
# The reference is sgt-pegs (Debian package sgt-puzzles) when installed.
# Each program keeps its data directory from one start to the next, as a
# player's would; one untimed round comes first.
# Usage: tools/measure_outside.sh [path/to/zorvat]
#   RUNS=7 (timed rounds), IDLE_SECONDS=5, AUDIO=dummy|none, REFERENCE=path,
#   KEEP=dir (keeps the first-frame pictures there).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-}
RUNS=${RUNS:-7}
IDLE=${IDLE_SECONDS:-5}
AUDIO=${AUDIO:-dummy}
REF=${REFERENCE:-$(command -v sgt-pegs || echo /usr/games/sgt-pegs)}
[[ -x $REF ]] || REF=""

if [[ -z $BIN ]]; then
  cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAT_TESTS=OFF \
    -DZORVAT_BENCH=OFF -DZORVAT_DEV_LOGIN=ON >/dev/null
  cmake --build "$ROOT/build-release" --target zorvat >/dev/null
  BIN=$ROOT/build-release/zorvat
fi
BIN=$(readlink -f "$BIN")
for tool in Xvfb cc sqlite3; do
  command -v "$tool" >/dev/null || { echo "measure: $tool missing (tools/setup.sh installs it)" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/zorvat-outside.XXXXXX)
XVFB_PID=""
RUN_PID=""
GAME=""
cleanup() {
  [[ -n $GAME ]] && kill "$GAME" 2>/dev/null || true
  [[ -n $RUN_PID ]] && kill "$RUN_PID" 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

cc -O2 -o "$WORK/first_frame" "$ROOT/tools/first_frame.c" -lX11
# -br: a window not painted yet reads as plain black.
Xvfb -displayfd 3 -screen 0 1024x1024x24 -br -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.txt" &
XVFB_PID=$!
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$WORK/display")
sleep 0.3

HZ=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
kb() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }
# Resident kB of the heap and of the other anonymous mappings.
anon() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {name = $6} /^Rss:/ {if (name == "[heap]") h += $2; else if (name == "") a += $2}
       END {printf "%d %d\n", h, a}' "/proc/$1/smaps"
}

mkdir -p "$WORK/data-quiet"
sqlite3 "$WORK/data-quiet/prefs.sqlite3" \
  "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL); INSERT INTO prefs VALUES ('BGMusicSwitch', -1);"

# run NAME ROUND: one start of subject NAME; appends a line to $WORK/NAME.txt:
#   window_ms frame_ms in_process_ms peak_kB heap_kB other_anon_kB idle_ticks
run() {
  local name=$1 round=$2 cmd=() idle=0 env_audio=()
  [[ $AUDIO == dummy ]] && env_audio=(SDL_AUDIODRIVER=dummy)
  [[ $AUDIO == none ]] && env_audio=(SDL_AUDIODRIVER=none)
  case $name in
    normal) cmd=(env "${env_audio[@]}" "$BIN" --data-dir "$WORK/data-normal" --scene NormalModeScene --dev-login --verbose); idle=1 ;;
    menu) cmd=(env "${env_audio[@]}" "$BIN" --data-dir "$WORK/data-menu" --scene MainPageScene --dev-login --verbose) ;;
    quiet) cmd=(env "${env_audio[@]}" "$BIN" --data-dir "$WORK/data-quiet" --scene NormalModeScene --dev-login --verbose); idle=1 ;;
    reference) cmd=(env HOME="$WORK/home-ref" "$REF"); idle=1 ;;
  esac
  mkdir -p "$WORK/home-ref"
  local save=-
  [[ -n ${KEEP:-} ]] && mkdir -p "$KEEP" && save=$KEEP/$name-$round.ppm
  "$WORK/first_frame" 15000 "$save" "${cmd[@]}" >"$WORK/ff.txt" 2>"$WORK/err-$name.txt" &
  RUN_PID=$!
  local line=""
  for _ in $(seq 3000); do
    line=$(cat "$WORK/ff.txt")
    [[ -n $line ]] && break
    sleep 0.01
  done
  [[ -n $line ]] || { echo "measure: $name did not start" >&2; cat "$WORK/err-$name.txt" >&2; exit 1; }
  read -r _ pid _ window _ frame <<<"$line"
  # env execs the program: the pid is the program's own.
  GAME=$pid
  [[ $frame != -1 ]] || { echo "measure: $name drew no frame" >&2; cat "$WORK/err-$name.txt" >&2; exit 1; }
  local inproc
  inproc=$(sed -n 's/.*first frame after \([0-9]*\) ms.*/\1/p' "$WORK/err-$name.txt" | tail -1)
  local t=-1
  sleep 2  # start-up animations settle
  if ((idle)); then
    local t0
    t0=$(ticks "$GAME")
    sleep "$IDLE"
    t=$(($(ticks "$GAME") - t0))
  fi
  local peak heap other
  peak=$(kb "$GAME" VmHWM)
  read -r heap other < <(anon "$GAME")
  kill -TERM "$GAME"
  wait "$RUN_PID" || true
  RUN_PID=""
  GAME=""
  echo "$window $frame ${inproc:--1} $peak $heap $other $t" >>"$WORK/$name.txt"
}

SUBJECTS=(normal menu quiet)
[[ -n $REF ]] && SUBJECTS+=(reference)
for round in $(seq 0 "$RUNS"); do
  # Rotate the order so no subject always follows the same one.
  n=${#SUBJECTS[@]}
  for ((i = 0; i < n; ++i)); do
    s=${SUBJECTS[$(((i + round) % n))]}
    run "$s" "$round"
    ((round == 0)) && sed -i '$d' "$WORK/$s.txt"  # the untimed round
  done
done

# median NAME COLUMN
median() {
  [[ -s $WORK/$1.txt ]] || { echo -1; return; }
  awk -v c="$2" '{print $c}' "$WORK/$1.txt" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0 && a >= 0) printf "%.2f", a / b; else print "-"}'; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f MB", k / 1024}'; }
cpu() { awk -v t="$1" -v hz="$HZ" -v s="$IDLE" 'BEGIN {if (t < 0) print "-"; else printf "%.2f %%", 100 * t / hz / s}'; }

echo "$RUNS rounds, medians; reference: ${REF:-none}; audio: $AUDIO"
ref_frame=$(median reference 2)
printf "%-40s %14s %14s %8s\n" measure zorvat reference ratio
for s in normal menu; do
  f=$(median $s 2)
  printf "%-40s %11s ms %11s ms %8s\n" "exec -> first drawn frame, $s" "$f" "$ref_frame" "$(ratio "$f" "$ref_frame")"
  printf "%-40s %11s ms\n" "  (the game's own log line, $s)" "$(median $s 3)"
  printf "%-40s %11s ms %11s ms\n" "  (window mapped, $s)" "$(median $s 1)" "$(median reference 1)"
done
p=$(median normal 4)
rp=$(median reference 4)
printf "%-40s %14s %14s %8s\n" "peak resident memory, normal mode" "$(mb "$p")" "$( ((rp > 0)) && mb "$rp" || echo -)" "$(ratio "$p" "$rp")"
printf "%-40s %14s\n" "  heap / other anonymous at the end" "$(mb "$(median normal 5)") / $(mb "$(median normal 6)")"
printf "%-40s %14s %14s\n" "idle CPU, music on" "$(cpu "$(median normal 7)")" "$(cpu "$(median reference 7)")"
printf "%-40s %14s\n" "idle CPU, music off" "$(cpu "$(median quiet 7)")"
