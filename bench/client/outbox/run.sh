#!/usr/bin/env bash
# The outbox benchmark (see README.md). usage: bench/client/outbox/run.sh [--chromium PATH] [--rounds N]
# TALVO_SERVICES_BIN names the talvo-services build to replay against (default: out/services/talvo-services).
set -euo pipefail
cd "$(dirname "$0")/../../.."
[[ -d client/node_modules ]] || (cd client && npm ci --no-audit --no-fund --loglevel=error </dev/null)
exec node bench/client/outbox/driver.mjs "$@"
