#!/usr/bin/env bash
# The conversation benchmarks (see README.md): appendMessage in Node, then the screens in Chromium.
# usage: bench/client/conversations/run.sh [--chromium PATH] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/../../.."
[[ -d client/node_modules ]] || (cd client && npm ci --no-audit --no-fund --loglevel=error </dev/null)
bench/client/vitest-bench.sh conversations
exec node bench/client/conversations/driver.mjs "$@"
