#!/usr/bin/env bash
# Runs every benchmark of the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b" "$@"
done
