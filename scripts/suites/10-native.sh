#!/usr/bin/env bash
# GoogleTest suites of host/ and services/ through CTest.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/build-env.sh
out=${1:-out}
cores=$(usable_cores)
ctest --test-dir "$out" --output-on-failure --timeout 300 -j"$(( cores > 2 ? cores : 2 ))" 2>&1 | tee "$out/ctest.log"
rc=${PIPESTATUS[0]}
line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out/ctest.log" | tail -n 1)
if [[ -z "$line" ]]; then
  if grep -q 'No tests were found' "$out/ctest.log"; then echo "0 passed, 0 failed"; exit 0; fi
  echo "0 passed, 1 failed"; exit 1
fi
failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
all=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
echo "$((all - failed)) passed, $failed failed"
exit "$rc"
