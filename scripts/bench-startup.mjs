// Start-up benchmark: the host against WebKitGTK's own MiniBrowser loading the same built page
// from a local folder. For each program and run: the time from start until the page's load has
// finished (both programs quit at that moment: MiniBrowser with --exit-after-load, the host's
// test build with MIRELO_BENCH_EXIT_AFTER_LOAD=1), and the peak resident memory summed over the
// program and its web-engine child processes, sampled every 20 ms.
// Usage: node scripts/bench-startup.mjs [runs]   (needs DISPLAY; bench-startup.sh provides one)
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const runs = Number(process.argv[2] ?? process.env.RUNS ?? 5);
const host = process.env.MIRELO_BENCH_HOST ?? path.join(repo, "build/app-test/mirelo");
const miniBrowser =
  process.env.MINIBROWSER ??
  ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/libexec/webkit2gtk-4.1/MiniBrowser"].find((p) =>
    fs.existsSync(p),
  );
const page = path.join(repo, "web/dist/index.html");

function rssOfTree(root) {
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
  let kb = 0;
  for (const pid of tree) {
    try {
      const m = fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m);
      if (m) kb += Number(m[1]);
    } catch {}
  }
  return kb;
}

// One throw-away home per program, kept across its runs so font and shader caches are warm
// after the first (uncounted) run, as on a user's machine.
function once(cmd, args, extraEnv, home) {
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
    const child = spawn(cmd, args, { env, stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    let peak = 0;
    const timer = setInterval(() => (peak = Math.max(peak, rssOfTree(child.pid))), 20);
    const kill = setTimeout(() => child.kill("SIGKILL"), 60_000);
    child.on("exit", (code, signal) => {
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      clearInterval(timer);
      clearTimeout(kill);
      if (code !== 0) reject(new Error(`${cmd} ended with ${code ?? signal}: ${err.slice(-500)}`));
      else resolve({ ms, peakMiB: peak / 1024 });
    });
  });
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = (o, unit) => `min ${o.min.toFixed(1)} ${unit}  median ${o.median.toFixed(1)} ${unit}  max ${o.max.toFixed(1)} ${unit}`;

if (!fs.existsSync(host)) throw new Error(`${host} is missing; run make build first`);
if (!fs.existsSync(page)) throw new Error(`${page} is missing; run make build first`);
const programs = [["host", host, [], { MIRELO_BENCH_EXIT_AFTER_LOAD: "1" }]];
if (miniBrowser) {
  programs.push([
    "MiniBrowser",
    miniBrowser,
    ["--exit-after-load", "--allow-file-access-from-file-urls=true", `file://${page}`],
    {},
  ]);
} else {
  console.log("MiniBrowser not found (package libwebkit2gtk-4.1-0 ships it); measuring the host only");
}

const results = {};
for (const [name, cmd, args, env] of programs) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-bench-"));
  await once(cmd, args, env, home); // warm-up, not counted
  const rows = [];
  for (let i = 0; i < runs; i++) rows.push(await once(cmd, args, env, home));
  fs.rmSync(home, { recursive: true, force: true });
  results[name] = { load: stats(rows.map((r) => r.ms)), mem: stats(rows.map((r) => r.peakMiB)) };
  console.log(`${name.padEnd(12)} load ${fmt(results[name].load, "ms")}`);
  console.log(`${"".padEnd(12)} peak ${fmt(results[name].mem, "MiB")}`);
}
if (results.host && results.MiniBrowser) {
  const h = results.host;
  const m = results.MiniBrowser;
  const ratio = (a, b) => `${(a.min / b.min).toFixed(2)} / ${(a.median / b.median).toFixed(2)} / ${(a.max / b.max).toFixed(2)}`;
  console.log(`host / MiniBrowser (min / median / max): load ${ratio(h.load, m.load)}, peak memory ${ratio(h.mem, m.mem)}`);
}
console.log(`(${runs} runs each after one warm-up; ${os.cpus().length} CPUs)`);
