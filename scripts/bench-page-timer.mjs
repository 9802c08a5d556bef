// During a long sheet build (20 pages of hard mazes by default), how long the page's event loop
// stalls: a 10 ms timer runs while the document is built in the worker and, for comparison, on the
// page. Headless Chromium; the page and the picture pack are served over loopback.
//   node scripts/bench-page-timer.mjs [runs] [code] [params JSON]
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { chromium } from "playwright-core";
import { build } from "vite";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const runs = Number(process.argv[2] ?? 5);
const code = process.argv[3] ?? "maze";
const params = JSON.parse(process.argv[4] ?? '{"count":20,"difficulty":"hard"}');
const fontCandidates = [
  process.env.MIRELO_CJK_FONT,
  "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKaiMono-Regular.ttf",
  "/usr/share/fonts/truetype/lxgw/LXGWWenKaiMono-Regular.ttf",
].filter(Boolean);
const content = process.env.MIRELO_CONTENT ?? path.join(repoRoot, "build", "content");

const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-bench-page-"));
const types = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".png": "image/png", ".ttf": "font/ttf" };
const server = http.createServer((req, res) => {
  const { pathname } = new URL(req.url ?? "/", "http://x");
  const rel = decodeURIComponent(pathname === "/" ? "/index.html" : pathname);
  const file = rel.startsWith("/mirelo/") ? path.join(content, rel) : path.join(outDir, rel);
  if (!fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${server.address().port}`;

let browser;
try {
  await build({
    configFile: false,
    root: path.join(repoRoot, "scripts/bench-page"),
    base: "/",
    logLevel: "warn",
    plugins: [react()],
    define: { "import.meta.env.VITE_CONTENT_HOST": JSON.stringify(origin) },
    worker: { format: "es" },
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 8000 },
  });
  const font = fontCandidates.find((p) => fs.existsSync(p));
  if (!font) throw new Error("fonts-lxgw-wenkai is not installed");
  fs.mkdirSync(path.join(outDir, "fonts"));
  fs.copyFileSync(font, path.join(outDir, "fonts/cjk.ttf"));

  browser = await chromium.launch({
    executablePath: process.env.MIRELO_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking"],
  });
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
  await browser?.close();
  server.close();
  fs.rmSync(outDir, { recursive: true, force: true });
}
