// During a long sheet build (20 pages of hard mazes by default), how long the page's event loop
// stalls: a 10 ms timer runs while the document is built in the worker and, for comparison, on the
// page. Headless Chromium; the page and the picture pack are served over loopback.
//   node scripts/bench-page-timer.mjs [runs] [code] [params JSON]
import { openBenchPage } from "./bench-page/serve.mjs";

const runs = Number(process.argv[2] ?? 5);
const code = process.argv[3] ?? "maze";
const params = JSON.parse(process.argv[4] ?? '{"count":20,"difficulty":"hard"}');
const { origin, browser, close } = await openBenchPage("mirelo-bench-page-");
try {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(origin + "/");
  await page.waitForFunction(() => "__bench" in window, null, { timeout: 60_000 });
  console.log(`${code} ${JSON.stringify(params)}, ${runs} runs each, longest gap of a 10 ms timer`);
  for (const mode of (process.env.BENCH_ORDER ?? "idle,worker,page").split(",")) {
    const rows = [];
    for (let i = 0; i < runs; i++) {
      rows.push(await page.evaluate(([m, c, p]) => window.__bench.run(m, c, p), [mode, code, params]));
    }
    const gaps = rows.map((r) => r.longestGapMs).sort((a, b) => a - b);
    const times = rows.map((r) => r.ms).sort((a, b) => a - b);
    console.log(
      `${mode.padEnd(6)} longest gap ms: max ${gaps.at(-1)} median ${gaps[Math.floor(gaps.length / 2)]}` +
        ` | build ms median ${times[Math.floor(times.length / 2)]} | ${rows[0].bytes} bytes`,
    );
  }
  if (errors.length) console.log("page errors:", errors.join("; "));
} finally {
  await close();
}
