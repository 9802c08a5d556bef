// The release build must not let a WebDriver session take over its window, and `make release`
// packages a program that reports the version the release names.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import { afterAll, beforeAll, expect, test } from "vitest";
import path from "node:path";
import { appDir, repoRoot } from "../lib/paths";
import { Child, makeTempHome, waitFor, type TempHome } from "../lib/process";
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
  // The driver leaves the program it launched running when no session came of it. Its id names
  // its children only while it runs.
  if (driver?.child.running) for (const pid of descendants(driver.child.proc.pid ?? 0).keys()) {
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

// The version a program reports, as its update check tells the service (the check a few seconds
// after start; the release build takes no driver, so this is how it is asked).
async function reportedVersion(program: string): Promise<string> {
  const asked: string[] = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (url.pathname === "/api/v1/mirelo/updater") asked.push(url.searchParams.get("current_version") ?? "");
    res.statusCode = url.pathname === "/api/v1/mirelo/updater" ? 204 : 503;
    res.end();
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(10003, "127.0.0.1", () => resolve());
  });
  const runHome = makeTempHome("mirelo-e2e-release-run-");
  const child = new Child(program, [], {
    env: { ...process.env, DISPLAY: xvfb.display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1", ...runHome.env },
  });
  try {
    return await waitFor("the program's update check", async () => {
      if (!child.running) throw new Error(`the program ended: ${child.output}`);
      return asked[0];
    }, 90_000);
  } finally {
    await child.stop();
    await new Promise((r) => server.close(r));
    runHome.remove();
  }
}

test("make release packages, in one top folder, a program that reports the release's version", async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-e2e-release-"));
  try {
    const releases = path.join(tmp, "releases");
    const release = (args: string[]) =>
      execFileSync(path.join(repoRoot, "scripts", "release.sh"), ["--releases", releases, ...args], { encoding: "utf8" });
    release(["--version", "0.2.1"]);
    const pkg = path.join(releases, "0.2.1", "mirelo-0.2.1-linux-x86_64.tar.gz");
    const listed = execFileSync("tar", ["-tzf", pkg], { encoding: "utf8" }).trim().split("\n").sort();
    expect(listed).toEqual(["mirelo-0.2.1/", "mirelo-0.2.1/SumatraPDF", "mirelo-0.2.1/mirelo"]);
    expect(JSON.parse(fs.readFileSync(path.join(releases, "0.2.1", "manifest.json"), "utf8")).version).toBe("0.2.1");
    expect(fs.readFileSync(`${pkg}.minisig`, "utf8")).toContain("trusted comment: mirelo 0.2.1 linux-x86_64 mirelo-0.2.1-linux-x86_64.tar.gz");
    const unpacked = path.join(tmp, "unpacked");
    fs.mkdirSync(unpacked);
    execFileSync("tar", ["-xzf", pkg, "-C", unpacked]);
    expect(await reportedVersion(path.join(unpacked, "mirelo-0.2.1", "mirelo"))).toBe("0.2.1");

    // Without a version: the next one above everything published, never one already out.
    release([]);
    expect(fs.readdirSync(releases).filter((d) => !d.startsWith(".")).sort()).toEqual(["0.2.1", "0.2.2"]);
    execFileSync("tar", ["-xzf", path.join(releases, "0.2.2", "mirelo-0.2.2-linux-x86_64.tar.gz"), "-C", unpacked]);
    expect(await reportedVersion(path.join(unpacked, "mirelo-0.2.2", "mirelo"))).toBe("0.2.2");
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}, 600_000);
