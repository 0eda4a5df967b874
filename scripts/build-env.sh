# Sourced by the scripts that build: how many compile jobs this machine holds, and the compiler cache.

# The cores this process may use: its CPU affinity (taskset) and the cgroup's quota.
usable_cores() {
  local cores quota period
  cores=$(nproc)
  read -r quota period < <(cat /sys/fs/cgroup/cpu.max 2>/dev/null || echo max)
  if [[ "$quota" =~ ^[0-9]+$ && "${period:-0}" -gt 0 ]]; then
    quota=$(( (quota + period - 1) / period ))
    (( quota < cores )) && cores=$quota
  fi
  echo "$cores"
}

# One job per usable core, and no more than the free memory holds: a Beast translation unit peaks
# near 1 GB. JOBS overrides.
build_jobs() {
  if [[ -n "${JOBS:-}" ]]; then echo "$JOBS"; return; fi
  local cores kb limit jobs
  cores=$(usable_cores)
  kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
  limit=$(cat /sys/fs/cgroup/memory.max 2>/dev/null || echo max)
  if [[ "$limit" =~ ^[0-9]+$ ]] && (( limit / 1024 < kb )); then kb=$((limit / 1024)); fi
  jobs=$(( kb / 1200000 ))
  (( jobs > cores )) && jobs=$cores
  (( jobs < 1 )) && jobs=1
  echo "$jobs"
}

# Configure arguments that put ccache in front of the compilers when it is installed (none when it is
# not). Paths are hashed relative to the checkout, so a fresh clone of the same sources, or another
# build directory beside it, reuses what was compiled before.
launcher_args() {
  local ccache cmake_bin
  ccache=$(command -v ccache) || return 0
  cmake_bin=$(command -v cmake)
  local launcher="$cmake_bin;-E;env;CCACHE_BASEDIR=$1;CCACHE_NOHASHDIR=1;$ccache"
  printf '%s\n' "-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"
}

# configure_native OUT: the tree of `make run` and `make test` in OUT, configured once, at the cost of
# the fewest CPU-seconds from cold:
# - optimised as shipped (the benchmarks need it), with line tables for debug info: full -g costs a
#   quarter of the compile time of the Beast and JSON translation units, and backtraces need no more;
# - unity builds: most of a translation unit's time goes to the JSON, GoogleTest and Beast templates
#   it instantiates, so compiling a target's sources in batches of eight does that work once per batch
#   (a clash between two files' internal names shows only here: see the top CMakeLists.txt);
# - lld, when installed, links the large test executables in a fraction of the time of ld.bfd.
configure_native() {
  [[ -f "$1/build.ninja" ]] && return 0
  local launcher linker=()
  mapfile -t launcher < <(launcher_args "$PWD")
  if command -v ld.lld >/dev/null; then
    linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
  fi
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${linker[@]}" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_UNITY_BUILD=ON >/dev/null
}
