#!/usr/bin/env bash
# Memory benchmark (not a test): the host against MiniBrowser on the same page, signed in, after
# three drawers. The page reaches its service only at 127.0.0.1:10003, so the run gets a network
# of its own (nothing else on the machine is disturbed) and a display of its own.
# Usage: scripts/bench-memory.sh [rounds]   (make build first; see bench-memory.mjs for A/B runs)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${MIRELO_BENCH_NETNS:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "needs root for a private network (unshare -n)" >&2; exit 1; }
  exec unshare -n env MIRELO_BENCH_NETNS=1 "$0" "$@"
fi
ip link set lo up
exec xvfb-run -a -s "-screen 0 1920x1200x24" node scripts/bench-memory.mjs "$@"
