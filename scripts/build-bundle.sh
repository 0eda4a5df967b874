#!/usr/bin/env bash
# Builds the interface bundle into build/ (embedded by the host).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -f client/package.json ]]; then
  (cd client && npm run --silent build)
fi
