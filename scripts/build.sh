#!/usr/bin/env bash
# Installs what one use of the tree needs and builds it in build/.
#
#   scripts/build.sh run    the program (the tests too, once their libraries are installed)
#   scripts/build.sh test   the program, the tests and the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
use=${1:-}
case "$use" in
  run) options=() ;;
  # A missing test library is an error here, not a build without tests.
  test) options=(-DPARLOWEN_TESTS=ON) ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
./scripts/install-deps.sh "$use"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build -j "$(nproc)"
