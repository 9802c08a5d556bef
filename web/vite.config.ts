import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { existsSync, readFileSync } from "node:fs";
import type { Plugin } from "vite";
import { bundleAliases } from "./bundleAliases.mjs";

const webDir = fileURLToPath(new URL(".", import.meta.url));

// LXGW WenKai Mono Regular from Debian's fonts-lxgw-wenkai, served as /fonts/cjk.ttf.
const cjkFontCandidates = [
  process.env.MIRELO_CJK_FONT,
  "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKaiMono-Regular.ttf",
  "/usr/share/fonts/truetype/lxgw/LXGWWenKaiMono-Regular.ttf",
].filter((p): p is string => !!p);

function cjkFontAsset(): Plugin {
  const source = () => {
    const found = cjkFontCandidates.find((p) => existsSync(p));
    if (!found) throw new Error(`CJK font not found (install fonts-lxgw-wenkai or set MIRELO_CJK_FONT): ${cjkFontCandidates.join(", ")}`);
    return found;
  };
  return {
    name: "mirelo-cjk-font",
    configureServer(server) {
      server.middlewares.use("/fonts/cjk.ttf", (_req, res) => {
        res.setHeader("Content-Type", "font/ttf");
        res.end(readFileSync(source()));
      });
    },
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "fonts/cjk.ttf", source: readFileSync(source()) });
    },
  };
}

export default defineConfig({
  root: `${webDir}assets`,
  base: "/",
  publicDir: false,
  plugins: [react(), tailwindcss(), cjkFontAsset()],
  resolve: { alias: bundleAliases },
  build: {
    outDir: `${webDir}dist`,
    emptyOutDir: true,
    assetsDir: "assets",
    // The host compresses every asset itself; keep one main chunk.
    chunkSizeWarningLimit: 8000,
    // The host's own brotli sizes are what ship; gzip sizes would only slow the build.
    reportCompressedSize: false,
  },
  // The document worker loads the registry and the renderer lazily, so it needs chunks of its own.
  worker: { format: "es" },
  server: { port: 1422, strictPort: true, fs: { allow: [webDir, `${webDir}..`] } },
  test: {
    root: `${webDir}..`,
    include: ["web/**/*.test.{ts,tsx}"],
    environment: "node",
    // Many files parse the 15 MB font or render PDFs in parallel workers; on a loaded machine a
    // correct test can take minutes. The bound only ends a test that hangs; speed is measured by
    // the benchmarks, never here.
    testTimeout: 300_000,
    hookTimeout: 300_000,
  },
});
