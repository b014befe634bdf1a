#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/app/parlowen ]; then
  echo "The wizard is not built yet: there is no program to start."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. To run the program without a desktop, start it under Xvfb:"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' build/app/parlowen"
  echo "Screenshots of the first pages and the About box, taken under Xvfb:"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' build/tests/ui_screenshots build/screenshots"
  exit 1
fi
exec build/app/parlowen
