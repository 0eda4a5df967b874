#!/usr/bin/env bash
# Configures once (with ccache when installed), then lets Ninja decide what is stale.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
out=${1:-out}
if [[ ! -f "$out/build.ninja" ]]; then
  mapfile -t launcher < <(launcher_args "$PWD")
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$out" -- -j"$(build_jobs)"
