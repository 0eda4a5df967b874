#!/usr/bin/env bash
# The services' cost of a chunked upload: a file sent as the client sends it (1 MiB multipart
# chunks, 4 in flight, then complete), beside one streaming POST of the same bytes to --bench-sink,
# in alternating rounds of the same run. Prints wall time and the services' CPU time per chunk.
# usage: chunk_upload.sh [BUILD_DIR]  (SIZE_MIB=256, ROUNDS=3; STORAGE=vault, or workspace for a
# message attachment through the workspace storage; TALVO_SERVICES=binary measures another build)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-}
if [[ -z "$out" ]]; then out=out; [[ -f out/build.ninja ]] || out=out-services; fi
binary=${TALVO_SERVICES:-}
if [[ -z "$binary" ]]; then
  cmake --build "$out" --target talvo-services -- -j2 >/dev/null
  binary=$out/services/talvo-services
fi
size_mib=${SIZE_MIB:-256}
storage=${STORAGE:-vault}
[[ "$storage" == vault || "$storage" == workspace ]] || { echo "STORAGE must be vault or workspace"; exit 2; }
rounds=${ROUNDS:-3}
mib=1048576
size=$((size_mib * mib))
chunks=$size_mib  # the size is a whole number of MiB: every chunk is 1 MiB

scratch=$(mktemp -d)
services_pid=
cleanup() {
  [[ -n "$services_pid" ]] && kill "$services_pid" 2>/dev/null && wait "$services_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

source bench/services/demo_session.sh
start_demo_services --bench-sink
auth="Authorization: Bearer $token"
json_post() { curl -sf -H "$auth" -H 'Content-Type: application/json' -d "$2" "$base$1"; }
first_field() { grep -o "\"$1\":\"[^\"]*\"" | head -n 1 | cut -d'"' -f4; }
if [[ "$storage" == vault ]]; then
  folder=$(json_post /household/categories '{"name":"Bench"}' | first_field category_id)
else
  group=$(json_post /workspace/workspaces '{"name":"Bench"}' | first_field workspace_id)
fi

# Creates the file's record (a vault file, or a message carrying the attachment); sets id and
# file_path (the storage path of its contents).
create_record() {
  if [[ "$storage" == vault ]]; then
    id=$(json_post /household/files "{\"category_id\":\"$folder\",\"files\":[{\"name\":\"data.bin\",\"size\":$size}]}" |
      first_field file_id)
    file_path=$base/vault-files/files/$id
  else
    id=$(json_post "/workspace/workspaces/$group/messages" \
      "{\"content\":\"\",\"date_sent\":\"$(date -u +%Y-%m-%dT%H:%M:%SZ)\",\"attachments\":[{\"name\":\"data.bin\",\"size\":$size}]}" |
      first_field file_id)
    file_path=$base/workspace-files/workspaces/$group/files/$id
  fi
}

remove_record() {
  if [[ "$storage" == vault ]]; then
    curl -sf -X DELETE -H "$auth" "$base/household/files/$id" >/dev/null
  else
    curl -sf -X DELETE -H "$auth" "$base/workspace/workspaces/$group/files/$id" >/dev/null
  fi
}

head -c "$size" /dev/urandom >"$scratch/file.bin"
mkdir "$scratch/chunks"
split -b "$mib" -d -a 5 "$scratch/file.bin" "$scratch/chunks/c"

# The services' user + system CPU time so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$services_pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
now() { date +%s.%N; }

chunked_round() {
  local id file_path config
  create_record
  config=$scratch/chunks.curl
  : >"$config"
  for k in $(seq 1 "$chunks"); do
    local params="resumableChunkNumber=$k&resumableChunkSize=$mib&resumableCurrentChunkSize=$mib"
    params+="&resumableTotalSize=$size&resumableTotalChunks=$chunks"
    {
      [[ $k == 1 ]] || echo 'next'  # each chunk its own request, with its own form
      echo "header = \"$auth\""
      echo "url = \"$file_path/contents/?$params\""
      for field in "resumableChunkNumber=$k" "resumableChunkSize=$mib" "resumableCurrentChunkSize=$mib" \
        "resumableTotalSize=$size" "resumableType=" "resumableIdentifier=$size-databin" \
        "resumableFilename=data.bin" "resumableRelativePath=data.bin" "resumableTotalChunks=$chunks"; do
        echo "form-string = \"$field\""
      done
      printf 'form = "file=@%s/chunks/c%05d;filename=data.bin;type=application/octet-stream"\n' "$scratch" $((k - 1))
      echo 'output = "/dev/null"'
      echo 'write-out = "%{http_code}\n"'
    } >>"$config"
  done
  local start_ticks start end statuses
  start_ticks=$(cpu_ticks) start=$(now)
  statuses=$(curl -s --no-progress-meter --parallel --parallel-max 4 --parallel-immediate -K "$config")
  curl -sf -X PUT -H "$auth" -H 'Content-Type: application/json' "$file_path/complete/" >/dev/null
  end=$(now)
  local bad
  bad=$(grep -vc '^200$' <<<"$statuses" || true)
  [[ "$bad" == 0 ]] || echo "    $bad chunk answers were not 200"
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $(( $(cpu_ticks) - start_ticks ))"
  remove_record
}

single_round() {
  local start_ticks start end
  start_ticks=$(cpu_ticks) start=$(now)
  curl -sf -X POST -H "$auth" -H 'Content-Type: application/octet-stream' -T "$scratch/file.bin" \
    "$base/bench-sink" >/dev/null
  end=$(now)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $(( $(cpu_ticks) - start_ticks ))"
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
chunked_s=() chunked_cpu=() single_s=() single_cpu=()
echo "$size_mib MiB through the $storage storage: $chunks chunks of 1 MiB, 4 in flight, then complete; vs one streaming POST; $rounds rounds"
for round in $(seq "$rounds"); do
  read -r cs cc < <(chunked_round)
  read -r ss sc < <(single_round)
  chunked_s+=("$cs") chunked_cpu+=("$cc") single_s+=("$ss") single_cpu+=("$sc")
  awk -v r="$round" -v cs="$cs" -v cc="$cc" -v ss="$ss" -v sc="$sc" -v n="$chunks" -v hz="$ticks_per_second" \
    -v mb="$size_mib" 'BEGIN {
      printf "round %d  chunked %.2f s (%.0f MiB/s), services CPU %.2f ms/chunk   single POST %.2f s (%.0f MiB/s), services CPU %.2f ms/MiB\n",
        r, cs, mb / cs, cc * 1000 / hz / n, ss, mb / ss, sc * 1000 / hz / mb }'
done
cs=$(median "${chunked_s[@]}") cc=$(median "${chunked_cpu[@]}") ss=$(median "${single_s[@]}") sc=$(median "${single_cpu[@]}")
awk -v cs="$cs" -v cc="$cc" -v ss="$ss" -v sc="$sc" -v n="$chunks" -v hz="$ticks_per_second" 'BEGIN {
  printf "median   services CPU per chunk %.2f ms (single POST %.2f ms per MiB)\n", cc * 1000 / hz / n, sc * 1000 / hz / n
  printf "ratio    chunked throughput / single POST %.2f\n", ss / cs }'
