#!/usr/bin/env bash
# Starts the stand-in cloud service when the game's settings point at this
# machine and nothing answers there yet; stops the one it started.
#   tools/cloud.sh ensure BUILD_DIR
#   tools/cloud.sh stop
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

game_data_dir() {
  if [[ -n "${ZORVAT_DATA_DIR:-}" ]]; then echo "$ZORVAT_DATA_DIR"
  elif [[ -n "${XDG_DATA_HOME:-}" ]]; then echo "$XDG_DATA_HOME/zorvat"
  else echo "$HOME/.local/share/zorvat"; fi
}

cloud_dir() {
  if [[ -n "${ZORVAT_CLOUD_DATA_DIR:-}" ]]; then echo "$ZORVAT_CLOUD_DATA_DIR"
  else echo "$(game_data_dir)/cloud"; fi
}

settings_file() {
  local own
  own="$(game_data_dir)/settings.json"
  if [[ -f "$own" ]]; then
    echo "$own"
  else
    echo "$REPO/config/settings.json"
  fi
}

api_host() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("cloudApiHost", ""))' "$1"
}

answers() {  # port
  timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null
}

ensure() {
  local build="${1:?usage: tools/cloud.sh ensure BUILD_DIR}"
  local settings host port
  settings="$(settings_file)"
  host="$(api_host "$settings")"
  # Only a service on this machine is ours to start.
  if [[ ! "$host" =~ ^https://(127\.0\.0\.1|localhost)(:([0-9]+))?/?$ ]]; then
    echo "cloud: cloudApiHost ${host:-(none)} is not local; not starting the stand-in"
    return 0
  fi
  port="${BASH_REMATCH[3]:-443}"
  if answers "$port"; then
    echo "cloud: something already answers on 127.0.0.1:$port"
    return 0
  fi
  local bin="$build/server/zorvat-cloud"
  [[ -x "$bin" ]] || { echo "cloud: $bin is not built" >&2; return 1; }
  local dir
  dir="$(cloud_dir)"
  mkdir -p "$dir"
  chmod 700 "$dir"
  nohup setsid "$bin" --listen "127.0.0.1:$port" --data-dir "$dir" >>"$dir/server.log" 2>&1 </dev/null &
  echo $! >"$dir/server.pid"
  for _ in $(seq 50); do
    if answers "$port"; then
      echo "cloud: zorvat-cloud started on https://127.0.0.1:$port (log $dir/server.log)"
      return 0
    fi
    kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "cloud: zorvat-cloud did not come up; last lines of $dir/server.log:" >&2
  tail -n 5 "$dir/server.log" >&2 || true
  return 1
}

stop() {
  local dir pidfile pid
  dir="$(cloud_dir)"
  pidfile="$dir/server.pid"
  [[ -f "$pidfile" ]] || { echo "cloud: no server started by this script"; return 0; }
  pid="$(cat "$pidfile")"
  # The pid may have been reused since; only stop it if it is still ours.
  if [[ "$pid" =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q zorvat-cloud; then
    kill -TERM "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    echo "cloud: stopped zorvat-cloud ($pid)"
  fi
  rm -f "$pidfile"
}

case "${1:-}" in
  ensure) shift; ensure "$@" ;;
  stop) stop ;;
  *) echo "usage: tools/cloud.sh ensure BUILD_DIR | stop" >&2; exit 2 ;;
esac
