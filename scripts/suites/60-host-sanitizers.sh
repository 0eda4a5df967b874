#!/usr/bin/env bash
# The host's unit tests and its window tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer: host only, in <OUT>-asan, embedding the placeholder bundle (the window
# tests need no more). WebKit and GTK are not instrumented; their leaks are not ours, so leak checks are
# off. usage: 60-host-sanitizers.sh [OUT]
# test-all: before-build heavy
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-out}
[[ "$out" = /* ]] || out="$repo/$out"
asan="${out%/}-asan"
artifacts="$asan/test-artifacts"

source "$repo/scripts/build-env.sh"
fail() { echo "$1"; echo "0 passed, 1 failed"; exit 1; }
mkdir -p "$artifacts"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
started=$SECONDS
if [[ ! -f "$asan/build.ninja" ]]; then
  # -O0 and line tables only: half the compile time of -O1 -g, and the tests run in seconds either way.
  # Unity batches and lld as in the main build (scripts/build-env.sh).
  mapfile -t launcher < <(launcher_args "$repo")
  link_flags=$flags
  command -v ld.lld >/dev/null && link_flags="$flags -fuse-ld=lld"
  cmake -S "$repo" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVO_WITH_SERVICES=OFF "${launcher[@]}" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
    -DTALVO_BUNDLE_DIR="$repo/host/placeholder-bundle" >"$artifacts/configure.log" 2>&1 ||
    { tail -n 20 "$artifacts/configure.log"; fail "configuring $asan failed"; }
fi
cmake --build "$asan" --target talvo talvo_host_tests talvo_test_x11 -- -j"$(build_jobs)" >"$artifacts/build.log" 2>&1 ||
  { grep -E 'error|FAILED' "$artifacts/build.log" | head -n 20; fail "building $asan failed"; }
echo "sanitizer build: $((SECONDS - started)) s"

export ASAN_OPTIONS=detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
passed=0 failed=0

started=$SECONDS
(cd "$asan/host" && ./talvo_host_tests --gtest_brief=1 --gtest_output="xml:$artifacts/unit.xml") \
  >"$artifacts/unit.log" 2>&1
unit_rc=$?
grep -E '^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error' "$artifacts/unit.log" | head -n 20
unit_tests=$(grep -o 'tests="[0-9]*"' "$artifacts/unit.xml" 2>/dev/null | head -n 1 | tr -dc 0-9)
unit_failed=$(grep -o 'failures="[0-9]*"' "$artifacts/unit.xml" 2>/dev/null | head -n 1 | tr -dc 0-9)
if [[ -z "$unit_tests" ]]; then
  tail -n 30 "$artifacts/unit.log"
  failed=$((failed + 1))  # the run died before it could report (a sanitizer stop)
else
  passed=$((passed + unit_tests - unit_failed)) failed=$((failed + unit_failed))
  ((unit_rc != 0 && unit_failed == 0)) && failed=$((failed + 1))
fi
echo "unit tests under the sanitizers: $((SECONDS - started)) s"

started=$SECONDS
if [[ ! -d "$repo/tests/e2e/host/node_modules" ]]; then
  (cd "$repo/tests/e2e/host" && npm ci --no-audit --no-fund --loglevel=error </dev/null) || fail "npm ci failed"
fi
cd "$repo"
rm -f "$artifacts"/sanitizer.*
# The window's standard error goes to WebKitWebDriver, so its reports go to files.
ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$artifacts/sanitizer" UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$artifacts/sanitizer" \
TALVO_HOST_BIN="$asan/host/talvo" TALVO_X11_TOOL="$asan/host/talvo_test_x11" TALVO_ARTIFACTS="$artifacts/host-window" \
  node --test --test-concurrency=1 --test-timeout=240000 \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=tap --test-reporter-destination="$artifacts/window.tap" \
    tests/e2e/host/window.test.mjs </dev/null >"$artifacts/window.log" 2>&1
window_rc=$?
count() { sed -n "s/^# $1 \([0-9]*\)$/\1/p" "$artifacts/window.tap" 2>/dev/null | tail -n 1; }
window_passed=$(count pass) window_failed=$(count fail) window_cancelled=$(count cancelled)
window_failed=$((${window_failed:-0} + ${window_cancelled:-0}))
((window_rc != 0 && window_failed == 0)) && window_failed=1
awk -f "$repo/scripts/tap-failures.awk" "$artifacts/window.tap" 2>/dev/null
for report in "$artifacts"/sanitizer.*; do
  [[ -f "$report" ]] || continue
  echo "failure: sanitizer report from the window: $report"
  head -n 30 "$report"
  window_failed=$((window_failed + 1))
done
passed=$((passed + ${window_passed:-0})) failed=$((failed + window_failed))
echo "window tests under the sanitizers: $((SECONDS - started)) s"

echo "$passed passed, $failed failed"
((failed == 0))
