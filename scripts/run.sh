#!/usr/bin/env bash
# `make run`: the local services with the demo accounts, in the foreground.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-out}
data_dir=${TALVO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/talvo-services}
port=${TALVO_PORT:-8600}
mkdir -p "$data_dir"
outbox="$data_dir/sms-outbox.jsonl"
echo "Demo accounts: +12015550100, +12015550101, +12015550102 (sign in with the code the services text)."
exec "$out/services/talvo-services" --port "$port" --data-dir "$data_dir" --sms-outbox "$outbox" --seed demo
