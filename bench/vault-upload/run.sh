#!/usr/bin/env bash
# A 500 MiB vault upload through the chunked protocol against one streaming POST of the same file, in
# Chromium against fresh local services. usage: bench/vault-upload/run.sh [BUILD_DIR] [driver options]
# (BUILD_DIR defaults to out/, falling back to out-services/; driver options: --size-mib N, --rounds N,
# --chromium PATH).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=out
[[ -f out/build.ninja ]] || out=out-services
if [[ $# -gt 0 && $1 != --* ]]; then out=$1; shift; fi
cmake --build "$out" --target talvo-services -- -j2 >/dev/null
[[ -d client/node_modules ]] || (cd client && npm ci --no-audit --no-fund >/dev/null)
client/node_modules/.bin/tsc -p bench/vault-upload/page
exec node bench/vault-upload/driver.mjs --services-bin "$out/services/talvo-services" "$@"
