#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and runs each for a given time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 600); TARGETs from fuzz/targets.txt, which names
# each target's seed set and dictionary (default all, run side by side, one
# worker each). FUZZ_JOBS sets the workers per target. Corpora grow in
# build-fuzz/corpus/, findings land in build-fuzz/findings/<target>/, logs in
# build-fuzz/logs/; the summary gives each target's executions per second.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A seeds_of dict_of
all_targets=()
while read -r name seeds dict; do
  case "$name" in '' | '#'*) continue ;; esac
  all_targets+=("$name")
  seeds_of[$name]=$seeds
  dict_of[$name]=fuzz/$dict
done <fuzz/targets.txt

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  if [ -z "${seeds_of[$target]+set}" ]; then
    echo "unknown target $target (fuzz/targets.txt lists: ${all_targets[*]})" >&2
    exit 2
  fi
done
./scripts/install-deps.sh fuzz

jobs=${FUZZ_JOBS:-1}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPARLOWEN_FUZZ=ON -DPARLOWEN_WITH_UI=OFF -DPARLOWEN_BENCH=OFF >/dev/null
cmake --build "$build" -j "${BUILD_JOBS:-3}" --target make_seeds "${targets[@]/%/_fuzzer}"

rm -rf "$build/seeds"
"$build/fuzz/make_seeds" "$build/seeds"
mkdir -p "$build/logs"

# One worker runs in this process (output to the log); more run as child
# processes that write fuzz-N.log into the logs folder.
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")

# Each run writes and removes a small package tree, and on a disk's journaling
# file system that costs most of the run: in memory the targets run several
# times faster. The scratch folders go to a folder of this run's own in /dev/shm
# where there is one (FUZZ_SCRATCH chooses another), removed when the script
# ends, so that a run ended by a crash or a signal leaves nothing behind.
if [ -n "${FUZZ_SCRATCH:-}" ]; then
  scratch_root=$FUZZ_SCRATCH
elif [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_root=$(mktemp -d /dev/shm/parlowen-fuzz.XXXXXX)
  trap 'rm -rf "$scratch_root"' EXIT
else
  scratch_root="$PWD/$build/tmp"
fi

pids=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  scratch="$scratch_root/$target"
  rm -rf "$scratch"
  mkdir -p "$corpus" "$findings" "$scratch"
  # Leaks are checked; a run over 10 s or 2 GiB is a finding; inputs up to 1.2 MB
  # reach past one 1 MiB scan window.
  TMPDIR="$(realpath "$scratch")" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/${target}_fuzzer" "$corpus" "$build/seeds/${seeds_of[$target]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1200000 -dict="${dict_of[$target]}" \
      "${parallel[@]}" -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
  echo "$target: pid $! log $build/logs/$target.log"
done

status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  echo "== $target"
  grep -E "^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|stat::average_exec_per_sec" "$build/logs/$target.log" | tail -n 3 || true
  ls "$build/findings/$target"
done
exit $status
