#!/usr/bin/env bash
# Builds the interface bundle and the native tree, and runs every suite in scripts/suites/. Each suite
# ends its output with one line "N passed, N failed"; this sums them and ends with the same kind of line.
#
# Suites run side by side where the cores allow. A suite marked "# test-all: before-build" needs nothing
# of the native tree and starts at once, beside the build; one also marked "heavy" (it compiles) does so
# only from 4 cores on, and heavy suites never run two at a time below that. One marked
# "# test-all: after-services" needs only talvo-services, which is built first: it starts as soon as
# that is linked, beside the rest of the build. The others start when the build has ended, at most
# TALVO_SUITE_LANES at a time (default: half the cores, at least 2). Each
# suite's output goes to <out>/test-logs/<suite>.log and is printed whole, in suite order, once it and
# every suite before it have ended; the breakdown (counts and seconds per suite) comes last.
# usage: test-all.sh [OUT]
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
out=${1:-out}
logs="$out/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
export TALVO_OUT="$PWD/$out"

cores=$(usable_cores)
lanes=${TALVO_SUITE_LANES:-$(( cores / 2 > 2 ? cores / 2 : 2 ))}
jobs=$(build_jobs)
began=$SECONDS

suites=() names=()
for suite in scripts/suites/*.sh; do suites+=("$suite") names+=("$(basename "$suite" .sh)"); done
marked() { grep -qE "^# test-all:.*\\b$2\\b" "$1"; }

declare -A started ended
running=0 heavy_running=0 build_running=0
# start INDEX [JOBS]: the suite in the background; its exit code lands in <name>.rc.
start() {
  local i=$1 name=${names[$1]}
  started[$name]=$SECONDS
  ( JOBS=${2:-$jobs} "${suites[$i]}" "$out" </dev/null >"$logs/$name.log" 2>&1; echo $? >"$logs/$name.rc" ) &
  running=$((running + 1))
  if marked "${suites[$i]}" heavy; then heavy_running=$((heavy_running + 1)); fi
}

# The bundle first (the host embeds it), then the native tree; beside it from 4 cores on, a heavy
# suite gets half the compile jobs.
early=() after_services=() late=()
for i in "${!suites[@]}"; do
  if marked "${suites[$i]}" before-build && { ! marked "${suites[$i]}" heavy || ((cores >= 4)); }; then
    early+=("$i")
  elif marked "${suites[$i]}" after-services; then
    after_services+=("$i")
  else
    late+=("$i")
  fi
done
build_jobs_now=$jobs
for i in "${early[@]}"; do marked "${suites[$i]}" heavy && build_jobs_now=$(( (jobs + 1) / 2 )); done
( t0=$SECONDS
  scripts/build-bundle.sh || exit 1
  echo "bundle: $((SECONDS - t0)) s"
  t0=$SECONDS
  JOBS=$build_jobs_now scripts/build-native.sh "$out" talvo-services || exit 1
  echo "talvo-services (-j$build_jobs_now): $((SECONDS - t0)) s"
  touch "$logs/services.built"
  JOBS=$build_jobs_now scripts/build-native.sh "$out" || exit 1
  echo "native build (-j$build_jobs_now): $((SECONDS - t0)) s" ) </dev/null >"$logs/build.log" 2>&1 &
build_pid=$!
build_running=1
for i in "${early[@]}"; do
  if marked "${suites[$i]}" heavy; then start "$i" $(( jobs / 2 > 1 ? jobs / 2 : 1 )); else start "$i"; fi
done

total_pass=0 total_fail=0 summary=() printed=0 build_ok=1 build_seconds=0
print_ready() {  # prints, in order, every suite whose output is complete and not yet printed
  while ((printed < ${#names[@]})); do
    local name=${names[$printed]}
    [[ -n "${ended[$name]:-}" ]] || return 0
    echo "=== $name"
    cat "$logs/$name.log"
    printed=$((printed + 1))
  done
}
finish() {  # finish NAME: reads the suite's summary line into the totals
  local name=$1 rc line pass fail
  rc=$(cat "$logs/$name.rc")
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$logs/$name.log" | tail -n 1)
  if [[ -z "$line" ]]; then
    pass=0 fail=1
    echo "$name: no summary line (exit $rc); counted as one failure" >>"$logs/$name.log"
  else
    read -r pass _ fail _ <<<"$line"
    if [[ $rc -ne 0 && $fail -eq 0 ]]; then fail=1; fi
  fi
  ended[$name]=$SECONDS
  summary+=("$(printf '%-22s %5d passed, %3d failed  %5d s' "$name:" "$pass" "$fail" $((ended[$name] - started[$name])))")
  total_pass=$((total_pass + pass)) total_fail=$((total_fail + fail))
}

next_late=0 services_started=0
while :; do
  if ((!services_started)) && [[ -f "$logs/services.built" ]]; then
    for i in "${after_services[@]}"; do start "$i"; done
    services_started=1
  fi
  if ((build_running)) && ! kill -0 "$build_pid" 2>/dev/null; then
    wait "$build_pid"
    build_rc=$?
    build_running=0 build_seconds=$((SECONDS - began))
    echo "=== build"
    cat "$logs/build.log"
    if ((build_rc != 0)); then
      build_ok=0
      echo "failure: the build failed (log: $logs/build.log)" | tee -a "$logs/build.log"
      total_fail=$((total_fail + 1))
    fi
  fi
  for i in "${!names[@]}"; do
    name=${names[$i]}
    if [[ -n "${started[$name]:-}" && -z "${ended[$name]:-}" && -f "$logs/$name.rc" ]]; then
      finish "$name"
      running=$((running - 1))
      if marked "${suites[$i]}" heavy; then heavy_running=$((heavy_running - 1)); fi
    fi
  done
  if ((!build_running && !services_started)); then
    for i in "${after_services[@]}"; do
      name=${names[$i]}
      if [[ -f "$logs/services.built" ]]; then start "$i"; continue; fi
      started[$name]=$SECONDS
      echo "not run: the build failed" >"$logs/$name.log"
      echo 1 >"$logs/$name.rc"
      finish "$name"
    done
    services_started=1
  fi
  if ((!build_running)); then
    while ((next_late < ${#late[@]} && running < lanes)); do
      i=${late[$next_late]}
      if ((!build_ok)) && ! marked "${suites[$i]}" before-build; then
        name=${names[$i]}
        started[$name]=$SECONDS
        echo "not run: the build failed" >"$logs/$name.log"
        echo 1 >"$logs/$name.rc"
        finish "$name"
        next_late=$((next_late + 1))
        continue
      fi
      if marked "${suites[$i]}" heavy && ((cores < 4 && heavy_running > 0)); then break; fi
      start "$i"
      next_late=$((next_late + 1))
    done
  fi
  print_ready
  ((build_running || running > 0 || next_late < ${#late[@]})) || break
  sleep 1
done

echo
# Suites may name their failed tests on lines starting "failure: "; repeated here, next to the totals.
cat "$logs"/*.log 2>/dev/null | grep -E '^failure: ' | head -n 20
echo "build (bundle and native tree): $build_seconds s, $cores cores, $lanes suites at a time"
# In suite order, whatever order they ended in.
mapfile -t summary < <(printf '%s\n' "${summary[@]}" | sort)
printf '%s\n' "${summary[@]}"
echo "wall time: $((SECONDS - began)) s"
echo "$total_pass passed, $total_fail failed"
[[ $total_fail -eq 0 ]]
