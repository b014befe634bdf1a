#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and runs each for a given time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 600); TARGETs from zip_unzip, standard_chain,
# advanced_chain (default all three, run side by side, one worker each).
# FUZZ_JOBS sets the workers per target. Corpora grow in build-fuzz/corpus/,
# findings land in build-fuzz/findings/<target>/, logs in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh fuzz

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(zip_unzip standard_chain advanced_chain)
jobs=${FUZZ_JOBS:-1}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPARLOWEN_FUZZ=ON -DPARLOWEN_WITH_UI=OFF -DPARLOWEN_BENCH=OFF >/dev/null
cmake --build "$build" -j "${BUILD_JOBS:-3}" --target make_seeds "${targets[@]/%/_fuzzer}"

rm -rf "$build/seeds"
"$build/fuzz/make_seeds" "$build/seeds"
mkdir -p "$build/logs"

seeds_of() {
  case "$1" in
    zip_unzip) echo "$build/seeds/packages" ;;
    *) echo "$build/seeds/documents" ;;
  esac
}
dict_of() {
  case "$1" in
    zip_unzip) echo fuzz/package.dict ;;
    *) echo fuzz/document.dict ;;
  esac
}

# One worker runs in this process (output to the log); more run as child
# processes that write fuzz-N.log into the logs folder.
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")

pids=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  # The target's scratch folders go here, so that a run ended by a crash or a
  # signal leaves nothing behind in the system's temp folder.
  scratch="$build/tmp/$target"
  rm -rf "$scratch"
  mkdir -p "$corpus" "$findings" "$scratch"
  # Leaks are checked; a run over 10 s or 2 GiB is a finding; inputs up to 1.2 MB
  # reach past one 1 MiB scan window.
  TMPDIR="$PWD/$scratch" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/${target}_fuzzer" "$corpus" "$(seeds_of "$target")" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1200000 -dict="$(dict_of "$target")" \
      "${parallel[@]}" -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
  echo "$target: pid $! log $build/logs/$target.log"
done

status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  echo "== $target"
  grep -E "^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|cov:" "$build/logs/$target.log" | tail -n 3 || true
  ls "$build/findings/$target"
done
exit $status
