#!/usr/bin/env bash
# Runs `make` targets at the same time, each into a log of its own that is printed whole when it
# ends, so the stages of `make test` share the machine instead of waiting on one another.
# The exit status is the first failure's, else 0.
#   test-together.sh <target>...
set -uo pipefail
cd "$(dirname "$0")/.."
logdir=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -- -"$pid" 2>/dev/null; done
  rm -rf "$logdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
for t in "$@"; do
  # A process group of its own, so an interrupted run takes the whole stage with it.
  setsid bash -c 'make --no-print-directory "$1" >"$2/$1.log" 2>&1; echo $? >"$2/$1.rc"' _ "$t" "$logdir" &
  pids+=($!)
done
status=0
left=("$@")
summary=()
while [ ${#left[@]} -gt 0 ]; do
  still=()
  for t in "${left[@]}"; do
    if [ -e "$logdir/$t.rc" ]; then
      rc=$(cat "$logdir/$t.rc")
      state=passed
      if [ "$rc" != 0 ]; then state=FAILED; [ "$status" = 0 ] && status=$rc; fi
      echo "===== $t: $state ====="
      cat "$logdir/$t.log"
      summary+=("$(grep -a '^test-stage ' "$logdir/$t.log" | tail -n 1) [$t $state]")
    else
      still+=("$t")
    fi
  done
  left=("${still[@]}")
  [ ${#left[@]} -gt 0 ] && sleep 1
done
wait
printf '%s\n' "${summary[@]}"
exit "$status"
