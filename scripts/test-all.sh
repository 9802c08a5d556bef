#!/usr/bin/env bash
# make test's stages. The native tests run beside the page tests: after their first half-minute
# the native ones wait on one Wine chain with the other cores idle, which the page tests fill. Their
# output is kept and shown whole once both have ended. The end-to-end tests fill the machine by
# themselves, so they come after, and only once both passed.
#   test-all.sh   (make must have built everything; MAKE names the make to call)
set -uo pipefail
cd "$(dirname "$0")/.."
make_cmd=${MAKE:-make}
native_log=$(mktemp)
trap 'rm -f "$native_log"' EXIT
"$make_cmd" --no-print-directory test-native >"$native_log" 2>&1 &
native=$!
"$make_cmd" --no-print-directory test-web
web=$?
wait "$native"
native_rc=$?
echo "===== native tests (ran beside the page tests) ====="
cat "$native_log"
if [ "$native_rc" -ne 0 ] || [ "$web" -ne 0 ]; then
  echo "make test: native tests exit $native_rc, page tests exit $web; the end-to-end tests were not run" >&2
  exit 1
fi
exec "$make_cmd" --no-print-directory test-e2e
