// The release build must not let a WebDriver session take over its window.
import { afterAll, beforeAll, expect, test } from "vitest";
import path from "node:path";
import { appDir } from "../lib/paths";
import { makeTempHome, type TempHome } from "../lib/process";
import { descendants } from "../lib/procs";
import { WebDriverServer } from "../lib/webdriver";
import { startXvfb, type Xvfb } from "../lib/xvfb";

let xvfb: Xvfb;
let home: TempHome;
let driver: WebDriverServer;

beforeAll(async () => {
  xvfb = await startXvfb();
  home = makeTempHome();
  driver = await WebDriverServer.start({ DISPLAY: xvfb.display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1", ...home.env });
});

afterAll(async () => {
  // The driver leaves the program it launched running when no session came of it.
  if (driver) for (const pid of descendants(driver.child.proc.pid ?? 0).keys()) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
  await driver?.stop();
  await xvfb?.stop();
  home?.remove();
});

test("release builds refuse automation", async () => {
  // The test build answers a new session within a few seconds; the release build never does.
  const session = await driver.newSession(path.join(appDir, "mirelo"), [], 20_000).then(
    (s) => s,
    (e: unknown) => e as Error,
  );
  expect(session).toBeInstanceOf(Error);
  // It did start: its window is up, just not under the driver's control.
  const names = [...descendants(driver.child.proc.pid ?? 0).values()];
  expect(names).toContain("mirelo");
});
