// Start-up benchmark: the host against WebKitGTK's own MiniBrowser on the same built page.
// MiniBrowser gets web/dist over loopback (the page's root-relative asset paths need a server);
// the host serves its embedded copy of the same files. Runs alternate host, MiniBrowser, host…
// and each pair gives a ratio, so a machine that slows down mid-run slows both sides.
// - Time: from spawn to the page's load. The host's test build prints the moment of its web
//   view's load-finished (MIRELO_BENCH_EXIT_AFTER_LOAD=1); MiniBrowser's page reports its load
//   event to the server. Both are CLOCK_MONOTONIC, like process.hrtime.
// - Memory: the peak of the summed PSS of the program and its web-engine children, sampled every
//   20 ms, so shared libraries are counted once across the processes and not once per process.
// Usage: node scripts/bench-startup.mjs [pairs]   (needs DISPLAY; bench-startup.sh provides one)
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const pairs = Number(process.argv[2] ?? process.env.RUNS ?? 5);
const host = process.env.MIRELO_BENCH_HOST ?? path.join(repo, "build/app-test/mirelo");
const miniBrowser =
  process.env.MINIBROWSER ??
  ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/libexec/webkit2gtk-4.1/MiniBrowser"].find((p) =>
    fs.existsSync(p),
  );
const dist = path.join(repo, "web/dist");

if (!fs.existsSync(host)) throw new Error(`${host} is missing; run make build first`);
if (!fs.existsSync(path.join(dist, "index.html"))) throw new Error("web/dist is missing; run make build first");
if (!miniBrowser) throw new Error("MiniBrowser not found (package libwebkit2gtk-4.1-0 ships it)");

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".ttf": "font/ttf", ".mjs": "text/javascript", ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json" };
const beacon = `<script>addEventListener("load",()=>fetch("/__loaded",{method:"POST"}))</script>`;
let onLoaded = null;
const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://x");
  if (url.pathname === "/__loaded") {
    const t = process.hrtime.bigint();
    res.end();
    onLoaded?.(t);
    return;
  }
  const rel = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname).replace(/^\/+/, "");
  const file = path.join(dist, path.normalize(rel));
  if (!file.startsWith(dist + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  let body = fs.readFileSync(file);
  if (rel === "index.html") body = Buffer.from(body.toString().replace("</head>", `${beacon}</head>`));
  res.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" }).end(body);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const pageUrl = `http://127.0.0.1:${server.address().port}/`;

function treeOf(root) {
  const parent = new Map();
  for (const e of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(e)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${e}/stat`, "utf8");
      parent.set(Number(e), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const tree = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, pp] of parent) if (tree.has(pp) && !tree.has(pid)) (tree.add(pid), (grew = true));
  }
  return tree;
}

function pssOfTree(root) {
  let kb = 0;
  for (const pid of treeOf(root)) {
    try {
      const m = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (m) kb += Number(m[1]);
    } catch {}
  }
  return kb;
}

// One throw-away home per program, kept across its runs so font and shader caches are warm
// after the first (uncounted) run, as on a user's machine.
function once(program) {
  const { cmd, args, env: extraEnv, home, loadedFrom } = program;
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    NO_AT_BRIDGE: "1",
    ...extraEnv,
  };
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(cmd, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    let err = "";
    let loadedAt = null;
    let peak = 0;
    const sample = () => (peak = Math.max(peak, pssOfTree(child.pid)));
    const timer = setInterval(sample, 20);
    const kill = setTimeout(() => child.kill("SIGKILL"), 60_000);
    const loaded = (t) => {
      if (loadedAt !== null) return;
      loadedAt = t;
      sample();
      // MiniBrowser would stay open: its load has been seen, so end it.
      if (loadedFrom === "server") child.kill("SIGTERM");
    };
    if (loadedFrom === "server") onLoaded = loaded;
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/mirelo-bench: loaded (\d+)/);
      if (m && loadedFrom === "stdout") loaded(BigInt(m[1]) * 1000n);
    });
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code, signal) => {
      clearInterval(timer);
      clearTimeout(kill);
      onLoaded = null;
      if (loadedAt === null) reject(new Error(`${cmd} ended (${code ?? signal}) before its page loaded: ${err.slice(-500)}`));
      else resolve({ ms: Number(loadedAt - t0) / 1e6, peakMiB: peak / 1024 });
    });
  });
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = (o, unit, d = 1) => `min ${o.min.toFixed(d)}${unit}  median ${o.median.toFixed(d)}${unit}  max ${o.max.toFixed(d)}${unit}`;

const programs = [
  { name: "host", cmd: host, args: [], env: { MIRELO_BENCH_EXIT_AFTER_LOAD: "1" }, loadedFrom: "stdout" },
  { name: "MiniBrowser", cmd: miniBrowser, args: [pageUrl], env: {}, loadedFrom: "server" },
];
for (const p of programs) {
  p.home = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-bench-"));
  await once(p); // warm-up, not counted
}
const rows = { host: [], MiniBrowser: [] };
const ratios = { time: [], mem: [] };
for (let i = 0; i < pairs; i++) {
  const order = i % 2 === 0 ? programs : [...programs].reverse();
  const r = {};
  for (const p of order) r[p.name] = await once(p);
  rows.host.push(r.host);
  rows.MiniBrowser.push(r.MiniBrowser);
  ratios.time.push(r.host.ms / r.MiniBrowser.ms);
  ratios.mem.push(r.host.peakMiB / r.MiniBrowser.peakMiB);
}
for (const p of programs) fs.rmSync(p.home, { recursive: true, force: true });
server.close();

for (const name of ["host", "MiniBrowser"]) {
  console.log(`${name.padEnd(12)} load ${fmt(stats(rows[name].map((r) => r.ms)), " ms")}`);
  console.log(`${"".padEnd(12)} peak PSS ${fmt(stats(rows[name].map((r) => r.peakMiB)), " MiB")}`);
}
console.log(`host / MiniBrowser per pair: time ${fmt(stats(ratios.time), "", 2)}`);
console.log(`host / MiniBrowser per pair: memory ${fmt(stats(ratios.mem), "", 2)}`);
console.log(`(${pairs} alternating pairs after one warm-up each; ${os.cpus().length} CPUs)`);
