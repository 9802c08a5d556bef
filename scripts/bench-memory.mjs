// Memory benchmark (not a test): the host against WebKitGTK's MiniBrowser showing the same page,
// both driven by WebKitWebDriver, signed in to the local service. PSS summed over each program's
// processes (shared pages counted once) at three points:
//   home    signed in, home page, 15 s after its cards showed: past the document worker's start
//           8 s after load (at 5 s it had started in some runs and not in others)
//   drawers the third drawer open with its preview, 5 s after (two drawers opened and closed before)
//   closed  5 s after that drawer was closed
// Each round runs every program once, a different one first each round, and gives a ratio per
// point; prints min / median / max, the web process's PSS by kind of page (anonymous: heaps,
// workers, decoded images; file: libraries) and each program's processes at the last round. PSS splits a library's pages among
// every process on the machine that maps them, so it moves with whatever else runs there; the
// private pages (USS, mapped by no other process) are printed beside it, free of that.
// MIRELO_BENCH_AGAINST=<another test host> runs that host too, in turn with the two others, and
// prints this host against it per round (an A/B of two builds: copy the old build/app-test/mirelo
// aside before building the new one). MIRELO_BENCH_DETAIL=1 also prints, for the web process of
// each program's last run, its largest mappings by PSS. MIRELO_BENCH_DIST=<folder> is the page
// MiniBrowser shows (default web/dist): the page the host under test embeds.
// The page reaches its service only at 127.0.0.1:10003: run through bench-memory.sh, which gives
// the run a private network (and a display).
// Usage: node scripts/bench-memory.mjs [rounds]
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const pairs = Number(process.argv[2] ?? process.env.RUNS ?? 3);
const host = process.env.MIRELO_BENCH_HOST ?? path.join(repo, "build/app-test/mirelo");
const against = process.env.MIRELO_BENCH_AGAINST;
const detail = process.env.MIRELO_BENCH_DETAIL === "1";
const service = path.join(repo, "build/app/mirelo-localservice");
const miniBrowser =
  process.env.MINIBROWSER ??
  ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/libexec/webkit2gtk-4.1/MiniBrowser"].find((p) =>
    fs.existsSync(p),
  );
// the page MiniBrowser is shown: the one the host embeds (another when the host was built elsewhere)
const dist = process.env.MIRELO_BENCH_DIST ?? path.join(repo, "web/dist");
const SERVICE = "http://127.0.0.1:10003";
const SETTLE_MS = 5000;
const HOME_SETTLE_MS = 15_000;

for (const [what, file] of [
  ["the test host", host],
  ["the local service", service],
  ["web/dist", path.join(dist, "index.html")],
  ...(against ? [["the host to compare with", against]] : []),
])
  if (!fs.existsSync(file)) throw new Error(`${what} is missing (${file}); run make build first`);
if (!miniBrowser) throw new Error("MiniBrowser not found (package libwebkit2gtk-4.1-0 ships it)");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitFor(what, fn, timeoutMs = 60_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    let v;
    try {
      v = await fn();
    } catch (e) {
      if (Date.now() > end) throw e;
    }
    if (v !== undefined) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
const freePort = () =>
  new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

// ---- processes and their memory ----

function processes() {
  const all = new Map();
  for (const e of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(e)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${e}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      all.set(Number(e), { ppid: Number(stat.slice(close + 2).split(" ")[1]), comm: stat.slice(stat.indexOf("(") + 1, close) });
    } catch {}
  }
  return all;
}
function below(root) {
  const all = processes();
  const out = new Map();
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, p] of all)
      if ((p.ppid === root || out.has(p.ppid)) && !out.has(pid)) (out.set(pid, p.comm), (grew = true));
  }
  return out;
}
// The web process's largest mappings by PSS: anonymous ones (JS heaps, malloc arenas, decoded
// images) by their permissions and size, file ones by their file.
function largestMappings(pid, count = 8) {
  const maps = [];
  let cur = null;
  for (const line of fs.readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      cur = { size: (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1024, perms: head[3], name: head[4] || "[anon]", pss: 0 };
      maps.push(cur);
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss && cur) cur.pss = Number(pss[1]);
  }
  // anonymous mappings of one size and permission are summed: the heaps come in runs of them
  const byKey = new Map();
  for (const m of maps) {
    const key = m.name === "[anon]" ? `[anon ${m.perms} ${(m.size / 1024).toFixed(m.size < 1024 ? 2 : 0)} MiB]` : m.name;
    const o = byKey.get(key) ?? { key, pss: 0, n: 0 };
    o.pss += m.pss;
    o.n++;
    byKey.set(key, o);
  }
  return [...byKey.values()].sort((a, b) => b.pss - a.pss).slice(0, count);
}

// The program below the driver and all its processes; the driver itself is not counted.
function pssBelow(driverPid) {
  const parts = [];
  for (const [pid, comm] of below(driverPid)) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const kb = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? NaN);
      const pss = kb("Pss");
      if (Number.isNaN(pss)) continue;
      const part = {
        comm,
        mib: pss / 1024,
        uss: (kb("Private_Clean") + kb("Private_Dirty")) / 1024,
        anon: kb("Pss_Anon") / 1024,
        file: kb("Pss_File") / 1024,
        shmem: kb("Pss_Shmem") / 1024,
      };
      if (detail && comm.startsWith("WebKitWebProces")) part.largest = largestMappings(pid);
      parts.push(part);
    } catch {}
  }
  return { mib: parts.reduce((a, p) => a + p.mib, 0), uss: parts.reduce((a, p) => a + p.uss, 0), parts };
}

// ---- a minimal WebDriver client ----

async function call(base, method, p, body) {
  const res = await fetch(base + p, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = JSON.parse(await res.text());
  if (!res.ok) throw new Error(`WebDriver ${method} ${p}: ${json.value?.error}: ${json.value?.message}`);
  return json.value;
}

class Driver {
  static async start(env) {
    const port = await freePort();
    const d = new Driver();
    d.base = `http://127.0.0.1:${port}`;
    d.output = "";
    d.child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: ["ignore", "pipe", "pipe"] });
    d.child.stdout.on("data", (x) => (d.output += x));
    d.child.stderr.on("data", (x) => (d.output += x));
    await waitFor("WebKitWebDriver", async () => ((await fetch(`${d.base}/status`).catch(() => undefined))?.ok ? true : undefined));
    return d;
  }
  async session(binary, args) {
    const v = await call(this.base, "POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
    });
    this.id = v.sessionId;
    await this.cmd("POST", "/timeouts", { script: 60_000, pageLoad: 60_000 });
  }
  cmd(method, p, body) {
    return call(this.base, method, `/session/${this.id}${p}`, body);
  }
  navigate(url) {
    return this.cmd("POST", "/url", { url });
  }
  run(script, args = []) {
    return this.cmd("POST", "/execute/sync", { script, args });
  }
  async stop() {
    if (this.id) await call(this.base, "DELETE", `/session/${this.id}`).catch(() => undefined);
    const pid = this.child.pid;
    for (let i = 0; i < 50 && below(pid).size > 0; i++) await sleep(100);
    for (const p of below(pid).keys()) {
      try {
        process.kill(p, "SIGKILL");
      } catch {}
    }
    this.child.kill("SIGKILL");
  }
}

// ---- the run ----

const work = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-bench-memory-"));
const outbox = path.join(work, "outbox.log");
const serviceProc = spawn(
  service,
  ["--port", "10003", "--data", path.join(work, "service"), "--outbox", outbox, "--content", path.join(repo, "build/content"), "--code-interval", "0"],
  { stdio: ["ignore", "pipe", "pipe"] },
);
let serviceLog = "";
serviceProc.stdout.on("data", (d) => (serviceLog += d));
serviceProc.stderr.on("data", (d) => (serviceLog += d));

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".ttf": "font/ttf", ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json", ".wasm": "application/wasm" };
const site = http.createServer((req, res) => {
  const url = new URL(req.url, "http://x");
  const rel = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname).replace(/^\/+/, "");
  let file = path.join(dist, path.normalize(rel));
  if (!file.startsWith(dist + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) file = path.join(dist, "index.html");
  res.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" }).end(fs.readFileSync(file));
});

async function api(p, body, token) {
  const res = await fetch(SERVICE + p, {
    method: body === undefined ? "GET" : "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return res.json();
}
let signIns = 0;
async function tokens() {
  const email = `bench-memory-${++signIns}@example.com`;
  await api("/api/v1/user/send-code", { application_id: 5, type: "email", account: email });
  const code = await waitFor("a sign-in code", async () =>
    fs.existsSync(outbox) ? /code=(\d{6})/.exec(fs.readFileSync(outbox, "utf8").split("\n").find((l) => l.includes(`to=${email} `)) ?? "")?.[1] : undefined,
  );
  const reply = await api("/api/v1/user/verify-register", { application_id: 5, type: "email", account: email, verify_code: code });
  const t = reply.token_data;
  await api("/api/v1/mirelo/child/create", { name: "豆豆", gender: 1, avatar_emoji: "🐰", is_default: true, preferences: "{}" }, t.access_token);
  return t;
}

const cardNames = (d) => d.run(`return [...document.querySelectorAll('[data-testid="template-card"]')].map((c) => c.textContent);`);
async function openDrawer(d, index) {
  await d.run(`document.querySelectorAll('[data-testid="template-card"]')[arguments[0]].click();`, [index]);
  await waitFor(
    "a drawer's preview",
    async () =>
      (await d.run(`const box = document.querySelector('aside[role="dialog"]');
        if (!box || !box.querySelector('canvas')) return false;
        return ![...box.querySelectorAll('*')].some((e) => e.textContent === "刷新中…");`))
        ? true
        : undefined,
    90_000,
  );
}
async function closeDrawer(d) {
  await d.run(`const b = document.querySelector('aside[role="dialog"] button[aria-label="关闭"]'); if (b) b.click();`);
  await waitFor("the drawer to close", async () => ((await d.run(`return !document.querySelector('aside[role="dialog"]');`)) ? true : undefined));
}

async function once(program, pageUrl) {
  const home = fs.mkdtempSync(path.join(work, `${program.name}-`));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    NO_AT_BRIDGE: "1",
    GDK_BACKEND: "x11",
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  const d = await Driver.start(env);
  try {
    await d.session(program.binary, program.args);
    const url = program.url ?? pageUrl;
    if (program.url === undefined) await d.navigate(url);
    await waitFor("the page", async () => ((await d.run("return document.readyState")) === "complete" ? true : undefined));
    const t = await tokens();
    await d.run("localStorage.setItem('mirelo.access_token', arguments[0]); localStorage.setItem('mirelo.refresh_token', arguments[1]);", [
      t.access_token,
      t.refresh_token,
    ]);
    await d.navigate(url);
    await waitFor("the home page's cards", async () => ((await cardNames(d)).length >= 3 ? true : undefined));
    await sleep(HOME_SETTLE_MS);
    const points = { home: pssBelow(d.child.pid) };
    for (const i of [0, 1, 2]) {
      await openDrawer(d, i);
      if (i < 2) await closeDrawer(d);
    }
    await sleep(SETTLE_MS);
    points.drawers = pssBelow(d.child.pid);
    await closeDrawer(d);
    await sleep(SETTLE_MS);
    points.closed = pssBelow(d.child.pid);
    return points;
  } catch (e) {
    throw new Error(`${program.name}: ${e}\n${d.output.slice(-2000)}`);
  } finally {
    await d.stop();
  }
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = (o, unit = "", digits = 2) => `${o.min.toFixed(digits)}${unit} / ${o.median.toFixed(digits)}${unit} / ${o.max.toFixed(digits)}${unit}`;

try {
  await waitFor("the local service", async () => (serviceLog.includes("listening on") ? true : undefined), 20_000).catch(() => {
    throw new Error(`the local service did not start (is 127.0.0.1:10003 taken? run through bench-memory.sh): ${serviceLog}`);
  });
  await new Promise((r) => site.listen(0, "127.0.0.1", r));
  const pageUrl = `http://127.0.0.1:${site.address().port}/`;
  const programs = [
    { name: "host", binary: host, args: [], url: "mirelo://localhost/" },
    { name: "MiniBrowser", binary: miniBrowser, args: ["--automation"] },
    ...(against ? [{ name: "against", binary: against, args: [], url: "mirelo://localhost/" }] : []),
  ];
  const runs = Object.fromEntries(programs.map((p) => [p.name, []]));
  for (let i = 0; i < pairs; i++) {
    // each program goes first in turn, so none always meets the machine fresh or tired
    const order = programs.map((_, j) => programs[(i + j) % programs.length]);
    for (const p of order) runs[p.name].push(await once(p, pageUrl));
  }
  const names = ["home", "drawers", "closed"];
  const ratioTable = (title, a, b, figure) => {
    console.log(title);
    for (const point of names) {
      const x = runs[a].map((r) => r[point][figure]);
      const y = runs[b].map((r) => r[point][figure]);
      console.log(`${point.padEnd(8)} ${a} ${fmt(stats(x), "", 0)}  ${b} ${fmt(stats(y), "", 0)}  ratio ${fmt(stats(x.map((v, j) => v / y[j])))}`);
    }
  };
  const comparisons = [["host", "MiniBrowser"], ...(against ? [["against", "MiniBrowser"], ["host", "against"]] : [])];
  for (const [figure, what] of [
    ["mib", "PSS"],
    ["uss", "USS (private pages only)"],
  ])
    for (const [a, b] of comparisons) ratioTable(`${what}, ${a} against ${b} (MiB; ratio per round, min / median / max)`, a, b, figure);

  // The web process alone, by kind of page: anonymous (heaps, workers, decoded images) or file.
  const web = (r) => r.parts.filter((p) => p.comm.startsWith("WebKitWebProces"));
  const sum = (ps, k) => ps.reduce((a, p) => a + p[k], 0);
  console.log("Web process PSS by kind (MiB, median over the runs): anon / file / shmem");
  for (const p of programs)
    console.log(
      `  ${p.name.padEnd(11)} ${names
        .map((point) => {
          const med = (k) => stats(runs[p.name].map((r) => sum(web(r[point]), k))).median;
          return `${point} ${med("anon").toFixed(0)} / ${med("file").toFixed(0)} / ${med("shmem").toFixed(0)}`;
        })
        .join("   ")}`,
    );
  for (const { name } of programs) {
    const last = runs[name][runs[name].length - 1];
    for (const point of names) {
      const byName = new Map();
      for (const p of last[point].parts) {
        const [pss, uss] = byName.get(p.comm) ?? [0, 0];
        byName.set(p.comm, [pss + p.mib, uss + p.uss]);
      }
      console.log(`  ${name} ${point} (PSS/USS): ${[...byName].map(([c, [pss, uss]]) => `${c} ${pss.toFixed(0)}/${uss.toFixed(0)}`).join(", ")}`);
      if (detail)
        for (const part of web(last[point]))
          console.log(`    largest: ${part.largest.map((m) => `${m.key}${m.n > 1 ? `×${m.n}` : ""} ${(m.pss / 1024).toFixed(1)}`).join(", ")}`);
    }
  }
  console.log(`(${pairs} rounds, the order turned each round; ${HOME_SETTLE_MS / 1000} s at home, ${SETTLE_MS / 1000} s after each later step; ${os.cpus().length} CPUs)`);
} finally {
  site.close();
  serviceProc.kill("SIGTERM");
  await new Promise((r) => (serviceProc.exitCode !== null ? r() : serviceProc.on("exit", r)));
  fs.rmSync(work, { recursive: true, force: true });
}
