#!/usr/bin/env bash
# Runs one stage of `make test` and prints its wall time and the CPU time it and its children
# used, so the cost of each stage can be compared from run to run.
#   test-stage.sh <name> <command> [arguments]
set -uo pipefail
name=$1
shift
report=$(mktemp)
log=$(mktemp)
trap 'rm -f "$report" "$log" "$log.plain"' EXIT
# Often only the end of a long log is read, so a failed stage repeats, last, the lines that name
# what failed and why.
what_failed() {
  [ "$status" -eq 0 ] && return
  echo "----- test-stage $name: what failed"
  sed 's/\x1b\[[0-9;]*m//g' "$log" >"$log.plain"
  grep -E '^ *(FAIL|×) |FAILED|\((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted)\)' "$log.plain" | head -n 15 || true
  grep -E '^(AssertionError|Error|TypeError|ReferenceError)\b|Test timed out|Hook timed out' "$log.plain" | head -n 6 || true
}
if [ -x /usr/bin/time ]; then
  /usr/bin/time -o "$report" -f "%e %U %S" "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  what_failed
  read -r wall user sys <"$report" || true
  # /usr/bin/time writes "Command exited with non-zero status N" first when the command fails.
  [ -n "${wall:-}" ] && ! [[ "$wall" =~ ^[0-9.]+$ ]] && read -r wall user sys < <(tail -n 1 "$report")
  echo "test-stage $name: exit $status, wall ${wall:-?} s, cpu ${user:-?} s user + ${sys:-?} s system"
else
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  what_failed
fi
exit $status
