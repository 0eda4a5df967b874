#!/usr/bin/env bash
# The People page benchmark (see README.md). usage: bench/client/people/run.sh [--chromium PATH] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/../../.."
[[ -d client/node_modules ]] || (cd client && npm ci --no-audit --no-fund --loglevel=error </dev/null)
exec node bench/client/people/driver.mjs "$@"
