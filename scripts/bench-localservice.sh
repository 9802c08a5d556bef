#!/usr/bin/env bash
# Load figures of the local service: 16 clients x 500 mixed requests on loopback.
# Prints requests per second and latencies; builds the test program first if needed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/cmake}"
cmake --build "$build" --target localservice_tests mirelo-localservice >/dev/null
runs="${1:-3}"
for _ in $(seq "$runs"); do
  "$build/localservice/tests/localservice_tests" --gtest_filter='Load.*' | grep '^\[load\]'
done
