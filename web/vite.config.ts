import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

const webDir = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: `${webDir}assets`,
  base: "/",
  publicDir: false,
  plugins: [react(), tailwindcss()],
  build: {
    outDir: `${webDir}dist`,
    emptyOutDir: true,
    assetsDir: "assets",
    // The host compresses every asset itself; keep one main chunk.
    chunkSizeWarningLimit: 8000,
  },
  server: { port: 1422, strictPort: true, fs: { allow: [webDir, `${webDir}..`] } },
  test: {
    root: `${webDir}..`,
    include: ["web/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
