#!/usr/bin/env bash
# Browser end-to-end tests: Playwright with Debian's Chromium against a fresh talvo-services and a bundle
# built for its port (see tests/e2e/browser/README.md). Screenshots and traces of failures, the services'
# log and the JSON report are kept in <out>/e2e-browser/.
# test-all: after-services
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-out}
[[ "$out" = /* ]] || out="$repo/$out"
dir="$repo/tests/e2e/browser"
artifacts="$out/e2e-browser"

services="${TALVO_SERVICES_BIN:-$out/services/talvo-services}"
if [[ ! -x "$services" ]]; then
  echo "talvo-services not found at $services"
  echo "0 passed, 1 failed"
  exit 1
fi
for needed in "$dir/node_modules/.bin/playwright" "$repo/client/node_modules/.bin/vite"; do
  if [[ ! -x "$needed" ]]; then
    (cd "$(dirname "$(dirname "$(dirname "$needed")")")" && npm ci --no-audit --no-fund --loglevel=error </dev/null) ||
      { echo "0 passed, 1 failed"; exit 1; }
  fi
done

rm -rf "$artifacts"
mkdir -p "$artifacts"
cd "$dir"
TALVO_SERVICES_BIN="$services" TALVO_E2E_ARTIFACTS="$artifacts" CI=true \
  node_modules/.bin/playwright test </dev/null
rc=$?

read -r passed failed < <(node -e '
  try {
    const s = require(process.argv[1]).stats;
    console.log(s.expected, s.unexpected + s.flaky + (s.expected + s.unexpected + s.flaky === 0 ? 1 : 0));
  } catch { console.log("0 1"); }' "$artifacts/report.json")
if ((rc != 0 && failed == 0)); then failed=1; fi
echo "$passed passed, $failed failed"
((failed == 0))
