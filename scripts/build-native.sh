#!/usr/bin/env bash
# Configures once, then lets Ninja decide what is stale.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out}
if [[ ! -f "$out/build.ninja" ]]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Beast translation units need about 1 GB each; two jobs fit this machine.
cmake --build "$out" -- -j"${JOBS:-2}"
