#!/usr/bin/env bash
# Merging one hub event into a vault list of 10,000 files (goal < 2 ms), next to the least any
# immutable merge must do, measured in the same run; a delta pull of 500 processed files next to the
# same records merged one by one. Runs in the unit tests' environment (happy-dom).
exec "$(dirname "$0")/vitest-bench.sh" vault-merge
