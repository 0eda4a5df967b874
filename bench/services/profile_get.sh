#!/usr/bin/env bash
# Authenticated GET of the own profile under wrk (2 threads, 50 connections, 10 s), beside nginx
# serving a static JSON file of the same size in the same run. usage: profile_get.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-}
if [[ -z "$out" ]]; then out=out; [[ -f out/build.ninja ]] || out=out-services; fi
cmake --build "$out" --target talvo-services -- -j2 >/dev/null
for tool in wrk nginx; do command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/apt/bench.txt)"; exit 1; }; done

scratch=$(mktemp -d)
chmod 755 "$scratch"  # nginx workers run as nobody
services_pid= nginx_pid=
cleanup() {
  [[ -n "$services_pid" ]] && kill "$services_pid" 2>/dev/null && wait "$services_pid" 2>/dev/null
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# The services with the demo accounts, on a free port.
binary=$out/services/talvo-services
source bench/services/demo_session.sh
start_demo_services
curl -sf -H "Authorization: Bearer $token" "$base/mgmt/user-profiles/me" >"$scratch/profile.json"
size=$(stat -c %s "$scratch/profile.json")

# nginx with one worker (the services answer on one I/O thread), the same bytes as a file.
mkdir -p "$scratch/www" "$scratch/nginx"
cp "$scratch/profile.json" "$scratch/www/profile.json"
chmod -R a+rX "$scratch/www"
nginx_port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
cat >"$scratch/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $scratch/nginx/nginx.pid;
error_log $scratch/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $scratch/nginx/body;
  proxy_temp_path $scratch/nginx/proxy;
  fastcgi_temp_path $scratch/nginx/fastcgi;
  uwsgi_temp_path $scratch/nginx/uwsgi;
  scgi_temp_path $scratch/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location = /profile.json { root $scratch/www; default_type application/json; }
  }
}
CONF
nginx -e "$scratch/nginx/error.log" -p "$scratch/nginx" -c "$scratch/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$nginx_port/profile.json" >/dev/null 2>&1 && break; sleep 0.05; done
cmp -s "$scratch/profile.json" <(curl -sf "http://127.0.0.1:$nginx_port/profile.json") || { echo "nginx did not start"; exit 1; }

# Alternating rounds, so that a busy moment of the machine hits both sides alike.
rounds=${ROUNDS:-3}
run_wrk() { wrk -t2 -c50 -d10s --latency "$@" 2>&1; }
rate() { awk '/^Requests\/sec:/ { print $2 }' <<<"$1"; }
p99() { awk '$1 == "99%" { print $2 }' <<<"$1"; }
errors() { awk '/Non-2xx|Socket errors/ { print "    " $0 }' <<<"$1"; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
ours_rates=() ref_rates=()
echo "profile body: $size bytes; wrk -t2 -c50 -d10s; $rounds alternating rounds"
for round in $(seq "$rounds"); do
  ours=$(run_wrk -H "Authorization: Bearer $token" "$base/mgmt/user-profiles/me")
  ref=$(run_wrk "http://127.0.0.1:$nginx_port/profile.json")
  ours_rates+=("$(rate "$ours")") ref_rates+=("$(rate "$ref")")
  printf 'round %d  talvo-services %8.0f req/s (p99 %s)   nginx %8.0f req/s (p99 %s)\n' "$round" \
    "$(rate "$ours")" "$(p99 "$ours")" "$(rate "$ref")" "$(p99 "$ref")"
  errors "$ours"
  errors "$ref"
done
a=$(median "${ours_rates[@]}") b=$(median "${ref_rates[@]}")
printf 'median   talvo-services GET /mgmt/user-profiles/me %8.0f req/s\n' "$a"
printf 'median   nginx static file of the same size        %8.0f req/s\n' "$b"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio talvo/nginx %.2f (goal >= 0.5)\n", a / b }'
