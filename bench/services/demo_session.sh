# Sourced by the services benchmarks: starts `$binary` (extra flags in "$@") with the demo
# accounts on a free port under $scratch, and signs in the first demo user. Sets services_pid,
# base and token; the caller's cleanup ends services_pid.
start_demo_services() {
  "$binary" --port 0 --data-dir "$scratch/data" --seed demo "$@" >"$scratch/services.out" 2>/dev/null &
  services_pid=$!
  for _ in $(seq 100); do grep -q 'listening on' "$scratch/services.out" 2>/dev/null && break; sleep 0.05; done
  base=$(grep -o 'http://127.0.0.1:[0-9]*' "$scratch/services.out" | head -n 1)
  [[ -n "$base" ]] || { echo "talvo-services did not start"; exit 1; }

  local number=+12015550100 code
  curl -sf "$base/auth/mobile-verification-code/$number" >/dev/null
  code=$(grep -o '"code":"[0-9]*"' "$scratch/data/sms-outbox.jsonl" | tail -n 1 | grep -o '[0-9]\{6\}')
  token=$(curl -sf -H 'Content-Type: application/json' \
    -d "{\"grant_type\":\"passwordless-sms\",\"mobile_number\":\"$number\",\"verification_code\":\"$code\"}" \
    "$base/auth/oauth/token" | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
  [[ -n "$token" ]] || { echo "sign-in failed"; exit 1; }
}
