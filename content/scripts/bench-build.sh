#!/usr/bin/env bash
# Times a full rebuild of the picture pack into a scratch folder: JOBS=2 content/scripts/bench-build.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${JOBS:-2}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
rast=build/cmake/content/mirelo-rasterise
args=(--out "$out" --jobs "$jobs" --force)
[ -x "$rast" ] && args+=(--rasteriser "$rast")
start=$(date +%s.%N)
node content/scripts/build-pack.mjs "${args[@]}"
end=$(date +%s.%N)
echo "full rebuild with $jobs jobs: $(echo "$end - $start" | bc) s, $(du -sh "$out" | cut -f1)"
start=$(date +%s.%N)
node content/scripts/build-pack.mjs --out "$out" --jobs "$jobs"
end=$(date +%s.%N)
echo "unchanged inputs: $(echo "$end - $start" | bc) s"
