#!/usr/bin/env bash
# Start-up benchmark (not a test): the host against WebKitGTK's MiniBrowser on the same built page,
# in the same window size, both ended at load-finished, sampled by a process of their own.
# Prints min/median/max of the time to the page's load and of the peak memory, and their ratios.
# Usage: scripts/bench-startup.sh [runs]   (make build first; uses xvfb-run when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1200x24" node scripts/bench-startup.mjs "$@"
fi
exec node scripts/bench-startup.mjs "$@"
