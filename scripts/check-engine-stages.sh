#!/usr/bin/env bash
# Checks that no include in engine/ runs back up the road a package takes:
# salvage -> scan -> preview or rebuild. A stage's folder may include what the
# stages share (engine/ itself) and the stages before it; preview and rebuild,
# two ends of the road, know nothing of each other. Prints the folder pairs.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The folders each folder may include.
declare -A allowed=(
  [engine]="engine"
  [salvage]="engine salvage"
  [scan]="engine salvage scan"
  [preview]="engine salvage scan preview"
  [rebuild]="engine salvage scan rebuild"
)

folder_of() {  # engine/scan/X.h -> scan, engine/X.h -> engine
  local rest=${1#engine/}
  if [[ $rest == */* ]]; then echo "${rest%%/*}"; else echo engine; fi
}

status=0
pairs=()
while IFS= read -r line; do
  file=${line%%:*}
  target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  from=$(folder_of "$file")
  to=$(folder_of "$target")
  if [[ -z ${allowed[$from]+set} ]]; then
    echo "unknown stage folder: engine/$from ($file)"; status=1; continue
  fi
  if [[ " ${allowed[$from]} " != *" $to "* ]]; then
    echo "runs back up: $file includes $target"; status=1
  fi
  pairs+=("$from -> $to")
done < <(grep -rHE '^#include "engine/' engine --include='*.h' --include='*.cpp')

printf '%s\n' "${pairs[@]}" | sort | uniq -c
exit $status
