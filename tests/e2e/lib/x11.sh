# Sourced by the end-to-end scripts (not a test itself): a private Xvfb,
# one clean-up trap, and the game's window waited for.
#   e2e_setup NAME TOOL...   checks the tools, makes $WORK, sets the trap
#   e2e_xvfb WxHxD           starts Xvfb on a free display, exports DISPLAY
#   e2e_window PID [LOG]     waits for PID's window (sets $WIN) and, with LOG,
#                            for its "first frame" line
#   e2e_start BIN DATA ARG...  starts the game on data dir DATA (its output
#                            to $WORK/stdout.txt; sets GAME_PID and WIN) and
#                            returns once this run has drawn and settled
#   e2e_settle               waits until two shots of $WIN in a row are the
#                            same (needs import and compare)
#   e2e_stop PID             SIGTERM (a window close for SDL), then waits
#   e2e_ask_adviser LOG      presses H in $WIN, waits for the adviser's next
#                            line in LOG and prints it
#   e2e_click X Y            clicks a logical 540x960 pixel of $WIN, whatever
#                            size the window has
#   e2e_drag X0 Y0 X1 Y1     presses at window pixel (X0, Y0) of $WIN, moves to
#                            (X1, Y1) in eight steps and lets go there
# A script may define e2e_diagnose to print its logs when it fails, and set
# E2E_KEEP=1 to keep $WORK (where it put its screenshots).

E2E_NAME=e2e
XVFB_PID=""
GAME_PID=""
WIN=""

fail() {
  echo "$E2E_NAME: FAIL: $*" >&2
  if declare -F e2e_diagnose >/dev/null; then e2e_diagnose >&2 || true; fi
  exit 1
}

e2e_cleanup() {
  [[ -n $GAME_PID ]] && kill -KILL "$GAME_PID" 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [[ ${E2E_KEEP:-0} == 1 ]] || rm -rf "$WORK"
  return 0
}

e2e_setup() {
  E2E_NAME=$1
  shift
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "$E2E_NAME: $tool is not installed (tools/setup.sh installs it)" >&2; exit 1; }
  done
  WORK=$(mktemp -d "/tmp/zorvat-e2e-$E2E_NAME.XXXXXX")
  trap e2e_cleanup EXIT
}

e2e_xvfb() {
  # Xvfb picks a free display itself and tells it on fd 3, so parallel runs never share one.
  # -noreset: by default the server resets when its last client leaves, and a
  # game restarted at that moment finds no display (seen on a loaded machine).
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.txt" &
  XVFB_PID=$!
  for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.05; done
  [[ -s $WORK/display ]] || fail "Xvfb did not start: $(cat "$WORK/xvfb.txt")"
  export DISPLAY=:$(head -1 "$WORK/display")
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
  xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not answer on $DISPLAY"
}

e2e_window() {
  local pid=$1 log=${2:-}
  WIN=""
  for _ in $(seq 100); do
    WIN=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    [[ -n $WIN ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the game exited at start"
    sleep 0.1
  done
  [[ -n $WIN ]] || fail "no game window"
  if [[ -n $log ]]; then
    for _ in $(seq 100); do grep -q "first frame" "$log" && break; sleep 0.05; done
    grep -q "first frame" "$log" || fail "nothing was drawn"
  fi
}

e2e_start() {
  local bin=$1 data=$2 before
  shift 2
  # The log also holds the earlier runs' first frames.
  before=$(grep -c "first frame" "$data/zorvat.log" 2>/dev/null || true)
  "$bin" --data-dir "$data" "$@" >>"$WORK/stdout.txt" 2>&1 &
  GAME_PID=$!
  e2e_window "$GAME_PID"
  for _ in $(seq 600); do
    (( $(grep -c "first frame" "$data/zorvat.log" 2>/dev/null || true) > ${before:-0} )) && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited at start"
    sleep 0.05
  done
  (( $(grep -c "first frame" "$data/zorvat.log" 2>/dev/null || true) > ${before:-0} )) || fail "nothing was drawn"
  e2e_settle
}

e2e_settle() {
  local n prev=""
  for _ in $(seq 40); do
    import -window "$WIN" "$WORK/settle.png"
    if [[ -n $prev ]]; then
      n=$(compare -metric AE "$WORK/settle.png" "$WORK/settle_prev.png" null: 2>&1 || true)
      (( $(awk 'NR==1{print int($1)}' <<<"$n") == 0 )) && return 0
    fi
    mv "$WORK/settle.png" "$WORK/settle_prev.png"
    prev=1
    sleep 0.2
  done
  fail "the picture never settled"
}

e2e_stop() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "the game ignored SIGTERM"
  wait "$pid"
}

e2e_ask_adviser() {
  local log=$1 before
  before=$(grep -c "adviser: " "$log" || true)
  xdotool key --window "$WIN" h
  for _ in $(seq 600); do
    (($(grep -c "adviser: " "$log" || true) > before)) && break
    sleep 0.05
  done
  grep "adviser: " "$log" | tail -1
}

e2e_click() {
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  local s x y
  s=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN{s=w/540; if (h/960<s) s=h/960; print s}')
  x=$(awk -v s="$s" -v w="$WIDTH" -v px="$1" 'BEGIN{printf "%d", (w-540*s)/2 + px*s}')
  y=$(awk -v s="$s" -v h="$HEIGHT" -v py="$2" 'BEGIN{printf "%d", (h-960*s)/2 + py*s}')
  xdotool mousemove --window "$WIN" "$x" "$y" click 1
}

e2e_drag() {
  # In steps, as a hand moves: the game sees a held piece travel, not jump.
  local i
  xdotool mousemove --window "$WIN" "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.1
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$WIN" $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
    sleep 0.05
  done
  xdotool mouseup 1
}
