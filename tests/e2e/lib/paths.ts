import { fileURLToPath } from "node:url";
import path from "node:path";

export const repoRoot = fileURLToPath(new URL("../../..", import.meta.url));
// MIRELO_WEB_DIST, MIRELO_APP_DIR and MIRELO_APP_TEST_DIR point the suites at another build's
// page and programs.
export const webDist = process.env.MIRELO_WEB_DIST || path.join(repoRoot, "web", "dist");
export const appDir = process.env.MIRELO_APP_DIR || path.join(repoRoot, "build", "app");
export const appTestDir = process.env.MIRELO_APP_TEST_DIR || path.join(repoRoot, "build", "app-test");
// The automation-enabled host; MIRELO_TEST_HOST overrides it.
export const testHost = process.env.MIRELO_TEST_HOST ?? path.join(appTestDir, "mirelo");
export const localService = path.join(appDir, "mirelo-localservice");
