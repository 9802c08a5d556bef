// The real host under Xvfb, driven through WebKitWebDriver: start-up, the embedded page, the call
// path and the dispatcher's answers.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { launchHost, PAGE_ORIGIN, type RunningHost } from "../lib/host";
import { waitFor } from "../lib/process";
import { descendants } from "../lib/procs";
import { webDist } from "../lib/paths";
import { serveStatic, type StaticServer } from "../lib/static-server";

function distFiles(dir = webDist): string[] {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? distFiles(path.join(dir, e.name)) : [path.join(dir, e.name)],
  );
}

let host: RunningHost;

beforeAll(async () => {
  host = await launchHost();
});

afterAll(async () => {
  await host?.stop();
});

describe("window and page", () => {
  test("the page comes from the embedded assets with its title", async () => {
    const s = host.session;
    expect(await s.title()).toBe("禾页 · ze，vaz");
    expect(await s.url()).toMatch(/^mirelo:\/\/localhost\//);
    const page = await s.execute<{ lang: string; root: boolean; app: unknown; ipc: string; opener: boolean }>(
      `return { lang: document.documentElement.lang, root: !!document.getElementById("root"),
                app: window.__MIRELO__, ipc: typeof window.__MIRELO_IPC__.invoke,
                opener: window.__MIRELO_OPENER__ === true };`,
    );
    expect(page).toEqual({
      lang: "zh-CN",
      root: true,
      app: expect.objectContaining({ version: "0.2.0", identifier: "dore.mirelo.app", windowLabel: "main" }),
      ipc: "function",
      opener: true,
    });
  });

  test("the window opens at 1280 x 820 and keeps its minimum size", async () => {
    const s = host.session;
    const rect = await s.windowRect();
    expect([rect.width, rect.height]).toEqual([1280, 820]);
    const shrunk = await s.setWindowRect({ width: 700, height: 400 });
    expect(shrunk.width).toBeGreaterThanOrEqual(1024);
    expect(shrunk.height).toBeGreaterThanOrEqual(640);
    await s.setWindowRect({ width: 1280, height: 820 });
  });

  test("a reload on one of the page's routes gets the entry document", async () => {
    const s = host.session;
    await s.navigate(`${PAGE_ORIGIN}/topic/abc?x=1`);
    expect(await s.title()).toBe("禾页 · ze，vaz");
    const same = await s.executeAsync<boolean>(`const done = arguments[0];
      Promise.all([fetch("/topic/abc?x=1").then((r) => r.text()), fetch("/index.html").then((r) => r.text())])
        .then(([a, b]) => done(a === b && a.includes('id="root"')), () => done(false));`);
    expect(same).toBe(true);
    await s.navigate(`${PAGE_ORIGIN}/`);
  });

  test("the main script is served with a fragment, its type and our origin's CORS header", async () => {
    const r = await host.session.executeAsync<{ same: boolean; type: string; acao: string | null; len: number }>(
      `const done = arguments[0];
       const src = document.querySelector('script[type="module"]').getAttribute("src");
       Promise.all([fetch(src + "#top"), fetch(src)]).then(async ([a, b]) => {
         const [ta, tb] = [await a.text(), await b.text()];
         done({ same: ta === tb, type: a.headers.get("content-type"), acao: a.headers.get("access-control-allow-origin"), len: ta.length });
       }, (e) => done({ same: false, type: String(e), acao: null, len: 0 }));`,
    );
    expect(r.same).toBe(true);
    expect(r.len).toBeGreaterThan(1000);
    expect(r.type).toMatch(/^text\/javascript/);
    expect(r.acao).toBe(PAGE_ORIGIN);
  });

  test("every file of the page's build is served whole from the executable", async () => {
    const want = Object.fromEntries(
      distFiles().map((f) => {
        const key = "/" + path.relative(webDist, f).split(path.sep).join("/");
        return [key, crypto.createHash("sha256").update(fs.readFileSync(f)).digest("hex")];
      }),
    );
    const got = await host.session.executeAsync<Record<string, string>>(
      `const [keys, done] = arguments;
       const hex = (b) => [...new Uint8Array(b)].map((x) => x.toString(16).padStart(2, "0")).join("");
       Promise.all(keys.map(async (k) => {
         const r = await fetch(k);
         return [k, r.ok ? hex(await crypto.subtle.digest("SHA-256", await r.arrayBuffer())) : "status " + r.status];
       })).then((rows) => done(Object.fromEntries(rows)), (e) => done({ error: String(e) }));`,
      [Object.keys(want)],
    );
    expect(got, "the host serves other files than web/dist holds (was the page rebuilt after the host? run make build)").toEqual(want);
  });

  test("unsafe asset paths get 404, never another file", async () => {
    const statuses = await host.session.executeAsync<Record<string, number | string>>(
      `const done = arguments[0];
       const paths = ["/assets%2findex.html", "/assets%2Findex.html", "/index.html%00", "/a%5cb", "/%00"];
       Promise.all(paths.map((p) => fetch(p).then((r) => r.status, (e) => "error " + e)))
         .then((s) => done(Object.fromEntries(paths.map((p, i) => [p, s[i]]))));`,
    );
    for (const [p, status] of Object.entries(statuses)) expect(status, p).toBe(404);
  });
});

describe("calls", () => {
  test("greet answers from the dispatcher", async () => {
    const r = await host.session.invoke("greet", { name: "小明" });
    expect(r.ok).toBe(true);
    expect(r.value).toMatch(/^Hello, 小明!/);
  });

  test("a name in the wrong case is not found", async () => {
    expect(await host.session.invoke("PRINT_PDF", {})).toEqual({ ok: false, value: "Command PRINT_PDF not found" });
  });

  test("a wrong argument type is rejected before any child starts", async () => {
    const driverPid = host.driverPid();
    const before = descendants(driverPid);
    const r = await host.session.invoke("print_pdf_native_dialog", { path: 5 });
    expect(r).toEqual({
      ok: false,
      value:
        "invalid args `path` for command `print_pdf_native_dialog`: invalid type: integer `5`, expected a string",
    });
    const started = [...descendants(driverPid)].filter(([pid, name]) => !before.has(pid) && !/^WebKit/.test(name));
    expect(started).toEqual([]);
  });

  test("unknown keys do not change how list_printers is answered", async () => {
    const plain = await host.session.invoke("list_printers", {});
    const extra = await host.session.invoke("list_printers", { unknown: 1, path: 5, printer: null });
    expect(extra.ok).toBe(plain.ok);
    if (extra.ok) expect(Array.isArray(extra.value)).toBe(true);
    else expect(String(extra.value)).not.toMatch(/invalid args|not found/);
  });

  test("plugin calls are refused until their service exists, raw bytes cross whole", async () => {
    const r = await host.session.executeAsync<{ plugin: unknown; raw: unknown; ms: number }>(
      `const done = arguments[0];
       const ipc = window.__MIRELO_IPC__;
       const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e }));
       (async () => {
         const plugin = await settle(ipc.invoke("plugin:nosuch|thing", {}));
         const bytes = new Uint8Array(20 * 1024 * 1024);
         for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;
         const t = performance.now();
         const raw = await settle(ipc.invoke("greet", bytes, { headers: { "X-Note": "raw" } }));
         done({ plugin, raw, ms: performance.now() - t });
       })();`,
    );
    expect(r.plugin).toEqual({ ok: false, e: expect.stringMatching(/not allowed|not found/) });
    expect(r.raw).toEqual({
      ok: false,
      e: "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a bytes payload",
    });
  });

  test("calls that do not come from the page's own script are refused", async () => {
    const r = await host.session.executeAsync<{ status: number; text: string } | string>(
      `const done = arguments[0];
       fetch("mirelo-ipc://localhost/greet", { method: "POST", headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ name: "x" }) })
         .then(async (res) => done({ status: res.status, text: await res.text() }), (e) => done("error " + e));`,
    );
    expect(r).toEqual({ status: 403, text: expect.stringMatching(/^IPC call refused/) });
  });

  test("a channel gets the host's messages in order and serialises to its id", async () => {
    const id = await host.session.execute<string>(
      `const seen = (window.__seen = []);
       window.__ch = window.__MIRELO_IPC__.channel((m) => seen.push(m));
       return JSON.parse(JSON.stringify({ onEvent: window.__ch })).onEvent;`,
    );
    // The statement the host evaluates for each message, run as a script of its own (the
    // page's policy refuses eval; the host's evaluation is not the page's).
    for (const m of [{ event: "Started", data: { contentLength: 3 } }, { event: "Progress", data: { chunkLength: 3 } }, { event: "Finished" }])
      await host.session.execute(`window.__MIRELO_IPC__&&window.__MIRELO_IPC__.__emit(${JSON.stringify(id)},${JSON.stringify(m)});`);
    const r = await host.session.execute<{ id: string; seen: unknown[] }>(
      `window.__ch.close();
       window.__MIRELO_IPC__.__emit(arguments[0], { event: "late" });
       return { id: arguments[0], seen: window.__seen };`,
      [id],
    );
    expect(r.id).toMatch(/^__CHANNEL__:\d+$/);
    expect(r.seen.map((m: any) => m.event)).toEqual(["Started", "Progress", "Finished"]);
  });

  // A page with no script of its own, to navigate from: our page, still starting (React draws after
  // the load event, and its router rewrites the history entry), could cancel the navigation away
  // from it on a loaded machine, and a check would then read our page instead of the one it went to.
  async function blankPage() {
    await host.session.navigate("about:blank");
    await waitFor(
      "a blank page",
      async () => ((await host.session.execute<string>("return location.href + ' ' + document.readyState")) === "about:blank complete" ? true : undefined),
      30_000,
    );
  }

  describe("a foreign page in the window", () => {
    let server: StaticServer;
    beforeAll(async () => {
      server = await serveStatic();
    });
    afterAll(async () => {
      await host.session.navigate(`${PAGE_ORIGIN}/`);
      await server?.close();
    });

    test("gets no IPC global and cannot call", async () => {
      await blankPage();
      await host.session.navigate(`${server.url}/`);
      const r = await host.session.executeAsync<{ ipc: string; call: string }>(
        `const done = arguments[0];
         fetch("mirelo-ipc://localhost/greet", { method: "POST", body: "{}" })
           .then((res) => done({ ipc: typeof window.__MIRELO_IPC__, call: "status " + res.status }),
                 (e) => done({ ipc: typeof window.__MIRELO_IPC__, call: "error" }));`,
      );
      expect(r.ipc).toBe("undefined");
      expect(r.call).not.toBe("status 200");
    });
  });

  describe("other hosts of our scheme", () => {
    beforeEach(blankPage);
    afterAll(async () => {
      await host.session.navigate(`${PAGE_ORIGIN}/`);
    });

    // (WebKit drops a user part, so "mirelo://user@localhost/" is our own page itself.)
    for (const url of ["mirelo://localhost:8080/", "mirelo://localhost:8080/index.html", "mirelo://other/"]) {
      test(`${url} gets no page, no host script and no token`, async () => {
        await host.session.navigate(url);
        const r = await host.session.execute<{ href: string; ipc: string; app: string; text: string }>(
          `return { href: location.href, ipc: typeof window.__MIRELO_IPC__, app: typeof window.__MIRELO__,
                    text: document.body ? document.body.innerText : "" };`,
        );
        expect(r).toMatchObject({ href: url, ipc: "undefined", app: "undefined" });
        expect(r.text).not.toContain("禾页");
      });
    }

    test("the asset handler answers our own page only for GET and HEAD", async () => {
      await host.session.navigate(`${PAGE_ORIGIN}/`);
      const r = await host.session.executeAsync<Record<string, number | string>>(
        `const done = arguments[0];
         const status = (url, method) => fetch(url, { method }).then((res) => res.status, () => "error");
         Promise.all([status("${PAGE_ORIGIN}/index.html", "GET"), status("${PAGE_ORIGIN}/index.html", "HEAD"),
                      status("${PAGE_ORIGIN}/index.html", "POST"), status("${PAGE_ORIGIN}/index.html", "PUT")])
           .then(([get, head, post, put]) => done({ get, head, post, put }));`,
      );
      expect(r).toEqual({ get: 200, head: 200, post: 405, put: 405 });
    });
  });
});
