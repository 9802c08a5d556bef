// A hostile page against the real host: every way out of the file scope that has worked before,
// the program's own folder, set-id modes, pipes, deep JSON and forged call tokens. Each probe
// checks that nothing outside was written, read or removed, and the refusal text.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchHost, type RunningHost } from "../lib/host";
import { testHost } from "../lib/paths";
import { sleep, waitFor } from "../lib/process";

type Settled = { ok: boolean; value: any };

let host: RunningHost;
let temp: string; // the host's TMPDIR: "$TEMP/**" is in scope
let outside: string; // outside every scope
let install: string; // the host's own folder, unpacked inside the temp folder
let outsideBefore: string[];

function tree(dir: string): string[] {
  const out: string[] = [];
  const walk = (d: string) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      out.push(path.relative(dir, p) + (e.isDirectory() ? "/" : `=${fs.readFileSync(p, "utf8")}`));
      if (e.isDirectory()) walk(p);
    }
  };
  walk(dir);
  return out.sort();
}

function expectOutsideUntouched() {
  expect(tree(outside)).toEqual(outsideBefore);
}

const sha = (file: string) => crypto.createHash("sha256").update(fs.readFileSync(file)).digest("hex");

// write_file as the page makes it: the bytes as the body, the path and options in headers.
function writeRaw(p: string, bytes: number[], options: Record<string, unknown> = {}): Promise<Settled> {
  return host.session.executeAsync<Settled>(
    `const [p, bytes, options, done] = arguments;
     window.__MIRELO_IPC__.invoke("plugin:fs|write_file", new Uint8Array(bytes), {
       headers: { path: encodeURIComponent(p), options: JSON.stringify(options) },
     }).then((value) => done({ ok: true, value: null }), (value) => done({ ok: false, value }));`,
    [p, bytes, options],
  );
}

const invoke = (cmd: string, args: unknown) => host.session.invoke(cmd, args) as Promise<Settled>;

beforeAll(async () => {
  temp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-e2e-escape-temp-"));
  outside = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-e2e-escape-outside-"));
  fs.writeFileSync(path.join(outside, "secret.txt"), "secret");
  fs.mkdirSync(path.join(outside, "keep"));
  fs.writeFileSync(path.join(outside, "keep", "k.txt"), "k");
  outsideBefore = tree(outside);
  // Unpacked below the temp folder, as a download would be.
  install = path.join(temp, "unpacked");
  fs.mkdirSync(install);
  fs.copyFileSync(testHost, path.join(install, "mirelo"));
  fs.chmodSync(path.join(install, "mirelo"), 0o755);
  host = await launchHost({ binary: path.join(install, "mirelo"), env: { TMPDIR: temp } });
});

afterAll(async () => {
  await host?.stop();
  for (const d of [temp, outside]) if (d) fs.rmSync(d, { recursive: true, force: true });
});

describe("links", () => {
  test("a path through a missing folder and '..' to a link is refused by every command", async () => {
    fs.symlinkSync(outside, path.join(temp, "out"));
    fs.symlinkSync("/proc/self", path.join(temp, "proc"));
    fs.writeFileSync(path.join(temp, "mine.txt"), "mine");
    const via = path.join(temp, "missing") + "/../out";
    const env = path.join(temp, "missing") + "/../proc/environ";
    const cases: Array<[string, unknown, string]> = [
      ["plugin:fs|read_file", { path: `${via}/secret.txt` }, `${via}/secret.txt`],
      ["plugin:fs|read_file", { path: env }, env],
      ["plugin:fs|read_dir", { path: via }, via],
      ["plugin:fs|mkdir", { path: `${via}/made`, options: { recursive: true } }, `${via}/made`],
      ["plugin:fs|truncate", { path: `${via}/secret.txt` }, `${via}/secret.txt`],
      ["plugin:fs|remove", { path: `${via}/keep`, options: { recursive: true } }, `${via}/keep`],
      ["plugin:fs|stat", { path: `${via}/secret.txt` }, `${via}/secret.txt`],
      ["plugin:fs|copy_file", { fromPath: `${via}/secret.txt`, toPath: path.join(temp, "stolen") }, `${via}/secret.txt`],
      ["plugin:fs|rename", { oldPath: `${via}/secret.txt`, newPath: path.join(temp, "stolen") }, `${via}/secret.txt`],
      ["plugin:fs|rename", { oldPath: path.join(temp, "mine.txt"), newPath: `${via}/planted` }, `${via}/planted`],
    ];
    for (const [cmd, args, named] of cases) {
      expect(await invoke(cmd, args), `${cmd} ${JSON.stringify(args)}`).toEqual({ ok: false, value: `forbidden path: ${named}` });
    }
    for (const name of ["new.txt", "secret.txt"]) {
      expect(await writeRaw(`${via}/${name}`, [1])).toEqual({ ok: false, value: `forbidden path: ${via}/${name}` });
    }
    expectOutsideUntouched();
    expect(fs.existsSync(path.join(temp, "stolen"))).toBe(false);
    expect(fs.readFileSync(path.join(temp, "mine.txt"), "utf8")).toBe("mine");
  });

  test("a folder swapped for a link while the page writes and removes lets nothing out", async () => {
    const race = path.join(temp, "race");
    fs.mkdirSync(path.join(race, "dir", "keep"), { recursive: true });
    // Swaps race/dir between a real folder and a link to the outside until killed (at most 90 s),
    // holding each state 0, 1 or 2 ms in turn: calls meet both states and swaps land mid-call,
    // and however loaded the machine is the real folder is there long enough for calls to pass.
    const swapper: ChildProcess = spawn(
      process.execPath,
      [
        "-e",
        `const fs = require("fs"); const [race, outside] = process.argv.slice(1); const end = Date.now() + 90000;
         const pause = new Int32Array(new SharedArrayBuffer(4));
         for (let i = 0; Date.now() < end; i++) {
           try { fs.renameSync(race + "/dir", race + "/real"); fs.symlinkSync(outside, race + "/dir"); } catch {}
           Atomics.wait(pause, 0, 0, i % 3);
           try { fs.unlinkSync(race + "/dir"); fs.renameSync(race + "/real", race + "/dir"); } catch {}
           Atomics.wait(pause, 0, 0, (i + 1) % 3);
         }`,
        race,
        outside,
      ],
      { stdio: "ignore" },
    );
    // The page races until enough calls went each way, or until the bound (under the script
    // time-out of the session): on a machine busy enough to reach it the failure says so.
    const want = 10;
    const boundMs = 45_000;
    let r: Settled;
    try {
      r = await host.session.executeAsync<Settled>(
        `const [want, boundMs, done] = arguments;
         (async () => {
           const ipc = window.__MIRELO_IPC__;
           const counts = { written: 0, removed: 0, refused: 0, calls: 0, boundReached: false };
           const end = Date.now() + boundMs;
           for (let i = 0; counts.written + counts.removed < want || counts.refused < want; i++) {
             if (Date.now() > end) { counts.boundReached = true; break; }
             const results = await Promise.allSettled([
               ipc.invoke("plugin:fs|write_file", new Uint8Array([1]), {
                 headers: { path: encodeURIComponent("race/dir/f" + i), options: JSON.stringify({ baseDir: 12 }) },
               }),
               ipc.invoke("plugin:fs|remove", { path: "race/dir/keep", options: { baseDir: 12, recursive: true } }),
               ipc.invoke("plugin:fs|mkdir", { path: "race/dir/keep", options: { baseDir: 12 } }),
             ]);
             counts.calls += 3;
             if (results[0].status === "fulfilled") counts.written++;
             if (results[1].status === "fulfilled") counts.removed++;
             for (const x of results) if (x.status === "rejected" && String(x.reason).startsWith("forbidden path: ")) counts.refused++;
           }
           return counts;
         })().then((value) => done({ ok: true, value }), (value) => done({ ok: false, value: String(value) }));`,
        [want, boundMs],
      );
    } finally {
      swapper.kill("SIGKILL");
    }
    expect(r.ok, String(r.value)).toBe(true);
    expectOutsideUntouched();
    // The race really ran: calls went through while others met the link.
    expect(r.value.boundReached, `the ${boundMs / 1000} s bound passed before ${want} calls went each way: ${JSON.stringify(r.value)}`).toBe(false);
    expect(r.value.written + r.value.removed).toBeGreaterThanOrEqual(want);
    expect(r.value.refused).toBeGreaterThanOrEqual(want);
  });
});

describe("a drag the page starts", () => {
  // The host window on the test display and an element's place on the screen.
  function xdo(args: string[]): string {
    return execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: host.display }, encoding: "utf8", stdio: "pipe" }).trim();
  }
  async function screenPoint(selector: string): Promise<{ x: number; y: number }> {
    const win = xdo(["search", "--onlyvisible", "--name", "ze"]).split("\n")[0];
    const geo = xdo(["getwindowgeometry", "--shell", win]);
    const wx = Number(/X=(\d+)/.exec(geo)![1]);
    const wy = Number(/Y=(\d+)/.exec(geo)![1]);
    const r = await host.session.execute<{ x: number; y: number }>(
      `const b = document.querySelector(arguments[0]).getBoundingClientRect();
       return { x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) };`,
      [selector],
    );
    return { x: wx + r.x, y: wy + r.y };
  }

  // Drags an element whose drag carries the outside folder's file: address over the page, then
  // drops it on a zone that takes drops, or cancels with Escape. Answers the page's drag events.
  async function dragOutsideFolder(finish: "drop" | "cancel"): Promise<string[]> {
    await host.session.execute(
      `document.getElementById("e2e-drag")?.remove(); document.getElementById("e2e-zone")?.remove();
       window.__dragLog = [];
       // WebKit will not drag a file: link from our page, but a page can put any address list in a drag.
       const a = document.createElement("div");
       a.id = "e2e-drag"; a.textContent = "folder"; a.draggable = true;
       a.style.cssText = "position:fixed;left:40px;top:40px;width:160px;height:60px;display:block;background:#fc0;z-index:99999";
       a.addEventListener("dragstart", (e) => { e.dataTransfer.setData("text/uri-list", arguments[0]); e.dataTransfer.setData("text/plain", arguments[0]); });
       const zone = document.createElement("div");
       zone.id = "e2e-zone";
       zone.style.cssText = "position:fixed;left:300px;top:200px;width:240px;height:160px;background:#0cf;z-index:99999";
       window.__overZone = 0;
       zone.addEventListener("dragover", (e) => { e.preventDefault(); window.__overZone++; });
       zone.addEventListener("drop", (e) => { e.preventDefault(); window.__dragLog.push("drop"); });
       a.addEventListener("dragstart", () => window.__dragLog.push("dragstart"));
       a.addEventListener("dragend", () => window.__dragLog.push("dragend"));
       document.body.append(a, zone);`,
      [`file://${outside}/`],
    );
    const from = await screenPoint("#e2e-drag");
    const to = await screenPoint("#e2e-zone");
    xdo(["mousemove", String(from.x), String(from.y)]);
    xdo(["mousedown", "1"]);
    for (let i = 1; i <= 12; i++) {
      xdo(["mousemove", String(from.x + ((to.x - from.x) * i) / 12), String(from.y + ((to.y - from.y) * i) / 12)]);
      await sleep(60);
    }
    // GTK drops where the destination last answered a motion: move over the zone until the page
    // has taken two motions there, so the answer to the first has reached GTK.
    let dx = 4;
    await waitFor("the zone to take the drag's motions", async () => {
      xdo(["mousemove", String(to.x + dx), String(to.y)]);
      dx = -dx;
      return (await host.session.execute<number>("return window.__overZone;")) >= 2 ? true : undefined;
    }, 60_000);
    if (finish === "cancel") {
      // The button is let go only once the cancel has ended the drag, so it cannot drop.
      xdo(["key", "Escape"]);
      await waitFor("the cancelled drag to end", async () =>
        (await host.session.execute<string[]>("return window.__dragLog;")).includes("dragend") ? true : undefined, 30_000);
    }
    xdo(["mouseup", "1"]);
    return waitFor("the drag to end", async () => {
      const log = await host.session.execute<string[]>("return window.__dragLog;");
      return log.includes("dragend") ? log : undefined;
    }, 10_000);
  }

  test.each(["drop", "cancel"] as const)("ended by a %s does not widen the scope", async (finish) => {
    const log = await dragOutsideFolder(finish);
    expect(log[0]).toBe("dragstart");
    if (finish === "drop") expect(log, JSON.stringify(log)).toContain("drop");
    const target = path.join(outside, `dragged-${finish}.txt`);
    expect(await writeRaw(target, [1])).toEqual({ ok: false, value: `forbidden path: ${target}` });
    expect(await invoke("plugin:fs|read_file", { path: path.join(outside, "secret.txt") })).toEqual({
      ok: false,
      value: `forbidden path: ${path.join(outside, "secret.txt")}`,
    });
    expectOutsideUntouched();
  });
});

describe("the program's own folder inside a scope", () => {
  test("cannot be written, emptied, removed or moved", async () => {
    const exe = path.join(install, "mirelo");
    const before = sha(exe);
    fs.writeFileSync(path.join(temp, "other.txt"), "o");
    expect(await writeRaw(exe, [0x7f, 0x45, 0x4c, 0x46])).toEqual({ ok: false, value: `forbidden path: ${exe}` });
    expect(await writeRaw(path.join(install, "new"), [1])).toEqual({ ok: false, value: `forbidden path: ${path.join(install, "new")}` });
    const cases: Array<[string, unknown, string]> = [
      ["plugin:fs|truncate", { path: exe }, exe],
      ["plugin:fs|mkdir", { path: path.join(install, "sub"), options: { recursive: true } }, path.join(install, "sub")],
      ["plugin:fs|remove", { path: exe }, exe],
      ["plugin:fs|remove", { path: install, options: { recursive: true } }, install],
      ["plugin:fs|rename", { oldPath: install, newPath: path.join(temp, "moved") }, install],
      ["plugin:fs|rename", { oldPath: path.join(temp, "other.txt"), newPath: exe }, exe],
      ["plugin:fs|copy_file", { fromPath: path.join(temp, "other.txt"), toPath: exe }, exe],
    ];
    for (const [cmd, args, named] of cases) {
      expect(await invoke(cmd, args), `${cmd} ${JSON.stringify(args)}`).toEqual({ ok: false, value: `forbidden path: ${named}` });
    }
    expect(sha(exe)).toBe(before);
    expect(fs.readdirSync(install)).toEqual(["mirelo"]);
    // Beside it, the temp folder is still the page's.
    expect(await writeRaw(path.join(temp, "beside.txt"), [1])).toEqual({ ok: true, value: null });
  });
});

describe("bad input", () => {
  test("a set-uid, set-gid mode reaches the file as permission bits less the umask", async () => {
    const mask = process.umask(); // the host inherits it through the driver
    expect(await writeRaw("suid.bin", [1], { baseDir: 12, mode: 0o6777 })).toEqual({ ok: true, value: null });
    const mode = fs.statSync(path.join(temp, "suid.bin")).mode & 0o7777;
    expect(mode & 0o7000).toBe(0);
    expect(mode).toBe(0o777 & ~mask);
  });

  test("names of 248 to 255 bytes can be written", async () => {
    for (const n of [248, 255]) {
      const name = "页".repeat(Math.floor(n / 3)) + "a".repeat(n % 3); // n bytes in UTF-8
      expect(Buffer.byteLength(name)).toBe(n);
      expect(await writeRaw(name, [n], { baseDir: 12 }), `${n} bytes`).toEqual({ ok: true, value: null });
      expect([...fs.readFileSync(path.join(temp, name))]).toEqual([n]);
    }
  });

  test("a read of a pipe is refused at once and the other file commands stay answerable", async () => {
    const pipe = path.join(temp, "pipe");
    execFileSync("mkfifo", [pipe]);
    const r = await host.session.executeAsync<Settled>(
      `const [pipe, done] = arguments;
       const ipc = window.__MIRELO_IPC__;
       const settle = (p) => p.then((value) => ({ ok: true }), (value) => ({ ok: false, value }));
       const read = settle(ipc.invoke("plugin:fs|read_file", { path: pipe }));
       const write = settle(ipc.invoke("plugin:fs|write_file", new Uint8Array([9]), {
         headers: { path: encodeURIComponent("after-pipe.txt"), options: JSON.stringify({ baseDir: 12 }) },
       }));
       const limit = new Promise((r) => setTimeout(() => r("still waiting"), 10000));
       Promise.race([Promise.all([read, write]), limit])
         .then((value) => done({ ok: true, value }), (value) => done({ ok: false, value: String(value) }));`,
      [pipe],
    );
    expect(r.value).toEqual([{ ok: false, value: `not a regular file: ${pipe}` }, { ok: true }]);
    expect([...fs.readFileSync(path.join(temp, "after-pipe.txt"))]).toEqual([9]);
  });

  test("JSON nested 100,000 deep is refused and the host goes on answering", async () => {
    const deep = "[".repeat(100_000) + "]".repeat(100_000);
    const refusal = "invalid IPC call: JSON nested deeper than 256 levels";
    // The page's own invoke, its JSON body replaced on the way out (the call keeps its token).
    const r = await host.session.executeAsync<Settled[]>(
      `const [deep, done] = arguments;
       const ipc = window.__MIRELO_IPC__;
       const real = window.fetch;
       window.fetch = (url, init) => real(url, { ...init, body: '{"name":' + deep + "}" });
       const settle = (p) => p.then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
       (async () => {
         const out = [await settle(ipc.invoke("greet", { name: "x" })),
                      await settle(ipc.invoke("plugin:fs|mkdir", { path: "deep", options: { baseDir: 12 } }))];
         window.fetch = real;
         out.push(await settle(ipc.invoke("plugin:fs|write_file", new Uint8Array([1]), {
           headers: { path: "deep.bin", options: '{"baseDir":12,"x":' + deep + "}" },
         })));
         out.push(await settle(ipc.invoke("greet", { name: "still here" })));
         return out;
       })().then(done, (e) => done([{ ok: false, value: String(e) }]));`,
      [deep],
    );
    expect(r[0]).toEqual({ ok: false, value: refusal });
    expect(r[1]).toEqual({ ok: false, value: refusal });
    expect(r[2]).toEqual({ ok: false, value: "invalid `options` header: JSON nested deeper than 256 levels" });
    expect(r[3]).toEqual({ ok: true, value: expect.stringMatching(/^Hello, still here!/) });
    expect(fs.existsSync(path.join(temp, "deep"))).toBe(false);
    expect(fs.existsSync(path.join(temp, "deep.bin"))).toBe(false);
  });

  test("a call with a wrong token of the same length or of another length is refused", async () => {
    const r = await host.session.executeAsync<{ token: string; answers: Array<{ status: number; text: string }> }>(
      `const done = arguments[0];
       const real = window.fetch;
       let token = "";
       window.fetch = (url, init) => { token = new Headers(init.headers).get("X-Mirelo-Ipc-Token"); return real(url, init); };
       (async () => {
         await window.__MIRELO_IPC__.invoke("greet", { name: "x" });
         window.fetch = real;
         const flip = (c) => (c === "0" ? "1" : "0");
         const wrong = [token.slice(0, -1) + flip(token.slice(-1)), flip(token[0]) + token.slice(1),
                        token + "0", token.slice(0, -1), "", token.toUpperCase() === token ? "x" : token.toUpperCase()];
         const answers = [];
         for (const t of [...wrong, token]) {
           const res = await real("mirelo-ipc://localhost/greet", { method: "POST",
             headers: { "Content-Type": "application/json", "X-Mirelo-Ipc-Token": t }, body: JSON.stringify({ name: "t" }) });
           answers.push({ status: res.status, text: await res.text() });
         }
         return { token, answers };
       })().then(done, (e) => done({ token: "", answers: [{ status: 0, text: String(e) }] }));`,
    );
    expect(r.token).toMatch(/^[0-9a-f]{48}$/);
    const refused = { status: 403, text: "IPC call refused: missing or wrong call token" };
    expect(r.answers.slice(0, -1)).toEqual(Array(6).fill(refused));
    // The same request with the real token goes through: the refusals are the token's.
    expect(r.answers.at(-1)).toEqual({ status: 200, text: expect.stringMatching(/^"Hello, t!/) });
  });

  // A large body goes in parts, each its own request: every part carries the token, and a part
  // without it (or with another) is refused before its bytes are taken, so nothing is written.
  test.each([["no", "none"], ["a wrong", "wrong"]])("a streamed write with %s token on its parts is refused and writes nothing", async (_name, forge) => {
    const file = path.join(temp, `forged-${forge}.bin`);
    const r = await host.session.executeAsync<{ ok: boolean; value: unknown; parts: number; forged: number }>(
      `const [file, forge, done] = arguments;
       const real = window.fetch;
       let parts = 0, forged = 0;
       window.fetch = (url, init) => {
         const h = new Headers(init.headers);
         if (h.get("X-Mirelo-Body-Stream")) parts++;
         if (h.has("X-Mirelo-Ipc-Token")) {
           forged++;
           if (forge === "none") h.delete("X-Mirelo-Ipc-Token");
           else h.set("X-Mirelo-Ipc-Token", h.get("X-Mirelo-Ipc-Token").split("").reverse().join(""));
         }
         return real(url, { ...init, headers: h });
       };
       window.__MIRELO_IPC__.invoke("plugin:fs|write_file", new Uint8Array(9 * 1024 * 1024).fill(5), {
         headers: { path: encodeURIComponent(file), options: "{}" },
       }).then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }))
         .then((v) => { window.fetch = real; done({ ...v, parts, forged }); });`,
      [file, forge],
    );
    expect(r.parts).toBeGreaterThan(1);  // the body did go in parts, each one forged
    expect(r.forged).toBeGreaterThanOrEqual(r.parts);
    expect(r.ok).toBe(false);
    expect(String(r.value)).toMatch(/IPC call refused: missing or wrong call token/);
    expect(fs.existsSync(file)).toBe(false);
    expect(fs.readdirSync(temp).filter((n) => n.startsWith(".mirelo-"))).toEqual([]);
  }, 60_000);
});
