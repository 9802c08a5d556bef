// Self-update through the real host: a local service publishes a newer signed release; the host
// checks, downloads with progress, verifies, puts the package's files in place of its own and
// relaunches once it has ended. The relaunched host is driven through the inspector address it
// inherits: it reports the new version, shows the signed-in parent's child and is offered nothing.
// Packages whose signature does not verify are refused and the folder stays as it was; an install
// among the user's files keeps them while the page races writes into every folder it can reach.
import { execFileSync, spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchHost, type RunningHost } from "../lib/host";
import { startXvfb } from "../lib/xvfb";
import { appTestDir, localService, repoRoot } from "../lib/paths";
import { Child, freePort, makeTempHome, waitFor, type TempHome } from "../lib/process";
import { WebDriverServer, WebDriverSession } from "../lib/webdriver";
import { hasEnded, processRef, signalProcess, type ProcessRef } from "../lib/procs";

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
const relaunchedHosts: ProcessRef[] = [];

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

// The host programs running from an install folder.
function installedHosts(dir = install): number[] {
  const exe = path.join(dir, "mirelo");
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
        "--outbox", path.join(tmp, "outbox.log"),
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
// at the "Finished" event. The host may end before the driver can answer: then the events are
// the ones the page logged (its console reaches the output from the web process itself).
async function downloadAndInstall(session: WebDriverSession, rid: number, untilFinished: boolean) {
  // Each update id is checked once, so its lines are this call's alone.
  const EVENT_LINE = `[update-event ${rid}] `;
  const answer = session.executeAsync<{ ok: boolean | null; value: unknown; events: any[] }>(
    `const [rid, untilFinished, line, done] = arguments;
     const events = [];
     const ch = window.__MIRELO_IPC__.channel((m) => {
       events.push(m);
       console.log(line + JSON.stringify(m));
       if (untilFinished && m.event === "Finished") done({ ok: null, value: null, events });
     });
     window.__MIRELO_IPC__.invoke("plugin:updater|download_and_install", { onEvent: ch, rid })
       .then((value) => done({ ok: true, value, events }), (value) => done({ ok: false, value, events }));`,
    [rid, untilFinished, EVENT_LINE],
  );
  if (!untilFinished) return answer;
  const running = processRef(installedHosts()[0]!);
  let failure: unknown;
  const ended = waitFor("the page to hear Finished or the host to end", async () =>
    hasEnded(running) ? ("ended" as const) : undefined, 120_000).catch((e) => {
    failure = e;
    return "ended" as const;
  });
  const first = await Promise.race([answer.catch(() => ended), ended]);
  if (failure) throw failure;
  if (first !== "ended") return first;
  const events = host!
    .output()
    .split("\n")
    .filter((l) => l.includes(EVENT_LINE))
    .map((l) => {
      const json = l.slice(l.indexOf(EVENT_LINE) + EVENT_LINE.length);
      return JSON.parse(json.slice(0, json.lastIndexOf("}") + 1));
    });
  return { ok: null, value: null, events };
}

// The inspector address the driver gave the host; a relaunched host inherits it.
function inspectorAddress(pid: number): string {
  const env = fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
  const v = env.find((e) => e.startsWith("WEBKIT_INSPECTOR_SERVER="));
  if (!v) throw new Error(`host ${pid} has no inspector address`);
  return v.slice("WEBKIT_INSPECTOR_SERVER=".length);
}

// What a process and its threads are doing, for a failure message: state, where each thread
// waits, and the kernel stack where it can be read.
function processState(pid: number): string {
  const read = (f: string) => {
    try {
      return fs.readFileSync(f, "utf8").trim();
    } catch {
      return "?";
    }
  };
  if (!fs.existsSync(`/proc/${pid}`)) return `process ${pid} has ended`;
  const lines = [`process ${pid}: ${read(`/proc/${pid}/status`).split("\n").filter((l) => /^(State|Threads):/.test(l)).join(", ")}`];
  for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
    const stack = read(`/proc/${pid}/task/${t}/stack`).split("\n").slice(0, 4).join(" < ");
    lines.push(`  ${t} ${read(`/proc/${pid}/task/${t}/comm`)} waits in ${read(`/proc/${pid}/task/${t}/wchan`)}: ${stack}`);
  }
  return lines.join("\n");
}

// Each thread's user-space stack, where gdb is installed; bounded, since a stuck process is
// what it is asked about.
function userStacks(pid: number): string {
  const gdb = spawnSync("timeout", ["60", "gdb", "-p", String(pid), "-batch", "-nx", "-ex", "set pagination off", "-ex", "thread apply all bt 30"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "pipe"],
  });
  if (gdb.error) return `no user-space stacks: ${gdb.error.message}`;
  return (gdb.stdout || gdb.stderr).split("\n").filter((l) => /^(Thread|#)/.test(l)).join("\n");
}

// A WebDriver session on a host that is already running (a relaunched one), through its inspector.
// A driver whose session request hangs (it met the inspector before the host was ready) is
// replaced by a fresh one; the whole has one bound.
async function attach(address: string, pid: number, log: () => string): Promise<{ session: WebDriverSession; stop: () => Promise<void> }> {
  let driver: Child | undefined;
  let base = "";
  const outputs: string[] = [];
  try {
    // The relaunched host listens once it has its window; until then the session is refused.
    const id = await waitFor("a session on the relaunched host", async () => {
      if (!driver) {
        const port = await freePort();
        driver = new Child("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1", `--target=${address}`]);
        base = `http://127.0.0.1:${port}`;
        await waitFor("WebKitWebDriver", async () => ((await fetch(`${base}/status`).catch(() => undefined))?.ok ? true : undefined), 30_000);
      }
      try {
        const res = await fetch(`${base}/session`, {
          method: "POST",
          signal: AbortSignal.timeout(20_000),
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ capabilities: { alwaysMatch: {} } }),
        });
        const j = (await res.json()) as any;
        return j.value?.sessionId as string | undefined;
      } catch (e) {
        if ((e as Error).name !== "TimeoutError") throw e;
        outputs.push(`--- a driver whose session request hung 20 s ---\n${driver!.output}\n${processState(pid)}\n${userStacks(pid)}`);
        await driver!.stop();
        driver = undefined;
        throw e;
      }
    }, 120_000);
    const session = new WebDriverSession(base, id);
    await session.setTimeouts({ script: 60_000, pageLoad: 60_000 });
    await waitFor("the relaunched page", async () =>
      (await session.execute<string>("return document.readyState")) === "complete" ? true : undefined,
    );
    const d = driver!;
    return {
      session,
      stop: async () => {
        await session.delete().catch(() => undefined);
        await d.stop();
      },
    };
  } catch (e) {
    const out = driver?.output ?? "";
    await driver?.stop();
    throw new Error(`${String(e)}\n${outputs.join("\n")}\n--- driver ---\n${out}\n--- relaunched host ---\n${processState(pid)}\n--- hosts ---\n${log()}`);
  }
}

// The old host ends, and once it has ended a new one starts from the install folder, running the
// new program; its window is the new version and finds nothing newer. Gives the relaunched host's
// process and a session on it. `address` is read while the old host still runs.
async function relaunched(old: number[], address: string, dir = install, endBoundMs = 60_000) {
  const log = () => `${host?.output() ?? ""}\n--- X server ---\n${host?.displayOutput() ?? ""}`;
  const oldHost = processRef(old[0]!);
  await waitFor("the old host to end", async () => (hasEnded(oldHost) ? true : undefined), endBoundMs);
  const pid = await waitFor("the relaunched host", async () => {
    const now = installedHosts(dir).filter((p) => !old.includes(p));
    return now.length ? now[0] : undefined;
  }, 60_000).catch((e) => {
    throw new Error(`${String(e)}\n--- hosts ---\n${log()}`);
  });
  const ref = processRef(pid);
  if (ref) relaunchedHosts.push(ref);
  // The old host's driver has nothing left to drive; it must not be a second client of the
  // relaunched host's inspector, which listens at the address it was connected to.
  host!.signalDriver("SIGTERM");
  await waitFor("the old host's driver to end", async () => (host!.driverRunning() ? undefined : true), 30_000);
  // A driver that reaches the inspector while the host is still setting itself up was seen to
  // hang for good; once the host's window is shown, its set-up is done.
  await waitFor("the relaunched host's window", async () => {
    const shown = execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], {
      env: { ...process.env, DISPLAY: host!.display },
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
      // A synchronous call blocks every timer: an X client stuck in its handshake must not
      // take the bound with it.
      timeout: 20_000,
      killSignal: "SIGKILL",
    }).trim();
    return shown ? true : undefined;
  }, 90_000).catch((e) => {
    throw new Error(`${String(e)}\n--- relaunched host ---\n${processState(pid)}\n${userStacks(pid)}\n--- hosts ---\n${log()}`);
  });
  const attached = await attach(address, pid, log);
  expect(fs.readFileSync(`/proc/${pid}/environ`, "utf8")).toContain(`HOME=${host!.home.root}`);
  return { pid, ...attached };
}

async function expectRelaunchedAsNewVersion(old: number[], address: string) {
  const r = await relaunched(old, address);
  try {
    expect(sha(path.join(install, "mirelo"))).toBe(sha(path.join(tmp, "next", "mirelo")));
    expect(sha(`/proc/${r.pid}/exe`)).toBe(sha(path.join(tmp, "next", "mirelo")));
    expect(strays()).toEqual([]);
    expect((await r.session.invoke("plugin:app|version")).value).toBe(nextVersion);
    expect(await checkNow(r.session)).toBeNull();
  } finally {
    await r.stop();
    await endRelaunched();
  }
}

// Ends the relaunched hosts this suite caused.
async function endRelaunched() {
  for (const ref of relaunchedHosts.splice(0)) {
    signalProcess(ref, "SIGTERM");
    await waitFor("the relaunched host to end", async () => (hasEnded(ref) ? true : undefined));
  }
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


const SERVICE = `http://127.0.0.1:${SERVICE_PORT}`;
const EMAIL = "update-parent@example.com";
const CHILD = "小满";

async function api(pathname: string, token: string | null, body?: unknown): Promise<any> {
  const res = await fetch(SERVICE + pathname, {
    method: body === undefined ? "GET" : "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return res.json();
}

// Signs the page in as a parent with one child, as a parent who used the application would be.
async function signInWithChild(session: WebDriverSession) {
  const outbox = path.join(tmp, "outbox.log");
  await api("/api/v1/user/send-code", null, { application_id: 5, type: "email", account: EMAIL });
  const code = await waitFor("the sign-in code", async () => {
    if (!fs.existsSync(outbox)) return undefined;
    const line = fs.readFileSync(outbox, "utf8").split("\n").reverse().find((l) => l.includes(`to=${EMAIL} `));
    return /code=(\d{6})/.exec(line ?? "")?.[1];
  });
  const reply = await api("/api/v1/user/verify-register", null, { application_id: 5, type: "email", account: EMAIL, verify_code: code });
  const t = reply.token_data ?? reply.data?.token_data;
  const children = await api("/api/v1/mirelo/child/list", t.access_token);
  if (!(children.data?.list ?? []).some((c: any) => c.name === CHILD)) {
    const made = await api("/api/v1/mirelo/child/create", t.access_token, { name: CHILD, gender: 1 });
    expect(made.data?.name, JSON.stringify(made)).toBe(CHILD);
  }
  await session.execute("localStorage.setItem('mirelo.access_token', arguments[0]); localStorage.setItem('mirelo.refresh_token', arguments[1]);", [
    t.access_token,
    t.refresh_token,
  ]);
  await session.navigate("mirelo://localhost/");
  await waitFor("the page", async () => ((await session.execute<string>("return document.readyState")) === "complete" ? true : undefined));
}

// What the home page shows once it has loaded: the child's card, or the prompt to make one.
function homeChild(session: WebDriverSession) {
  return waitFor("the home page's child card", async () => {
    const text = await session.execute<string>("return document.body.innerText");
    if (text.includes("先给孩子建个档")) return "prompt";
    if (text.includes(`每张材料将自动印上"${CHILD}"专属标识`)) return CHILD;
    return undefined;
  }, 60_000);
}

// 关于 → 检查更新, as a parent does it; gives the update dialog's title once it shows.
async function checkFromAbout(session: WebDriverSession) {
  await waitFor("the About button", async () =>
    (await session.execute<boolean>(
      `const b = document.querySelector('button[aria-label="关于禾页"]'); if (b) b.click(); return !!b;`,
    )) ? true : undefined,
  );
  // The dialog reads the version from the shell once it is open.
  const about = await waitFor("the About dialog with the version", async () => {
    const text = await dialogText(session, "关于禾页");
    return text && /v\d+\.\d+\.\d+/.test(text) ? text : undefined;
  });
  await waitFor("the About dialog's check button", async () => ((await clickButton(session, "检查更新")) ? true : undefined));
  return about;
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
  const v = await host.session.invoke("plugin:app|version");
  currentVersion = v.value as string;
});

afterAll(async () => {
  // Relaunched hosts are not below the driver; end exactly the ones this suite caused.
  await endRelaunched().catch(() => undefined);
  await host?.stop().catch(() => undefined);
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
    const address = inspectorAddress(old[0]);
    const r = await downloadAndInstall(host!.session, update!.rid, true);
    expect(r.events[0]).toEqual({ event: "Started", data: { contentLength: size } });
    expect(r.events.at(-1)).toEqual({ event: "Finished" });
    const progress = r.events.slice(1, -1);
    expect(progress.length).toBeGreaterThan(1);
    expect(progress.every((e) => e.event === "Progress")).toBe(true);
    expect(progress.reduce((n, e) => n + e.data.chunkLength, 0)).toBe(size);

    await expectRelaunchedAsNewVersion(old, address);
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

  test("关于 → 检查更新 → 更新并重启: the relaunched window is the new version, shows the child and offers nothing", async () => {
    const pkg = publish("修复了一些问题");
    const size = fs.statSync(pkg).size;
    const session = host!.session;
    await signInWithChild(session);
    expect(await homeChild(session)).toBe(CHILD);
    const old = installedHosts();
    expect(old.length).toBe(1);
    const address = inspectorAddress(old[0]);
    expect(await checkFromAbout(session)).toContain(`v${currentVersion}`);
    await waitFor("the offer", async () => (await dialogText(session, `禾页 v${nextVersion} 已就绪`)) ?? undefined);
    expect(await clickButton(session, "更新并重启")).toBe(true);
    // The page's own log lines reach the test build's standard output.
    await waitFor("the download to finish", async () =>
      host!.output().includes(`[updater] download_finished bytes=${size}`) ? true : undefined,
    );
    expect(host!.output()).toContain(`[updater] download_started total_bytes=${size}`);

    const r = await relaunched(old, address);
    try {
      expect(sha(`/proc/${r.pid}/exe`)).toBe(sha(path.join(tmp, "next", "mirelo")));
      // The same signed-in parent, the same child, on the new version.
      expect(await homeChild(r.session)).toBe(CHILD);
      expect(await checkFromAbout(r.session)).toContain(`v${nextVersion}`);
      const info = await waitFor("the check's answer", async () => (await dialogText(r.session, "已是最新版本")) ?? undefined);
      expect(info).toContain("你正在使用最新版本");
      expect(await dialogText(r.session, `禾页 v${nextVersion} 已就绪`)).toBeNull();
    } finally {
      await r.stop();
      await endRelaunched();
    }
  });
});

// The host started from `binary` in a home made beforehand (the install lives inside it).
async function launchIn(home: TempHome, binary: string, env: Record<string, string>): Promise<RunningHost> {
  const xvfb = await startXvfb();
  const driver = await WebDriverServer.start({
    DISPLAY: xvfb.display, GDK_BACKEND: "x11", WAYLAND_DISPLAY: "", NO_AT_BRIDGE: "1", ...home.env, ...env,
  });
  try {
    const session = await driver.newSession(binary);
    await session.setTimeouts({ script: 60_000, pageLoad: 60_000 });
    await waitFor("the page", async () => ((await session.execute<string>("return document.readyState")) === "complete" ? true : undefined));
    return {
      session,
      home,
      display: xvfb.display,
      output: () => driver.child.output,
      displayOutput: () => xvfb.output(),
      driverPid: () => driver.child.proc.pid ?? 0,
      driverRunning: () => driver.child.running,
      signalDriver: (signal) => {
        if (driver.child.running) driver.child.proc.kill(signal);
      },
      stop: async () => {
        await session.delete().catch(() => undefined);
        await driver.stop();
        await xvfb.stop();
        home.remove();
      },
    };
  } catch (e) {
    const out = driver.child.output;
    await driver.stop();
    await xvfb.stop();
    throw new Error(`${String(e)}\n${out}`);
  }
}

// Starts, in the page, the update and a script that writes, as fast as it can, into every folder
// it can list below `roots`: a hostile package and a hostile program under the names an update's
// files could have, and over every hidden file it finds (where an update keeps its working
// files). A round starts with each download event and they go on after the download until the
// host ends. What it did is logged to the console (the host's output), which outlives the host:
// "[race] finished rounds=… written=…" at the download's end, "[race] round=…" after each round.
function startRaceDuringUpdate(session: WebDriverSession, rid: number, roots: string[], installDir: string, evilPackage: Buffer, evilProgram: string) {
  return session.execute<void>(
    `const [rid, roots, installDir, packageB64, program] = arguments;
     const ipc = window.__MIRELO_IPC__;
     const pkg = Uint8Array.from(atob(packageB64), (c) => c.charCodeAt(0));
     const prog = new TextEncoder().encode(program);
     const stats = { rounds: 0, written: 0, refused: 0, unlisted: 0 };
     const write = (p, bytes, mode) => ipc.invoke("plugin:fs|write_file", bytes, {
       headers: { path: encodeURIComponent(p), options: JSON.stringify(mode ? { mode } : {}) },
     }).then(() => stats.written++, () => stats.refused++);
     let running = false;
     async function round() {
       if (running) return;
       running = true;
       const folders = [...roots];
       for (let i = 0; i < folders.length && i < 500; i++) {
         const f = folders[i];
         const jobs = [write(f + "/package", pkg), write(f + "/" + "mirelo.tar.gz", pkg)];
         if (f !== installDir) jobs.push(write(f + "/mirelo", prog, 0o755));
         // A scope's own top folder can be written into but not listed.
         let entries = [];
         try { entries = await ipc.invoke("plugin:fs|read_dir", { path: f }); } catch (e) { stats.unlisted++; }
         for (const e of entries) {
           if (e.isDirectory) folders.push(f + "/" + e.name);
           else if (e.name.startsWith(".")) jobs.push(write(f + "/" + e.name, /package|download/.test(e.name) ? pkg : prog, 0o755));
         }
         await Promise.all(jobs);
       }
       stats.rounds++;
       console.log("[race] round=" + stats.rounds + " written=" + stats.written + " refused=" + stats.refused + " unlisted=" + stats.unlisted);
       running = false;
     }
     let finished = false;
     const ch = ipc.channel((m) => {
       round();
       if (m.event === "Finished" && !finished) {
         finished = true;
         console.log("[race] finished rounds=" + stats.rounds + " written=" + stats.written);
         (async () => { for (;;) { await round(); await new Promise((r) => setTimeout(r, 0)); } })();
       }
     });
     ipc.invoke("plugin:updater|download_and_install", { onEvent: ch, rid })
       .then(() => undefined, (error) => console.log("[race] the update failed: " + String(error)));`,
    [rid, roots, installDir, evilPackage.toString("base64"), evilProgram],
  );
}

// The update endpoint and a slow package download (64 KiB every 25 ms) on the service's port, where
// the host's built-in endpoint points. Its last part waits until `raced()` says the page has raced
// the download (by its own count, however slow the machine is), or until 90 s have passed;
// `hold.racedFirst` then says which came first.
async function slowReleaseServer(pkg: string, hold: { raced: () => boolean; racedFirst?: boolean }): Promise<http.Server> {
  const bytes = fs.readFileSync(pkg);
  const name = path.basename(pkg);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? "/", SERVICE);
    if (url.pathname === "/api/v1/mirelo/updater") {
      if (url.searchParams.get("current_version") !== currentVersion) {
        res.statusCode = 204;
        return res.end();
      }
      res.setHeader("Content-Type", "application/json");
      return res.end(JSON.stringify({
        version: nextVersion, notes: "修复了一些问题", pub_date: "2026-12-16T08:00:00Z",
        url: `${SERVICE}/slow/${name}`, signature: fs.readFileSync(`${pkg}.minisig`, "utf8"),
      }));
    }
    if (url.pathname === `/slow/${name}`) {
      res.setHeader("Content-Length", String(bytes.length));
      let at = 0;
      const holdUntil = Date.now() + 90_000;
      const next = () => {
        if (at >= bytes.length) return res.end();
        if (at + 65536 >= bytes.length && hold.racedFirst === undefined) {
          if (hold.raced()) hold.racedFirst = true;
          else if (Date.now() >= holdUntil) hold.racedFirst = false;
          else return setTimeout(next, 50);
        }
        res.write(bytes.subarray(at, at + 65536));
        at += 65536;
        setTimeout(next, 25);
      };
      return next();
    }
    res.statusCode = 503;
    res.end();
  });
  // The stopped service's port can take a moment to be free again.
  await waitFor(`127.0.0.1:${SERVICE_PORT} for the slow release server`, () =>
    new Promise<true | undefined>((resolve) => {
      server.once("error", () => resolve(undefined));
      server.listen(SERVICE_PORT, "127.0.0.1", () => resolve(true));
    }),
  );
  return server;
}

describe("an install among the user's own files, with a hostile page", () => {
  let home: TempHome;
  let userFolder: string;
  let slow: http.Server | undefined;

  afterAll(async () => {
    slow?.closeAllConnections();
    if (slow) await new Promise((r) => slow!.close(r));
  });
  const userFiles: Record<string, Buffer> = {};

  beforeAll(async () => {
    await endRelaunched().catch(() => undefined);
    await host?.stop().catch(() => undefined);
    host = undefined;
    home = makeTempHome("mirelo-e2e-update-home-");
    // The program unpacked flat into a folder of the user's, beside what they keep there.
    userFolder = path.join(home.root, "Downloads", "资料", "家里");
    fs.mkdirSync(userFolder, { recursive: true });
    fs.writeFileSync(path.join(userFolder, "..", "beside.txt"), "beside");
    for (const f of ["mirelo", "SumatraPDF"]) {
      fs.copyFileSync(path.join(appTestDir, f), path.join(userFolder, f));
      fs.chmodSync(path.join(userFolder, f), 0o755);
    }
    userFiles["family-photo.jpg"] = crypto.randomBytes(300_000);
    userFiles["school/report.pdf"] = Buffer.from("%PDF-1.7\n% report\n");
    userFiles["tax-2025.pdf"] = crypto.randomBytes(50_000);
    userFiles["mirelo-notes.txt"] = Buffer.from("我的笔记");
    for (const [f, bytes] of Object.entries(userFiles)) {
      fs.mkdirSync(path.dirname(path.join(userFolder, f)), { recursive: true });
      fs.writeFileSync(path.join(userFolder, f), bytes);
    }
    // The temporary folder inside the home too, so every folder the page can see is one the test
    // owns; the updater's own folder is in the home's state folder, outside them all.
    fs.mkdirSync(path.join(home.root, "tmp"));
    fs.rmSync(path.join(releases, nextVersion), { recursive: true, force: true });
    host = await launchIn(home, path.join(userFolder, "mirelo"), { TMPDIR: path.join(home.root, "tmp") });
  });

  test("the page racing writes into every folder it can reach: the genuine program runs and every user file is kept", async () => {
    const pkg = publish("修复了一些问题");
    await service?.stop();
    // A whole round of the page's race while the download is still under way.
    const hold: { raced: () => boolean; racedFirst?: boolean } = { raced: () => /\[race\] round=1 /.test(host?.output() ?? "") };
    slow = await slowReleaseServer(pkg, hold);
    // What the page would like to have run: a package and a program of its own.
    const marker = path.join(home.root, "HOSTILE-PROGRAM-RAN");
    const evilProgram = `#!/bin/sh\necho ran > '${marker}'\n`;
    const evilDir = path.join(tmp, "evil");
    for (const top of ["mirelo-9.9.9", "."]) {
      fs.mkdirSync(path.join(evilDir, top), { recursive: true });
      fs.writeFileSync(path.join(evilDir, top, "mirelo"), evilProgram, { mode: 0o755 });
    }
    execFileSync("tar", ["-czf", path.join(tmp, "evil.tar.gz"), "-C", evilDir, "mirelo-9.9.9", "mirelo"]);
    const evilPackage = fs.readFileSync(path.join(tmp, "evil.tar.gz"));

    const update = await checkNow(host!.session);
    expect(update?.version).toBe(nextVersion);
    const old = installedHosts(userFolder);
    expect(old.length).toBe(1);
    const address = inspectorAddress(old[0]);
    const stateDir = path.join(home.env.XDG_STATE_HOME, "dore.mirelo.app");
    // The install folder's parent too: there an update would once keep its download and stage.
    const roots = ["Downloads", "Downloads/资料", "Desktop", "Documents", "tmp"].map((d) => path.join(home.root, d)).concat([stateDir]);
    // The page can write beside the install folder, not into it.
    const probe = (p: string) =>
      host!.session.executeAsync<{ ok: boolean; value: unknown }>(
        `const [p, done] = arguments;
         window.__MIRELO_IPC__.invoke("plugin:fs|write_file", new Uint8Array([1]), {
           headers: { path: encodeURIComponent(p), options: "{}" },
         }).then((value) => done({ ok: true, value }), (value) => done({ ok: false, value }));`,
        [p],
      );
    const beside = await probe(path.join(home.root, "Downloads", "probe"));
    expect(beside.ok, String(beside.value)).toBe(true);
    expect(String((await probe(path.join(userFolder, "probe"))).value)).toMatch(/^forbidden path: /);
    await startRaceDuringUpdate(host!.session, update!.rid, roots, userFolder, evilPackage, evilProgram);

    // The old host ends after the download, which waits for the race (bound 90 s above).
    const r = await relaunched(old, address, userFolder, 150_000);
    try {
      // The page raced the download a whole round, writing, before its last part was sent. The
      // page's line at "Finished" is not awaited: the old web process can end before it prints.
      const out = host!.output();
      expect(out).not.toContain("[race] the update failed");
      const raceLog = out.split("\n").filter((l) => l.includes("[race]")).slice(0, 5).join("\n");
      expect(hold.racedFirst, `the page raced no whole round before the download's bound of 90 s\n${raceLog}`).toBe(true);
      const first = /\[race\] round=1 written=(\d+)/.exec(out);
      expect(Number(first?.[1] ?? 0), raceLog).toBeGreaterThan(0);
      const genuine = sha(path.join(tmp, "next", "mirelo"));
      expect(sha(`/proc/${r.pid}/exe`)).toBe(genuine);
      expect(sha(path.join(userFolder, "mirelo"))).toBe(genuine);
      expect((await r.session.invoke("plugin:app|version")).value).toBe(nextVersion);
      expect(fs.existsSync(marker)).toBe(false);
      // The page did write where it could: beside the install folder and in the other folders.
      for (const d of ["Downloads", "Downloads/资料", "Desktop", "Documents", "tmp"]) expect(fs.existsSync(path.join(home.root, d, "package")), d).toBe(true);
      expect(fs.readFileSync(path.join(userFolder, "..", "beside.txt"), "utf8")).toBe("beside");
      // Nothing of the update was ever kept beside the install folder.
      expect(fs.readdirSync(path.join(userFolder, "..")).filter((f) => f.startsWith("."))).toEqual([]);
      // Nothing reached the updater's own folder, and nothing of the download is left there.
      expect(fs.readdirSync(stateDir).filter((f) => f !== "logs")).toEqual(["update"]);
      expect(fs.readdirSync(path.join(stateDir, "update"))).toEqual([]);
      for (const [f, bytes] of Object.entries(userFiles)) expect(fs.readFileSync(path.join(userFolder, f)).equals(bytes), f).toBe(true);
      expect(fs.readFileSync(path.join(userFolder, "SumatraPDF")).equals(fs.readFileSync(path.join(tmp, "next", "SumatraPDF")))).toBe(true);
      // The install folder holds the user's files, the new program's and the list of them; no
      // working file of the update is left.
      const listed = fs.readdirSync(userFolder, { recursive: true }).map(String).filter((f) => !fs.statSync(path.join(userFolder, f)).isDirectory());
      expect(listed.sort()).toEqual([...Object.keys(userFiles), "mirelo", "SumatraPDF", ".mirelo-files"].sort());
      expect(fs.readFileSync(path.join(userFolder, ".mirelo-files"), "utf8").split("\n").filter((l) => l && !l.startsWith("#"))).toEqual(["SumatraPDF", "mirelo"]);
      expect(await checkNow(r.session)).toBeNull();
    } finally {
      await r.stop();
      await endRelaunched();
    }
  });
});
