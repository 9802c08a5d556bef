// Self-update through the real host: a local service publishes a newer signed release; the host
// (installed into a folder of its own) checks, downloads with progress, verifies, swaps the
// package in place of its folder and relaunches, and the relaunched host reports the new version.
// Packages whose signature does not verify are refused and the folder stays as it was.
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchHost, type RunningHost } from "../lib/host";
import { appTestDir, localService, repoRoot } from "../lib/paths";
import { Child, sleep, waitFor } from "../lib/process";
import { descendants } from "../lib/procs";
import type { WebDriverSession } from "../lib/webdriver";

const SERVICE_PORT = 10003;
const fixtureDir = path.join(repoRoot, "build", "cmake", "update-fixture");
const keyFile = path.join(repoRoot, "build", "keys", "updater.key");

let tmp: string;
let install: string;
let releases: string;
let service: Child | undefined;
let host: RunningHost | undefined;
let nextVersion: string;
let currentVersion: string;
const started: number[] = [];

const sha = (file: string) => crypto.createHash("sha256").update(fs.readFileSync(file)).digest("hex");

function snapshot(dir: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const f of fs.readdirSync(dir).sort()) out[f] = sha(path.join(dir, f));
  return out;
}

// What lies beside the install folder besides the folder itself and the releases.
const strays = () => fs.readdirSync(tmp).filter((f) => f.startsWith("."));

function publish(notes = "fixes") {
  const app = path.join(tmp, "next");
  execFileSync(path.join(repoRoot, "scripts", "release.sh"), [
    "--app", app, "--version", nextVersion, "--releases", releases, "--key", keyFile, "--notes", notes,
  ]);
  return path.join(releases, nextVersion, `mirelo-${nextVersion}-linux-x86_64.tar.gz`);
}

// The host programs running from the install folder.
function installedHosts(): number[] {
  const exe = path.join(install, "mirelo");
  return fs
    .readdirSync("/proc")
    .filter((e) => /^\d+$/.test(e))
    .map(Number)
    .filter((pid) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/exe`) === exe;
      } catch {
        return false;
      }
    });
}

function portTaken(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const sock = net.connect(port, "127.0.0.1");
    sock.once("connect", () => {
      sock.destroy();
      resolve(true);
    });
    sock.once("error", () => resolve(false));
  });
}

async function startService() {
  // The endpoint is built in, so this suite needs the port to itself (the service can share a
  // port with another listener, which would then answer some of the checks).
  await waitFor(
    `127.0.0.1:${SERVICE_PORT} to be free (another local service is running?)`,
    async () => ((await portTaken(SERVICE_PORT)) ? undefined : true),
    60_000,
  );
  await waitFor(
    "the local service",
    async () => {
      const child = new Child(localService, [
        "--port", String(SERVICE_PORT), "--data", path.join(tmp, "service"), "--releases", releases,
      ]);
      const ok = await waitFor("its listening line", async () => {
        if (child.output.includes("listening on")) return true;
        if (!child.running) return false;
        return undefined;
      }, 10_000).catch(() => false);
      if (ok) return child;
      await child.stop();
      return undefined;
    },
    40_000,
  ).then((c) => (service = c));
}

async function checkNow(session: WebDriverSession) {
  const r = await session.invoke("plugin:updater|check", {});
  expect(r.ok, JSON.stringify(r.value)).toBe(true);
  return r.value as { rid: number; currentVersion: string; version: string; date: string | null; body: string; rawJson: any } | null;
}

// Runs download_and_install in the page; settles when the call settles or, when `untilFinished`,
// at the "Finished" event (the host may be gone before the call can answer).
function downloadAndInstall(session: WebDriverSession, rid: number, untilFinished: boolean) {
  return session.executeAsync<{ ok: boolean | null; value: unknown; events: any[] }>(
    `const [rid, untilFinished, done] = arguments;
     const events = [];
     const ch = window.__MIRELO_IPC__.channel((m) => {
       events.push(m);
       if (untilFinished && m.event === "Finished") done({ ok: null, value: null, events });
     });
     window.__MIRELO_IPC__.invoke("plugin:updater|download_and_install", { onEvent: ch, rid })
       .then((value) => done({ ok: true, value, events }), (value) => done({ ok: false, value, events }));`,
    [rid, untilFinished],
  );
}

// The old host ends and a new one starts from the swapped-in folder, running the new program;
// started again from that folder, the application is the new version and finds nothing newer.
async function expectRelaunchedAsNewVersion(old: number[]) {
  await waitFor("the old host to end", async () => (fs.existsSync(`/proc/${old[0]}`) ? undefined : true), 30_000);
  const relaunched = await waitFor("the relaunched host", async () => {
    const now = installedHosts().filter((p) => !old.includes(p));
    return now.length ? now[0] : undefined;
  });
  expect(sha(path.join(install, "mirelo"))).toBe(sha(path.join(tmp, "next", "mirelo")));
  expect(strays()).toEqual([]);
  await sleep(1500);
  expect(installedHosts()).toContain(relaunched);
  expect(fs.readFileSync(`/proc/${relaunched}/environ`, "utf8")).toContain(`HOME=${host!.home.root}`);
  process.kill(relaunched, "SIGTERM");
  await waitFor("the relaunched host to end", async () => (fs.existsSync(`/proc/${relaunched}`) ? undefined : true));
  await host!.stop();
  host = await launchHost({ binary: path.join(install, "mirelo") });
  expect((await host.session.invoke("plugin:app|version")).value).toBe(nextVersion);
  expect(await checkNow(host.session)).toBeNull();
}

// A fresh install of the current build, and a host started from it.
async function freshInstall() {
  await host?.stop().catch(() => undefined);
  host = undefined;
  fs.rmSync(install, { recursive: true, force: true });
  fs.mkdirSync(install);
  for (const f of ["mirelo", "SumatraPDF"]) {
    fs.copyFileSync(path.join(appTestDir, f), path.join(install, f));
    fs.chmodSync(path.join(install, f), 0o755);
  }
  fs.rmSync(path.join(releases, nextVersion), { recursive: true, force: true });
  host = await launchHost({ binary: path.join(install, "mirelo") });
}

// The update dialog's panel, by its title; null when it is not shown.
function dialogText(session: WebDriverSession, title: string) {
  return session.execute<string | null>(
    `const d = [...document.querySelectorAll('[role="dialog"]')].find((e) => e.getAttribute("aria-label") === arguments[0]);
     return d ? d.textContent : null;`,
    [title],
  );
}

function clickButton(session: WebDriverSession, label: string) {
  return session.execute<boolean>(
    `const b = [...document.querySelectorAll('[role="dialog"] button')].find((e) => e.textContent.trim() === arguments[0]);
     if (b) b.click();
     return !!b;`,
    [label],
  );
}

// The user's own check, as the About dialog starts it; gives the result's kind.
function manualCheck(session: WebDriverSession) {
  return session.executeAsync<string>(
    `const done = arguments[arguments.length - 1];
     window.__mireloCheckUpdate().then((r) => done(r && r.kind), (e) => done("threw " + String(e)));`,
  );
}

beforeAll(async () => {
  for (const f of [path.join(appTestDir, "mirelo"), path.join(fixtureDir, "mirelo"), keyFile, localService])
    if (!fs.existsSync(f)) throw new Error(`${f} is missing; run make build first`);
  nextVersion = fs.readFileSync(path.join(fixtureDir, "version.txt"), "utf8").trim();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-e2e-update-"));
  install = path.join(tmp, "install");
  releases = path.join(tmp, "releases");
  fs.mkdirSync(install);
  fs.mkdirSync(releases);
  for (const f of ["mirelo", "SumatraPDF"]) fs.copyFileSync(path.join(appTestDir, f), path.join(install, f));
  // The newer release: the test host one patch version ahead, with the same viewer.
  fs.mkdirSync(path.join(tmp, "next"));
  fs.copyFileSync(path.join(fixtureDir, "mirelo"), path.join(tmp, "next", "mirelo"));
  fs.copyFileSync(path.join(appTestDir, "SumatraPDF"), path.join(tmp, "next", "SumatraPDF"));
  for (const d of [install, path.join(tmp, "next")]) for (const f of fs.readdirSync(d)) fs.chmodSync(path.join(d, f), 0o755);
  await startService();
  host = await launchHost({ binary: path.join(install, "mirelo") });
  started.push(...installedHosts());
  const v = await host.session.invoke("plugin:app|version");
  currentVersion = v.value as string;
});

afterAll(async () => {
  await host?.stop().catch(() => undefined);
  // Relaunched hosts are not below the driver; end exactly the ones this suite caused.
  for (const pid of installedHosts()) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  await service?.stop();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

describe("self-update through the host", () => {
  test("nothing is offered while no newer release is published", async () => {
    expect(currentVersion).toBe("0.2.0");
    expect(await checkNow(host!.session)).toBeNull();
  });

  test("a package whose signature does not verify is refused and nothing is replaced", async () => {
    const before = snapshot(install);
    const otherKey = path.join(tmp, "other.key");
    execFileSync("minisign", ["-G", "-f", "-W", "-p", path.join(tmp, "other.pub"), "-s", otherKey]);
    const tamper: Array<[string, (pkg: string) => void, RegExp, boolean]> = [
      [
        "one byte changed",
        (pkg) => {
          const b = fs.readFileSync(pkg);
          b[Math.floor(b.length / 2)] ^= 0x01;
          fs.writeFileSync(pkg, b);
        },
        /^the update was refused: the package's signature does not verify against the configured public key$/,
        true,
      ],
      [
        "signed with another key",
        (pkg) => execFileSync("minisign", ["-S", "-s", otherKey, "-m", pkg, "-x", `${pkg}.minisig`, "-t", "other"]),
        /^the update's signature is not usable: the package was signed with key [0-9A-F]{1,16}, not with the configured key [0-9A-F]{1,16}$/,
        false,
      ],
    ];
    for (const [name, spoil, error, downloads] of tamper) {
      spoil(publish());
      const update = await checkNow(host!.session);
      expect(update?.version, name).toBe(nextVersion);
      const r = await downloadAndInstall(host!.session, update!.rid, false);
      expect(r.ok, name).toBe(false);
      expect(String(r.value), name).toMatch(error);
      expect(r.events.some((e) => e.event === "Started"), name).toBe(downloads);
      if (downloads) expect(r.events.at(-1), name).toEqual({ event: "Finished" });
      expect(snapshot(install), name).toEqual(before);
      expect(strays(), name).toEqual([]);
      // The host is still the same, still running.
      expect((await host!.session.invoke("plugin:app|version")).value).toBe(currentVersion);
    }
  });

  test("an old genuine package offered as a newer version is refused before it is downloaded", async () => {
    const before = snapshot(install);
    // Signed with our key as what it is, 0.1.0; the service then states 9.9.9.
    const old = path.join(tmp, "old");
    fs.mkdirSync(old, { recursive: true });
    for (const f of ["mirelo", "SumatraPDF"]) fs.copyFileSync(path.join(install, f), path.join(old, f));
    execFileSync(path.join(repoRoot, "scripts", "release.sh"), [
      "--app", old, "--version", "0.1.0", "--releases", releases, "--key", keyFile, "--notes", "old",
    ]);
    const offered = path.join(releases, "9.9.9");
    fs.renameSync(path.join(releases, "0.1.0"), offered);
    const manifest = JSON.parse(fs.readFileSync(path.join(offered, "manifest.json"), "utf8"));
    fs.writeFileSync(path.join(offered, "manifest.json"), JSON.stringify({ ...manifest, version: "9.9.9" }));
    try {
      const update = await checkNow(host!.session);
      expect(update?.version).toBe("9.9.9");
      const r = await downloadAndInstall(host!.session, update!.rid, false);
      expect(r.ok).toBe(false);
      expect(String(r.value)).toBe("the update was refused: the package is signed as version 0.1.0, not as the offered version 9.9.9");
      expect(r.events).toEqual([]);
      expect(snapshot(install)).toEqual(before);
      expect(strays()).toEqual([]);
      expect((await host!.session.invoke("plugin:app|version")).value).toBe(currentVersion);
    } finally {
      fs.rmSync(offered, { recursive: true, force: true });
    }
  });

  test("a newer signed release is offered, downloaded with progress, installed and relaunched", async () => {
    const pkg = publish(" [force] 更新说明");
    const size = fs.statSync(pkg).size;
    const update = await checkNow(host!.session);
    expect(update).toMatchObject({ currentVersion, version: nextVersion, body: " [force] 更新说明" });
    expect(update!.rawJson.url).toBe(`http://127.0.0.1:${SERVICE_PORT}/releases/${nextVersion}/${path.basename(pkg)}`);
    expect(update!.date).toMatch(/^\d{4}-\d\d-\d\dT/);

    const old = installedHosts();
    expect(old.length).toBe(1);
    const r = await downloadAndInstall(host!.session, update!.rid, true);
    expect(r.events[0]).toEqual({ event: "Started", data: { contentLength: size } });
    expect(r.events.at(-1)).toEqual({ event: "Finished" });
    const progress = r.events.slice(1, -1);
    expect(progress.length).toBeGreaterThan(1);
    expect(progress.every((e) => e.event === "Progress")).toBe(true);
    expect(progress.reduce((n, e) => n + e.data.chunkLength, 0)).toBe(size);

    await expectRelaunchedAsNewVersion(old);
  });
});

describe("through the update dialog", () => {
  beforeAll(freshInstall);

  test("a refused package shows the download error and the install stays as it was", async () => {
    const before = snapshot(install);
    const pkg = publish("修复了一些问题");
    const b = fs.readFileSync(pkg);
    b[b.length - 100] ^= 0x01;
    fs.writeFileSync(pkg, b);
    const session = host!.session;
    expect(await manualCheck(session)).toBe("available");
    const ready = `禾页 v${nextVersion} 已就绪`;
    expect(await waitFor("the offer", async () => (await dialogText(session, ready)) ?? undefined)).toContain("修复了一些问题");
    expect(await clickButton(session, "更新并重启")).toBe(true);
    const failed = await waitFor("the download error", async () => (await dialogText(session, "下载失败")) ?? undefined);
    expect(failed).toContain("the update was refused: the package's signature does not verify");
    expect(failed).toContain("重试");
    expect(snapshot(install)).toEqual(before);
    expect(strays()).toEqual([]);
    expect(await clickButton(session, "稍后再试")).toBe(true);
  });

  test("the dialog offers the newer release, downloads it with progress, and the relaunched application is the new version", async () => {
    const pkg = publish("修复了一些问题");
    const size = fs.statSync(pkg).size;
    const session = host!.session;
    const old = installedHosts();
    expect(old.length).toBe(1);
    expect(await manualCheck(session)).toBe("available");
    await waitFor("the offer", async () => (await dialogText(session, `禾页 v${nextVersion} 已就绪`)) ?? undefined);
    expect(await clickButton(session, "更新并重启")).toBe(true);
    // The page's own log lines reach the test build's standard output.
    await waitFor("the download to finish", async () =>
      host!.output().includes(`[updater] download_finished bytes=${size}`) ? true : undefined,
    );
    expect(host!.output()).toContain(`[updater] download_started total_bytes=${size}`);
    await expectRelaunchedAsNewVersion(old);
  });
});
