// The bench page (scripts/bench-page) built into a temporary folder and served over loopback with
// the picture pack and the CJK font, and a headless Chromium to open it: what the page benchmarks share.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { chromium } from "playwright-core";
import { build } from "vite";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

/**
 * Builds and serves the bench page of a source tree (this one unless `tree` names another
 * checkout, to compare against); `close` stops the browser and server and removes the build.
 */
export async function openBenchPage(prefix, tree = repoRoot) {
  const fontCandidates = [
    process.env.MIRELO_CJK_FONT,
    "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKaiMono-Regular.ttf",
    "/usr/share/fonts/truetype/lxgw/LXGWWenKaiMono-Regular.ttf",
  ].filter(Boolean);
  const content = process.env.MIRELO_CONTENT ?? path.join(repoRoot, "build", "content");

  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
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
  const close = async () => {
    await browser?.close();
    server.close();
    fs.rmSync(outDir, { recursive: true, force: true });
  };
  try {
    const aliases = path.join(tree, "web/bundleAliases.mjs");
    const { bundleAliases = [] } = fs.existsSync(aliases) ? await import(aliases) : {};
    await build({
      configFile: false,
      root: path.join(tree, "scripts/bench-page"),
      base: "/",
      logLevel: "warn",
      plugins: [react()],
      resolve: { alias: bundleAliases },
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
  } catch (e) {
    await close();
    throw e;
  }
  return { origin, browser, close };
}
