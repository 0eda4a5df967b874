#!/usr/bin/env bash
# The Notes tab benchmark (see README.md). usage: bench/client/notes/run.sh [--chromium PATH] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/../../.."
[[ -d client/node_modules ]] || (cd client && npm ci --no-audit --no-fund --loglevel=error </dev/null)
exec node bench/client/notes/driver.mjs "$@"
