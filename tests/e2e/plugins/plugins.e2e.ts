// The plugin services and the permission check through the real host under WebDriver.
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { build } from "esbuild";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchHost, type RunningHost } from "../lib/host";
import { repoRoot } from "../lib/paths";
import { freePort, sleep, waitFor } from "../lib/process";

const SERVICE_PORT = 10003;
const TITLE = "禾页 · ze，vaz";

let host: RunningHost;
let tmpDir: string;
let shellFetchBundle: string;
const servers: http.Server[] = [];
const hits: Record<string, string[]> = { service: [], other: [] };

function listen(port: number, name: string): Promise<http.Server> {
  return new Promise((resolve, reject) => {
    const srv = http.createServer((req, res) => {
      let body = "";
      req.on("data", (d) => (body += d));
      req.on("end", () => {
        hits[name].push(`${req.method} ${req.url}`);
        res.writeHead(200, { "Content-Type": "application/json", "X-Server": name });
        res.end(JSON.stringify({ code: 0, msg: "ok", data: { method: req.method, url: req.url, body, auth: req.headers.authorization ?? null } }));
      });
    });
    srv.once("error", reject);
    srv.listen(port, "127.0.0.1", () => resolve(srv));
  });
}

const appCache = () => path.join(host.home.env.XDG_CACHE_HOME, "dore.mirelo.app");

beforeAll(async () => {
  tmpDir = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-e2e-temp-"));
  // The shell fetch as the page bundles it, run inside the host's own page.
  const out = await build({
    stdin: {
      contents: `import { shellFetch } from "./web/bridge/http"; window.__shellHttp = { shellFetch };`,
      resolveDir: repoRoot,
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    write: false,
    target: "es2020",
  });
  shellFetchBundle = out.outputFiles[0].text;
  // The scope names this port; another suite's local service may still be letting go of it.
  const until = Date.now() + 20_000;
  for (;;) {
    try {
      servers.push(await listen(SERVICE_PORT, "service"));
      break;
    } catch (e) {
      if ((e as NodeJS.ErrnoException).code !== "EADDRINUSE") throw e;
      if (Date.now() > until) throw new Error(`port ${SERVICE_PORT} is held by another server; stop it and run again`);
      await sleep(500);
    }
  }
  // TEMP points at a folder of its own, so the throw-away home is outside every scope but its own.
  host = await launchHost({ env: { TMPDIR: tmpDir } });
});

afterAll(async () => {
  await host?.stop();
  for (const s of servers) await new Promise((r) => s.close(r));
  if (tmpDir) fs.rmSync(tmpDir, { recursive: true, force: true });
});

describe("the grant check", () => {
  test("plugin:fs|remove passes it", async () => {
    fs.mkdirSync(appCache(), { recursive: true });
    const file = path.join(appCache(), "to-remove.txt");
    fs.writeFileSync(file, "x");
    const r = await host.session.invoke("plugin:fs|remove", { path: file });
    expect(r).toEqual({ ok: true, value: null });
    expect(fs.existsSync(file)).toBe(false);
  });

  test("plugin:window|set_title is rejected with the full name and the title stays", async () => {
    const r = await host.session.invoke("plugin:window|set_title", { value: "changed" });
    expect(r).toEqual({ ok: false, value: "Command plugin:window|set_title not allowed by ACL" });
    expect(await host.session.invoke("plugin:window|title")).toEqual({ ok: true, value: TITLE });
    expect(await host.session.title()).toBe(TITLE);
  });

  test("plugin:app|version answers 0.2.0", async () => {
    expect(await host.session.invoke("plugin:app|version")).toEqual({ ok: true, value: "0.2.0" });
  });

  test("the directory codes of the page resolve to the XDG folders", async () => {
    expect(await host.session.invoke("plugin:path|resolve_directory", { directory: 16 })).toEqual({ ok: true, value: appCache() });
    expect(await host.session.invoke("plugin:path|resolve_directory", { directory: 7 })).toEqual({
      ok: true,
      value: path.join(host.home.root, "Downloads"),
    });
    expect(await host.session.invoke("plugin:path|join", { paths: [appCache(), "prints", "a.pdf"] })).toEqual({
      ok: true,
      value: path.join(appCache(), "prints", "a.pdf"),
    });
  });
});

describe("files", () => {
  test("mkdir and a 20 MB write_file into prints under the cache write identical bytes", async () => {
    const r = await host.session.executeAsync<{ ok: boolean; value: string }>(
      `const done = arguments[0];
       (async () => {
         const ipc = window.__MIRELO_IPC__;
         await ipc.invoke("plugin:fs|mkdir", { path: "prints", options: { baseDir: 16, recursive: true } });
         const bytes = new Uint8Array(20 * 1024 * 1024);
         let x = 2463534242;
         for (let i = 0; i < bytes.length; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; bytes[i] = x & 255; }
         await ipc.invoke("plugin:fs|write_file", bytes, {
           headers: { path: encodeURIComponent("prints/e2e-20mb.pdf"), options: JSON.stringify({ baseDir: 16 }) },
         });
         const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
         return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
       })().then((value) => done({ ok: true, value }), (value) => done({ ok: false, value: String(value) }));`,
    );
    expect(r.ok, String(r.value)).toBe(true);
    const file = path.join(appCache(), "prints", "e2e-20mb.pdf");
    const onDisk = fs.readFileSync(file);
    expect(onDisk.length).toBe(20 * 1024 * 1024);
    expect(crypto.createHash("sha256").update(onDisk).digest("hex")).toBe(r.value);
    // Only the finished file is left in the folder.
    expect(fs.readdirSync(path.dirname(file))).toEqual(["e2e-20mb.pdf"]);
  });

  test("calls go on in the order they came: a small write sent after a large one to the same file wins", async () => {
    const r = await host.session.executeAsync<{ ok: boolean; value: unknown }>(
      `const done = arguments[0];
       (async () => {
         const ipc = window.__MIRELO_IPC__;
         const headers = { path: encodeURIComponent("prints/order.bin"), options: JSON.stringify({ baseDir: 16 }) };
         await ipc.invoke("plugin:fs|mkdir", { path: "prints", options: { baseDir: 16, recursive: true } });
         // Neither is awaited before the other is sent; the large body takes longer to read.
         const big = ipc.invoke("plugin:fs|write_file", new Uint8Array(16 * 1024 * 1024).fill(1), { headers });
         const small = ipc.invoke("plugin:fs|write_file", new Uint8Array([7, 8, 9]), { headers });
         return Promise.all([big, small]);
       })().then((value) => done({ ok: true, value }), (value) => done({ ok: false, value: String(value) }));`,
    );
    expect(r).toEqual({ ok: true, value: [null, null] });
    const written = fs.readFileSync(path.join(appCache(), "prints", "order.bin"));
    expect(written.length).toBe(3);  // the large one, were they taken out of order
    expect([...written]).toEqual([7, 8, 9]);
  });

  // A large body goes in parts; one that is forged or never sent must not leave a half-written
  // file, and must not leave the call hanging.
  test.each([
    // Whichever of the two claimants comes second is refused.
    ["a part claiming another's bytes", "overlap", /^invalid IPC call: a part at byte (2097152|3145728) overlaps another$/],
    ["a part that never comes", "drop", /^IPC failure: the rest of the body stopped arriving$/],
  ])("a streamed write with %s fails and keeps the old file", async (_name, fault, error) => {
    const file = path.join(appCache(), "prints", `parts-${fault}.bin`);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, "old");
    const r = await host.session.executeAsync<{ ok: boolean; value: unknown; parts: number }>(
      `const [name, fault, done] = arguments;
       const real = window.fetch;
       let parts = 0;
       window.fetch = (url, init) => {
         const h = new Headers(init.headers);
         if (h.get("X-Mirelo-Body-Stream")) parts++;
         if (h.get("X-Mirelo-Body-Offset") === String(4 * 1024 * 1024)) {
           if (fault === "drop") return Promise.resolve(new Response(null, { status: 200 }));
           h.set("X-Mirelo-Body-Offset", String(3 * 1024 * 1024));
           return real(url, { ...init, headers: h });
         }
         return real(url, init);
       };
       window.__MIRELO_IPC__.invoke("plugin:fs|write_file", new Uint8Array(9 * 1024 * 1024).fill(5), {
         headers: { path: encodeURIComponent("prints/" + name), options: JSON.stringify({ baseDir: 16 }) },
       }).then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }))
         .then((v) => { window.fetch = real; done({ ...v, parts }); });`,
      [path.basename(file), fault],
    );
    expect(r.parts).toBeGreaterThan(1);  // the body did go in parts
    expect(r.ok).toBe(false);
    expect(String(r.value)).toMatch(error);
    expect(fs.readFileSync(file, "utf8")).toBe("old");
    expect(fs.readdirSync(path.dirname(file)).filter((n) => n.startsWith(".mirelo-"))).toEqual([]);
  }, 60_000);

  test("a command that takes no stream gets a large body whole, and answers it as it answers a small one", async () => {
    const r = await host.session.executeAsync<{ ok: boolean; value: unknown; parts: number }[]>(
      `const done = arguments[0];
       const real = window.fetch;
       let parts = 0;
       window.fetch = (url, init) => {
         if (new Headers(init.headers).get("X-Mirelo-Body-Stream")) parts++;
         return real(url, init);
       };
       const call = (cmd, n) => window.__MIRELO_IPC__.invoke(cmd, new Uint8Array(n).fill(3), { headers: { path: "x" } })
         .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }))
         .then((v) => ({ ...v, parts: (() => { const p = parts; parts = 0; return p; })() }));
       (async () => {
         const out = [];
         for (const cmd of ["plugin:fs|exists", "plugin:app|version"]) {
           out.push(await call(cmd, 3));
           out.push(await call(cmd, 9 * 1024 * 1024));
         }
         window.fetch = real;
         return out;
       })().then(done);`,
    );
    expect(r.map((a) => a.parts)).toEqual([0, 5, 0, 5]);
    // The large body arrived whole: the same answer as the small one, no transport error.
    expect(r[1]).toEqual({ ...r[0], parts: 5 });
    expect(r[3]).toEqual({ ...r[2], parts: 5 });
    expect(String(r[0].value)).not.toMatch(/IPC/);
  });

  test("a write outside every scope is refused and creates nothing", async () => {
    const outside = path.join(host.home.root, "Pictures", "nope", "x.pdf");
    const w = await host.session.executeAsync<{ ok: boolean; value: unknown }>(
      `const [p, done] = arguments;
       window.__MIRELO_IPC__.invoke("plugin:fs|write_file", new Uint8Array([1, 2, 3]), {
         headers: { path: encodeURIComponent(p), options: "{}" },
       }).then((value) => done({ ok: true, value }), (value) => done({ ok: false, value }));`,
      [outside],
    );
    expect(w).toEqual({ ok: false, value: `forbidden path: ${outside}` });
    const m = await host.session.invoke("plugin:fs|mkdir", { path: path.dirname(outside), options: { recursive: true } });
    expect(m).toEqual({ ok: false, value: `forbidden path: ${path.dirname(outside)}` });
    const traversal = path.join(appCache(), "..", "..", "escape.txt");
    const t = await host.session.invoke("plugin:fs|mkdir", { path: traversal });
    expect(t).toEqual({ ok: false, value: `forbidden path: ${traversal}` });
    expect(fs.existsSync(path.join(host.home.root, "Pictures"))).toBe(false);
    expect(fs.existsSync(path.join(host.home.root, "escape.txt"))).toBe(false);
  });

  test("bad raw-call headers get clear errors", async () => {
    const call = (headers: Record<string, string>) =>
      host.session.executeAsync<{ ok: boolean; value: unknown }>(
        `const [h, done] = arguments;
         window.__MIRELO_IPC__.invoke("plugin:fs|write_file", new Uint8Array([1]), { headers: h })
           .then((value) => done({ ok: true, value }), (value) => done({ ok: false, value }));`,
        [headers],
      );
    expect(await call({ options: "{}" })).toEqual({ ok: false, value: "missing `path` header" });
    expect(await call({ path: "a%zz", options: "{}" })).toEqual({ ok: false, value: "invalid `path` header: not URI-encoded text" });
    expect(await call({ path: "x.bin", options: "{baseDir" })).toEqual({ ok: false, value: "invalid `options` header: not JSON" });
  });
});

describe("the shell fetch", () => {
  async function pageFetch(url: string, init: Record<string, unknown> = {}) {
    // The bundle is part of the script itself: the page's policy refuses eval.
    return host.session.executeAsync<{ ok: boolean; value: any }>(
      `${shellFetchBundle}
       const [url, init, done] = arguments;
       window.__shellHttp.shellFetch(url, init).then(async (res) => ({
         status: res.status, statusText: res.statusText, server: res.headers.get("x-server"), json: await res.json(),
       })).then((value) => done({ ok: true, value }), (e) => done({ ok: false, value: String((e && e.message) || e) }));`,
      [url, init],
    );
  }

  test("reaches the server on 127.0.0.1:10003", async () => {
    const r = await pageFetch(`http://127.0.0.1:${SERVICE_PORT}/api/v1/ping?x=1`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: "Bearer t" },
      body: JSON.stringify({ a: 1 }),
    });
    expect(r.ok, JSON.stringify(r.value)).toBe(true);
    expect(r.value).toMatchObject({
      status: 200,
      statusText: "OK",
      server: "service",
      json: { code: 0, data: { method: "POST", url: "/api/v1/ping?x=1", body: '{"a":1}', auth: "Bearer t" } },
    });
  });

  test("is refused on any other port", async () => {
    const port = await freePort();
    servers.push(await listen(port, "other"));
    const url = `http://127.0.0.1:${port}/api/v1/ping`;
    expect(await pageFetch(url)).toEqual({ ok: false, value: `url not allowed on the configured scope: ${url}` });
    expect(await pageFetch("http://127.0.0.1:100030/")).toEqual({
      ok: false,
      value: "url not allowed on the configured scope: http://127.0.0.1:100030/",
    });
    expect(hits.other).toEqual([]);
  });
});

// The desktop's default program for web and mail addresses, replaced by a recorder in the
// throw-away home (GIO reads these files when it first looks for a handler).
function installRecorder(): string {
  const opened = path.join(host.home.root, "opened.txt");
  const script = path.join(host.home.root, "record.sh");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  const apps = path.join(host.home.env.XDG_DATA_HOME, "applications");
  fs.mkdirSync(apps, { recursive: true });
  const schemes = ["http", "https", "mailto", "tel"].map((s) => `x-scheme-handler/${s}`);
  fs.writeFileSync(
    path.join(apps, "mirelo-recorder.desktop"),
    `[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=${script} %u\nMimeType=${schemes.join(";")};\n`,
  );
  fs.writeFileSync(
    path.join(host.home.env.XDG_CONFIG_HOME, "mimeapps.list"),
    `[Default Applications]\n${schemes.map((s) => `${s}=mirelo-recorder.desktop`).join("\n")}\n`,
  );
  return opened;
}

describe("the opener", () => {
  test("a _blank link click goes to the default program and the page stays", async () => {
    const opened = installRecorder();
    const before = await host.session.url();
    const r = await host.session.execute<boolean>(
      `const a = document.createElement("a");
       a.href = "https://example.org/from-link?x=1"; a.target = "_blank"; a.textContent = "link";
       document.body.appendChild(a);
       const ev = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
       a.dispatchEvent(ev);
       a.remove();
       return ev.defaultPrevented;`,
    );
    expect(r).toBe(true);
    await waitFor("the default program", async () =>
      fs.existsSync(opened) && fs.readFileSync(opened, "utf8").includes("https://example.org/from-link?x=1") ? true : undefined,
    );
    expect(await host.session.url()).toBe(before);
    expect(await host.session.invoke("plugin:opener|open_url", { url: "mailto:a@example.org" })).toEqual({ ok: true, value: null });
    await waitFor("the mail address", async () =>
      fs.readFileSync(opened, "utf8").includes("mailto:a@example.org") ? true : undefined,
    );
  });


  test("refuses schemes outside its scope and local paths", async () => {
    for (const url of ["file:///etc/hosts", "smb://server/share"]) {
      expect(await host.session.invoke("plugin:opener|open_url", { url })).toEqual({ ok: false, value: `Not allowed to open url ${url}` });
    }
    expect(await host.session.invoke("plugin:opener|open_path", { path: "/etc/hosts" })).toEqual({
      ok: false,
      value: "Not allowed to open path /etc/hosts",
    });
  });
});

// Last: it ends the host.
describe("the process service", () => {
  test("exit ends the application", async () => {
    // The answer may or may not reach the page before the window goes.
    const r = await host.session.invoke("plugin:process|exit", { code: 0 }).catch(() => ({ ok: true, value: null }));
    expect(r).toEqual({ ok: true, value: null });
    await waitFor("the window to close", async () => {
      try {
        await host.session.title();
        return undefined;
      } catch {
        return true;
      }
    });
  });
});
