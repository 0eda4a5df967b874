#!/usr/bin/env bash
# The pending-items count recomputed after one hub event with 1,000 conversations and 500 invitations
# cached (goal < 1 ms), next to the sum of four cached lengths measured in the same run. Runs in the
# unit tests' environment (happy-dom).
exec "$(dirname "$0")/vitest-bench.sh" badge
