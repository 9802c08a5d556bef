// The first document after start-up: for each sheet, a fresh page (fresh worker, empty caches)
// builds its default document in the document worker, font and pictures fetched over loopback.
// The font fetch alone is timed in its own fresh page, for comparison; each sheet also 1.5 s after
// load, its worker started with the page as the page starts it. Headless Chromium.
//   node scripts/bench-first-document.mjs [runs] [codes, comma-separated]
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
const codes = (process.argv[3] ?? "circle-target,arithmetic,maze,spot-diff").split(",");
const fontCandidates = [
  process.env.MIRELO_CJK_FONT,
  "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKaiMono-Regular.ttf",
  "/usr/share/fonts/truetype/lxgw/LXGWWenKaiMono-Regular.ttf",
].filter(Boolean);
const content = process.env.MIRELO_CONTENT ?? path.join(repoRoot, "build", "content");

const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-bench-first-"));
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
  await browser?.close();
  server.close();
  fs.rmSync(outDir, { recursive: true, force: true });
}
