#!/usr/bin/env bash
# Sets up, builds and runs every test: the full build, then the engine and
# platform/core again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh test

jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARLOWEN_TESTS=ON \
  -DPARLOWEN_SANITIZE=ON -DPARLOWEN_WITH_UI=OFF -DPARLOWEN_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
