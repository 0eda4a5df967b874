#!/usr/bin/env bash
# Interface layer: type check, lint and Vitest. Every type or lint error counts as one failure;
# the summary line counts the Vitest tests plus those errors.
# test-all: before-build
set -uo pipefail
cd "$(dirname "$0")/../../client"

if [[ ! -d node_modules ]]; then
  npm ci --no-audit --no-fund --loglevel=error </dev/null || { echo "0 passed, 1 failed"; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

echo "--- typecheck"
if ! node_modules/.bin/tsc -b --pretty false >"$work/tsc.txt" 2>&1; then
  cat "$work/tsc.txt"
  errors=$(grep -c 'error TS' "$work/tsc.txt" || true)
  ((errors > 0)) || errors=1
  failed=$((failed + errors))
fi

echo "--- eslint"
if ! node_modules/.bin/eslint . --max-warnings 0 >"$work/eslint.txt" 2>&1; then
  cat "$work/eslint.txt"
  problems=$(grep -oE '[0-9]+ problems?' "$work/eslint.txt" | tail -n 1 | grep -oE '[0-9]+' || true)
  failed=$((failed + ${problems:-1}))
fi

echo "--- vitest"
node_modules/.bin/vitest run --reporter=default --reporter=json --outputFile.json="$work/vitest.json" </dev/null
vitest_rc=$?
read -r passed vfailed < <(node -e '
  try {
    const r = require(process.argv[1]);
    console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTestSuites ?? 0));
  } catch { console.log("0 1"); }' "$work/vitest.json")
if ((vitest_rc != 0 && vfailed == 0)); then vfailed=1; fi
failed=$((failed + vfailed))

echo "$passed passed, $failed failed"
((failed == 0))
