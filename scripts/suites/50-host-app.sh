#!/usr/bin/env bash
# The interface in the real desktop window (under Xvfb when there is no display) against a fresh
# talvo-services: sign-in and the presence it reports (tests/e2e/host-app/). usage: 50-host-app.sh [OUT]
# Screenshots of failures, the services' log and the TAP report are kept in <out>/host-app-e2e/.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-out}
[[ "$out" = /* ]] || out="$repo/$out"
artifacts="$out/host-app-e2e"

fail() { echo "$1"; echo "0 passed, 1 failed"; exit 1; }
for built in "$out/host/talvo" "$out/host/talvo_test_x11" "$out/services/talvo-services"; do
  [[ -x "$built" ]] || fail "not built: $built"
done
for folder in "$repo/tests/e2e/host" "$repo/client"; do
  if [[ ! -d "$folder/node_modules" ]]; then
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error </dev/null) || fail "npm ci failed in $folder"
  fi
done

rm -rf "$artifacts"
mkdir -p "$artifacts"
cd "$repo"
# Node applies the time-out to each file as well as to each test: the vault file (a 2 GiB upload among
# its steps) needs more than four minutes on a loaded machine.
TALVO_HOST_BIN="$out/host/talvo" TALVO_X11_TOOL="$out/host/talvo_test_x11" \
TALVO_SERVICES_BIN="$out/services/talvo-services" TALVO_ARTIFACTS="$artifacts" \
TALVO_SESSION_PEER="$out/host/talvo_test_session_peer" \
  node --test --test-concurrency=1 --test-timeout=600000 \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=tap --test-reporter-destination="$artifacts/report.tap" \
    tests/e2e/host-app/*.test.mjs </dev/null
rc=$?

count() { sed -n "s/^# $1 \([0-9]*\)$/\1/p" "$artifacts/report.tap" 2>/dev/null | tail -n 1; }
passed=$(count pass) failed=$(count fail) cancelled=$(count cancelled)
passed=${passed:-0}
failed=$((${failed:-0} + ${cancelled:-0}))
if ((rc != 0 && failed == 0)); then failed=1; fi
# One line per failed test with its error, for a reader who only sees the end of the output.
awk -f "$repo/scripts/tap-failures.awk" "$artifacts/report.tap" 2>/dev/null
echo "$passed passed, $failed failed"
((failed == 0))
