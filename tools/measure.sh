#!/usr/bin/env bash
# Measures the game from outside its process, under Xvfb:
#   - time to the first frame (window mapped, and the "first frame" log line),
#   - CPU used while the window is open and nothing moves, over 10 s,
#   - peak memory (maximum resident set size).
# Usage: tools/measure.sh [path/to/zorvat] [scene...]
#   default binary: a Release build in build-release/; default scenes:
#   MainPageScene NormalModeScene. IDLE_SECONDS=10, AUDIO=dummy|none.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-}
shift || true
SCENES=("$@")
((${#SCENES[@]})) || SCENES=(MainPageScene NormalModeScene)
IDLE=${IDLE_SECONDS:-10}
AUDIO=${AUDIO:-none}

if [[ -z $BIN ]]; then
  cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAT_TESTS=OFF \
    -DZORVAT_BENCH=OFF -DZORVAT_DEV_LOGIN=ON >/dev/null
  cmake --build "$ROOT/build-release" --target zorvat >/dev/null
  BIN=$ROOT/build-release/zorvat
fi
BIN=$(readlink -f "$BIN")
# The end-to-end tests' Xvfb and clean-up: $WORK, a private display, and a
# trap that stops the game ($GAME_PID) and Xvfb.
source "$ROOT/tests/e2e/lib/x11.sh"
e2e_setup measure /usr/bin/time
e2e_xvfb 1024x1024x24

now_ms() { echo $(($(date +%s%N) / 1000000)); }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
HZ=$(getconf CLK_TCK)

printf "%-16s %10s %12s %12s %10s %10s\n" scene window_ms frame_ms in_proc_ms idle_cpu max_rss
for scene in "${SCENES[@]}"; do
  DATA=$WORK/data-$scene
  LOG=$WORK/game-$scene.txt
  env_audio=()
  [[ $AUDIO == dummy ]] && env_audio=(SDL_AUDIODRIVER=dummy)
  [[ $AUDIO == none ]] && env_audio=(SDL_AUDIODRIVER=none)
  start=$(now_ms)
  env "${env_audio[@]}" /usr/bin/time -v -o "$WORK/time-$scene.txt" \
    "$BIN" --data-dir "$DATA" --scene "$scene" --dev-login --verbose >"$LOG" 2>&1 &
  RUN_PID=$!
  GAME=""
  for _ in $(seq 200); do
    GAME=$(pgrep -P "$RUN_PID" -x zorvat || true)
    [[ -n $GAME ]] && break
    sleep 0.005
  done
  [[ -n $GAME ]] || { echo "measure: the game did not start" >&2; cat "$LOG" >&2; exit 1; }
  GAME_PID=$GAME
  window=""
  frame=""
  for _ in $(seq 2000); do
    if [[ -z $window ]] && xdotool search --onlyvisible --pid "$GAME" >/dev/null 2>&1; then
      window=$(($(now_ms) - start))
    fi
    if grep -q "first frame" "$LOG"; then
      frame=$(($(now_ms) - start))
      break
    fi
    sleep 0.002
  done
  [[ -n $frame ]] || { echo "measure: no first frame" >&2; cat "$LOG" >&2; exit 1; }
  inproc=$(sed -n 's/.*first frame after \([0-9]*\) ms.*/\1/p' "$LOG" | head -1)

  sleep 2  # let start-up animations settle
  t0=$(ticks "$GAME")
  sleep "$IDLE"
  t1=$(ticks "$GAME")
  cpu=$(awk -v d=$((t1 - t0)) -v hz="$HZ" -v s="$IDLE" 'BEGIN{printf "%.2f%%", 100 * d / hz / s}')

  kill -TERM "$GAME"
  wait "$RUN_PID" || true
  GAME_PID=""
  rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$WORK/time-$scene.txt")
  printf "%-16s %10s %12s %12s %10s %8s MB\n" "$scene" "${window:-?}" "$frame" "${inproc:-?}" "$cpu" \
    "$(awk -v k="$rss" 'BEGIN{printf "%.1f", k / 1024}')"
done
