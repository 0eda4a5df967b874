#!/usr/bin/env bash
# Runs every suite in scripts/suites/ (sorted). Each suite ends its output with one line
# "N passed, N failed"; this sums them and ends with the same kind of line.
set -uo pipefail
cd "$(dirname "$0")/.."
out=${1:-out}
logs="$out/test-logs"
mkdir -p "$logs"
export TALVO_OUT="$PWD/$out"

total_pass=0 total_fail=0 summary=()
for suite in scripts/suites/*.sh; do
  name=$(basename "$suite" .sh)
  echo "=== $name"
  "$suite" "$out" 2>&1 | tee "$logs/$name.log"
  rc=${PIPESTATUS[0]}
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$logs/$name.log" | tail -n 1)
  if [[ -z "$line" ]]; then
    pass=0 fail=1
    echo "$name: no summary line (exit $rc); counted as one failure"
  else
    read -r pass _ fail _ <<<"$line"
    if [[ $rc -ne 0 && $fail -eq 0 ]]; then fail=1; fi
  fi
  summary+=("$name: $pass passed, $fail failed")
  total_pass=$((total_pass + pass)) total_fail=$((total_fail + fail))
done
echo
# Suites may name their failed tests on lines starting "failure: "; repeated here, next to the totals.
cat "$logs"/*.log 2>/dev/null | grep -E '^failure: ' | head -n 20
printf '%s\n' "${summary[@]}"
echo "$total_pass passed, $total_fail failed"
[[ $total_fail -eq 0 ]]
