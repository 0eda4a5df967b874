#!/usr/bin/env bash
# The conversation files view benchmark (see README.md).
# usage: bench/client/workspace-files/run.sh [--chromium PATH] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/../../.."
[[ -d client/node_modules ]] || (cd client && npm ci --no-audit --no-fund --loglevel=error </dev/null)
exec node bench/client/workspace-files/driver.mjs "$@"
