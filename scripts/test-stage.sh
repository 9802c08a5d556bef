#!/usr/bin/env bash
# Runs one stage of `make test` and prints its wall time and the CPU time it and its children
# used, so the cost of each stage can be compared from run to run.
#   test-stage.sh <name> <command> [arguments]
set -uo pipefail
name=$1
shift
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if [ -x /usr/bin/time ]; then
  /usr/bin/time -o "$report" -f "%e %U %S" "$@"
  status=$?
  read -r wall user sys <"$report" || true
  # /usr/bin/time writes "Command exited with non-zero status N" first when the command fails.
  [ -n "${wall:-}" ] && ! [[ "$wall" =~ ^[0-9.]+$ ]] && read -r wall user sys < <(tail -n 1 "$report")
  echo "test-stage $name: exit $status, wall ${wall:-?} s, cpu ${user:-?} s user + ${sys:-?} s system"
else
  "$@"
  status=$?
fi
exit $status
