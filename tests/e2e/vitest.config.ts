import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

const repoRoot = fileURLToPath(new URL("../..", import.meta.url));

// End-to-end suites: the built page in headless Chromium and the real host under Xvfb through
// WebKitWebDriver. Within one run files go one after another (scripts/test-e2e.sh gives
// each file a network namespace of its own and runs several at once); each starts what it needs.
export default defineConfig({
  root: repoRoot,
  test: {
    include: ["tests/e2e/**/*.e2e.ts"],
    environment: "node",
    fileParallelism: false,
    pool: "forks",
    // Bounds for a test that hangs, not speed checks: a loaded machine stretches every step.
    testTimeout: 300_000,
    hookTimeout: 300_000,
    // expect.poll's one second is far too short for a page on a loaded machine.
    expect: { poll: { timeout: 60_000 } },
    teardownTimeout: 30_000,
    reporters: ["default"],
  },
});
