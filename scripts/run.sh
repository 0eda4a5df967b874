#!/usr/bin/env bash
# `make run`: the local services with the demo accounts, the same interface for a browser on a
# loopback URL, and the desktop window in the foreground (under Xvfb when there is no display).
# Closing the window or Ctrl-C stops everything.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out}
data_dir=${TALVO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/talvo-services}
port=8600           # the port client/settings/local.env points at
preview_port=${TALVO_PREVIEW_PORT:-4173}
mkdir -p -m 700 "$data_dir"   # the services keep it the owner's alone; so does this first creation
outbox="$data_dir/sms-outbox.jsonl"
logs="$out/run"
mkdir -p "$logs"

pids=()
stop_all() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap stop_all EXIT
trap 'exit 130' INT TERM

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
wait_for() {  # url, seconds
  for _ in $(seq 1 "$(( $2 * 10 ))"); do curl -fsS -o /dev/null "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

if port_busy "$port"; then
  echo "Port $port is already in use (an earlier 'make run'?). Stop that process and try again." >&2
  exit 1
fi
# Texted codes go to this terminal (standard error) and to the outbox.
"$out/services/talvo-services" --port "$port" --data-dir "$data_dir" --sms-outbox "$outbox" --seed demo &
pids+=($!)
wait_for "http://127.0.0.1:$port/" 15 || { echo "The local services did not start." >&2; exit 1; }

(cd client && exec node_modules/.bin/vite preview --host 127.0.0.1 --port "$preview_port" --strictPort \
  >"../$logs/preview.log" 2>&1) &
pids+=($!)
wait_for "http://127.0.0.1:$preview_port/" 15 || echo "(the browser URL could not be started; see $logs/preview.log)" >&2

if [[ -z "${DISPLAY:-}" ]]; then
  for n in $(seq 90 99); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  headless_note=" (no display here: the window runs under Xvfb on $DISPLAY)"
fi

cat <<MSG

  TALVO is running.
  Window:            the desktop host${headless_note:-}
  In a browser:      http://127.0.0.1:$preview_port/
  Local services:    http://127.0.0.1:$port/   (data in $data_dir)
  Demo accounts:     +12015550100, +12015550101, +12015550102
  Texted codes:      printed on this terminal and appended to $outbox

MSG
"$out/host/talvo"
