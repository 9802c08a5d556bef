#!/usr/bin/env bash
# Runs a command beside STRESS busy loops (none when STRESS is unset or 0), so a test that only
# passes on an idle machine shows itself: `STRESS=8 make test`. The loops end with the command.
#   test-stress.sh <command> [arguments]
set -uo pipefail
n=${STRESS:-0}
if ! [[ "$n" =~ ^[0-9]+$ ]]; then
  echo "test-stress: STRESS must be a number of busy loops, not '$n'" >&2
  exit 2
fi
loops=()
stop() {
  local pid
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null; done
}
trap stop EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < n; i++)); do
  (trap - INT TERM; while :; do :; done) &
  loops+=($!)
done
[ "$n" -gt 0 ] && echo "test-stress: $n busy loops beside the tests"
"$@"
