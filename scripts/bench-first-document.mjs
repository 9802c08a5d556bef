// The first document after start-up: for each sheet, a fresh page (fresh worker, empty caches)
// builds its default document in the document worker, font and pictures fetched over loopback.
// The font fetch alone is timed in its own fresh page, for comparison; each sheet also 1.5 s after
// load, its worker started with the page as the page starts it. Headless Chromium.
//   node scripts/bench-first-document.mjs [runs] [codes, comma-separated; every registered sheet]
import fs from "node:fs";
import os from "node:os";
import { openBenchPage } from "./bench-page/serve.mjs";

const runs = Number(process.argv[2] ?? 5);
const registry = fs.readFileSync(new URL("../web/framework/registry.ts", import.meta.url), "utf8");
const registered = [...registry.matchAll(/\{ code: "([a-z0-9-]+)"/g)].map((m) => m[1]);
const codes = process.argv[3] ? process.argv[3].split(",") : registered;
const { origin, browser, close } = await openBenchPage("mirelo-bench-first-");
try {
  const errors = [];
  // A fresh context is a fresh page with an empty HTTP cache.
  async function fresh(call) {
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
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const fontMs = [];
  for (let i = 0; i < runs; i++) fontMs.push((await fresh((p) => p.evaluate(() => window.__bench.fontFetch()))).ms);
  console.log(`first document in a fresh page, ${runs} runs each (ms), cores ${os.cpus().length}`);
  console.log(`${"font fetch".padEnd(22)} median ${median(fontMs)} min ${Math.min(...fontMs)} max ${Math.max(...fontMs)}`);
  // cold: the worker starts with the document; +1.5 s: the document is asked for 1.5 s after load
  // (a first drawer opened), the worker having started with the page.
  for (const code of codes) {
    for (const [label, settle] of [["", 0], [" +1.5 s", 1500]]) {
      const rows = [];
      for (let i = 0; i < runs; i++) rows.push(await fresh((p) => p.evaluate(([c, s]) => window.__bench.first(c, s), [code, settle])));
      const ms = rows.map((r) => r.ms);
      console.log(
        `${(code + label).padEnd(22)} median ${median(ms)} min ${Math.min(...ms)} max ${Math.max(...ms)} | ${rows[0].bytes} bytes`,
      );
    }
  }
  if (errors.length) console.log("page errors:", errors.join("; "));
} finally {
  await close();
}
