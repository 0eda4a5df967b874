#!/usr/bin/env bash
# Runs the services benchmarks and prints their figures. usage: bench/services/run.sh [BUILD_DIR]
# (default out/, falling back to out-services/).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-}
if [[ -z "$out" ]]; then out=out; [[ -f out/build.ninja ]] || out=out-services; fi
cmake --build "$out" --target talvo-services talvo_bench_hub talvo_bench_thumbnails talvo_bench_workspaces -- -j2 >/dev/null

echo "== 1. authenticated profile GET under wrk vs nginx serving the same bytes"
bench/services/profile_get.sh "$out"
echo "== 2. hub fan-out: 100 clients, 1,000 events/s for 10 s"
"$out/bench-services/talvo_bench_hub" 2>/dev/null
echo "== 3. profile GET p99 while 8 large pictures are thumbnailed, vs at rest"
"$out/bench-services/talvo_bench_thumbnails" 2>/dev/null
echo "== 4. chunked vault upload (1 MiB chunks, 4 in flight) vs one streaming POST"
bench/services/chunk_upload.sh "$out"
echo "== 5. group conversation: 200 members, one message a second each for 10 s, vs the bare hub fan-out"
"$out/bench-services/talvo_bench_workspaces" 2>/dev/null
echo "== 6. a 200 MiB message attachment through the workspace storage vs one streaming POST"
STORAGE=workspace SIZE_MIB=200 bench/services/chunk_upload.sh "$out"
