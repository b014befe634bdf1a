#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh run
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. To run the program without a desktop, start it under Xvfb:"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' build/app/parlowen"
  echo "Screenshots of the wizard, taken under Xvfb once make test has built the tests:"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' build/tests/ui_screenshots build/screenshots"
  exit 1
fi
exec build/app/parlowen
