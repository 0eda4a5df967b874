#!/usr/bin/env bash
# Runs the host benchmarks and prints their figures. usage: bench/host/run.sh [BUILD_DIR]
# (default out/, falling back to out-host/). Starts its own Xvfb when DISPLAY is not set.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-}
if [[ -z "$out" ]]; then out=out; [[ -x out/host/talvo ]] || out=out-host; fi
bench="$out/bench-host"
cmake --build "$out" --target talvo talvo_bench_assets talvo_bench_download talvo_bench_bare_window -- -j2 >/dev/null

echo "== 1. asset handler vs raw Brotli decode"
"$bench/talvo_bench_assets"

echo "== 2. start-up to load-finished vs a bare WebKitGTK window"
xvfb_pid=
if [[ -z "${DISPLAY:-}" ]]; then
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null &
  xvfb_pid=$!
  read -r -u "$fd" display
  export DISPLAY=":$display"
fi
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid"' EXIT
scratch=$(mktemp -d)
time_ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(((t1 - t0) / 1000000)); }
host_times=() bare_times=()
for round in 1 2 3 4 5 6 7; do
  rm -rf "$scratch"/*
  host_times+=("$(time_ms "$out/host/talvo" --exit-after-load --data-dir "$scratch/host")")
  bare_times+=("$(time_ms "$bench/talvo_bench_bare_window" "$scratch/bare")")
done
rm -rf "$scratch"
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
host_ms=$(median "${host_times[@]}") bare_ms=$(median "${bare_times[@]}")
echo "talvo       median ${host_ms} ms  (${host_times[*]})"
echo "bare window median ${bare_ms} ms  (${bare_times[*]})"
awk -v h="$host_ms" -v b="$bare_ms" 'BEGIN { printf "ratio talvo/bare %.3f (goal <= 1.2)\n", h / b }'

echo "== 3. 1 GiB download on loopback vs curl -o"
"$bench/talvo_bench_download"
