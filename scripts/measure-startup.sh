#!/usr/bin/env bash
# Time from starting the program to its first page being shown, under Xvfb: the
# median of several runs (default 7). Needs a built program (make build).
#   scripts/measure-startup.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
program=build/app/parlowen
[ -x "$program" ] || { echo "No program at $program: run make build first." >&2; exit 1; }
if [ -z "${PARLOWEN_UNDER_XVFB:-}" ]; then
  PARLOWEN_UNDER_XVFB=1 exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$runs"
fi

times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  pid=$!
  # The first page is the one visible window titled with the program's caption.
  until xdotool search --onlyvisible --name 'Parlowen\(Full\) v2\.0' >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "the program ended before showing a page" >&2; exit 1; fi
    sleep 0.005
  done
  end=$(date +%s%N)
  times+=($(((end - start) / 1000000)))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start to first page, ms: ${times[*]}"
echo "median: ${sorted[$((runs / 2))]} ms"
