#!/usr/bin/env bash
# Prints generatePdf timings for the arithmetic defaults: the first call after a page
# load, the median of later calls and the PDF bytes per page, with the parsed-font
# reuse on and off; then the same for the graded worksheet's defaults with reuse on.
# Usage: scripts/bench-arithmetic.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-11}"
echo "arithmetic defaults (5 pages), $runs runs per mode, each mode in a fresh process"
echo "                       first generatePdf   median of later   PDF bytes/page"
on=$(node scripts/vite-run.mjs scripts/bench-arithmetic.ts "$runs" on | tail -1)
off=$(node scripts/vite-run.mjs scripts/bench-arithmetic.ts "$runs" off | tail -1)
echo "$on"
echo "$off"
med() { awk '{print $(NF-2)}' <<<"$1"; }
awk -v a="$(med "$off")" -v b="$(med "$on")" 'BEGIN { printf "later runs: reuse off / on = %.1fx\n", a / b }'
echo "graded worksheet defaults (2 pages), $runs runs, in a fresh process"
node scripts/vite-run.mjs scripts/bench-arithmetic.ts "$runs" on grade-worksheet | tail -1
