#!/usr/bin/env bash
# Configures once (with ccache when installed), then lets Ninja decide what is stale.
# usage: build-native.sh [OUT [TARGET...]] (no target: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
out=${1:-out}
targets=("${@:2}")
configure_native "$out"
cmake --build "$out" ${targets[@]:+--target "${targets[@]}"} -- -j"$(build_jobs)"
