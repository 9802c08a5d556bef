// Start-up benchmark: the host against WebKitGTK's own MiniBrowser on the same built page, on equal
// terms. MiniBrowser gets web/dist over loopback (the page's root-relative asset paths need a
// server); the host serves its embedded copy of the same files. Runs alternate host, MiniBrowser,
// host… and each pair gives a ratio, so a machine that slows down mid-run slows both sides.
// - The same window: MiniBrowser's takes the host's size (a small preloaded shim,
//   bench-startup-shim.c, built here with the system's compiler).
// - The same end: each prints the moment of its web view's load-finished (the host's test build
//   with MIRELO_BENCH_EXIT_AFTER_LOAD=1, MiniBrowser through the shim); at that line both are
//   stopped, sampled once more and ended. Both are CLOCK_MONOTONIC, like process.hrtime.
// - The sampler in a process of its own: each run is started and watched by a separate runner
//   process (this file with --run), which samples the summed PSS of the program and its
//   web-engine children every 20 ms (shared libraries counted once across the processes), while
//   this process only serves MiniBrowser's page.
// Usage: node scripts/bench-startup.mjs [pairs]   (needs DISPLAY; bench-startup.sh provides one)
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const self = fileURLToPath(import.meta.url);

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

// One process's PSS in kB, 0 once it is gone.
function pssOf(pid) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

function pssOfTree(root) {
  let kb = 0;
  for (const pid of treeOf(root)) kb += pssOf(pid);
  return kb;
}

// PSS by process name (the program, its web and network processes), in kB.
function pssByName(root) {
  const out = {};
  for (const pid of treeOf(root)) {
    let name;
    try {
      name = fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
    } catch {
      continue;
    }
    out[name] = (out[name] ?? 0) + pssOf(pid);
  }
  return out;
}

function signalTree(root, sig) {
  for (const pid of treeOf(root)) {
    try {
      process.kill(pid, sig);
    } catch {}
  }
}

// The runner: starts one program, samples it, and prints {ms, peakMiB} or {error} as JSON.
async function runOnce(spec) {
  const { cmd, args, env } = spec;
  const result = await new Promise((resolve) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(cmd, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    let err = "";
    let loadedAt = null;
    let peak = 0;
    let byName = {};
    const sample = () => (peak = Math.max(peak, pssOfTree(child.pid)));
    const timer = setInterval(sample, 20);
    const kill = setTimeout(() => signalTree(child.pid, "SIGKILL"), 60_000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/mirelo-bench: loaded (\d+)/);
      if (!m || loadedAt !== null) return;
      loadedAt = BigInt(m[1]) * 1000n;
      clearInterval(timer);
      // Frozen where it stands, sampled once more, then ended: nothing after load-finished counts.
      signalTree(child.pid, "SIGSTOP");
      sample();
      byName = pssByName(child.pid);
      signalTree(child.pid, "SIGKILL");
    });
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code, signal) => {
      clearInterval(timer);
      clearTimeout(kill);
      if (loadedAt === null) resolve({ error: `${cmd} ended (${code ?? signal}) before its page loaded: ${err.slice(-500)}` });
      else resolve({ ms: Number(loadedAt - t0) / 1e6, peakMiB: peak / 1024, byName });
    });
  });
  process.stdout.write(JSON.stringify(result) + "\n");
}

if (process.argv[2] === "--run") {
  await runOnce(JSON.parse(process.argv[3]));
  process.exit(0);
}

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

// The host's window size, as its configuration gives it.
const configSource = fs.readFileSync(path.join(repo, "config/app_config.cpp"), "utf8");
const width = configSource.match(/main\.width = (\d+);/)?.[1];
const height = configSource.match(/main\.height = (\d+);/)?.[1];
if (!width || !height) throw new Error("the main window's size was not found in config/app_config.cpp");

const work = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-bench-"));
const shim = path.join(work, "shim.so");
const cc = spawnSync(
  "sh",
  ["-c", `cc -shared -fPIC -O1 -o "${shim}" "${path.join(repo, "scripts/bench-startup-shim.c")}" $(pkg-config --cflags --libs webkit2gtk-4.1)`],
  { encoding: "utf8" },
);
if (cc.status !== 0) throw new Error(`the MiniBrowser shim did not build: ${cc.stderr}`);

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".ttf": "font/ttf", ".mjs": "text/javascript", ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json" };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://x");
  const rel = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname).replace(/^\/+/, "");
  const file = path.join(dist, path.normalize(rel));
  if (!file.startsWith(dist + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" }).end(fs.readFileSync(file));
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const pageUrl = `http://127.0.0.1:${server.address().port}/`;

// One throw-away home per program, kept across its runs so font and shader caches are warm
// after the first (uncounted) run, as on a user's machine. The runner is a process of its own,
// so the server above answers while the runner samples.
function once(program) {
  const { cmd, args, env: extraEnv, home } = program;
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
    const runner = spawn(process.execPath, [self, "--run", JSON.stringify({ cmd, args, env })], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    runner.stdout.on("data", (d) => (out += d));
    runner.on("exit", () => {
      try {
        const r = JSON.parse(out.trim().split("\n").pop());
        if (r.error) reject(new Error(r.error));
        else resolve(r);
      } catch (e) {
        reject(new Error(`the runner gave no result: ${out} ${e}`));
      }
    });
  });
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = (o, unit, d = 1) => `min ${o.min.toFixed(d)}${unit}  median ${o.median.toFixed(d)}${unit}  max ${o.max.toFixed(d)}${unit}`;

const programs = [
  { name: "host", cmd: host, args: [], env: { MIRELO_BENCH_EXIT_AFTER_LOAD: "1" } },
  {
    name: "MiniBrowser",
    cmd: miniBrowser,
    args: [pageUrl],
    env: { LD_PRELOAD: shim, MIRELO_BENCH_WINDOW: `${width}x${height}` },
  },
];
try {
  for (const p of programs) {
    p.home = fs.mkdtempSync(path.join(work, `${p.name}-`));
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
  for (const name of ["host", "MiniBrowser"]) {
    console.log(`${name.padEnd(12)} load ${fmt(stats(rows[name].map((r) => r.ms)), " ms")}`);
    console.log(`${"".padEnd(12)} peak PSS ${fmt(stats(rows[name].map((r) => r.peakMiB)), " MiB")}`);
  }
  for (const name of ["host", "MiniBrowser"]) {
    const names = [...new Set(rows[name].flatMap((r) => Object.keys(r.byName)))].sort();
    const parts = names.map((n) => `${n} ${(stats(rows[name].map((r) => r.byName[n] ?? 0)).median / 1024).toFixed(0)}`);
    console.log(`${name.padEnd(12)} PSS at load by process (MiB, medians): ${parts.join(", ")}`);
  }
  console.log(`host / MiniBrowser per pair: time ${fmt(stats(ratios.time), "", 2)}`);
  console.log(`host / MiniBrowser per pair: memory ${fmt(stats(ratios.mem), "", 2)}`);
  console.log(
    `(${pairs} alternating pairs after one warm-up each; both ${width}x${height}, both ended at load-finished; ${os.cpus().length} CPUs)`,
  );
} finally {
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
