#!/usr/bin/env bash
# Runs the end-to-end suites (tests/e2e/**/*.e2e.ts). The suites start their own Xvfb,
# WebKitWebDriver, headless Chromium and servers; `make build` must have run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/app-test/mirelo ]; then
  echo "test-e2e: build/app-test/mirelo is missing; run make build first" >&2
  exit 1
fi
exec npx vitest run --config tests/e2e/vitest.config.ts "$@"
