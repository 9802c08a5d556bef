// The first document after start-up: for each sheet, a fresh page (fresh worker, empty caches)
// builds its default document in the document worker, font and pictures fetched over loopback.
// The font fetch alone is timed in its own fresh page, for comparison; each sheet also 1.5 s after
// load, its worker started with the page as the page starts it. Headless Chromium.
//   node scripts/bench-first-document.mjs [runs] [codes, comma-separated; every registered sheet]
// BENCH_SETTLE=0,750,1500 picks the delays after load (ms) at which the document is asked.
// BENCH_AGAINST=<another checkout> also builds that tree's page and alternates the two run by run,
// printing both, so a change is judged on the same machine load.
import fs from "node:fs";
import os from "node:os";
import { openBenchPage } from "./bench-page/serve.mjs";

const runs = Number(process.argv[2] ?? 5);
const registry = fs.readFileSync(new URL("../web/sheets/registry.ts", import.meta.url), "utf8");
const registered = [...registry.matchAll(/\{ code: "([a-z0-9-]+)"/g)].map((m) => m[1]);
const codes = process.argv[3] ? process.argv[3].split(",") : registered;
const settles = (process.env.BENCH_SETTLE ?? "0,1500").split(",").map(Number);
const pages = [{ label: "", ...(await openBenchPage("mirelo-bench-first-")) }];
if (process.env.BENCH_AGAINST) pages.push({ label: "against ", ...(await openBenchPage("mirelo-bench-against-", process.env.BENCH_AGAINST)) });
try {
  const errors = [];
  // A fresh context is a fresh page with an empty HTTP cache.
  async function fresh({ origin, browser }, call) {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      page.on("pageerror", (e) => errors.push(String(e)));
      await page.goto(origin + "/");
      await page.waitForFunction(() => "__bench" in window, null, { timeout: 60_000 });
      return await call(page);
    } finally {
      await context.close();
    }
  }
  // each run goes through every page in turn, so both meet the same load
  async function alternate(call) {
    const rows = pages.map(() => []);
    for (let i = 0; i < runs; i++) for (const [k, p] of pages.entries()) rows[k].push(await fresh(p, call));
    return rows;
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const line = (name, ms, extra = "") => `${name.padEnd(30)} median ${median(ms)} min ${Math.min(...ms)} max ${Math.max(...ms)}${extra}`;
  const fontRows = await alternate((p) => p.evaluate(() => window.__bench.fontFetch()));
  console.log(`first document in a fresh page, ${runs} runs each (ms), cores ${os.cpus().length}`);
  for (const [k, p] of pages.entries()) console.log(line(p.label + "font fetch", fontRows[k].map((r) => r.ms)));
  // cold (0): the worker starts with the document; +N s: the document is asked for N s after load
  // (a first drawer opened), the worker having started with the page.
  for (const code of codes) {
    for (const settle of settles) {
      const label = settle ? ` +${settle / 1000} s` : "";
      const rows = await alternate((p) => p.evaluate(([c, s]) => window.__bench.first(c, s), [code, settle]));
      for (const [k, p] of pages.entries()) {
        console.log(line(p.label + code + label, rows[k].map((r) => r.ms), ` | ${rows[k][0].bytes} bytes`));
      }
    }
  }
  if (errors.length) console.log("page errors:", errors.join("; "));
} finally {
  for (const p of pages) await p.close();
}
