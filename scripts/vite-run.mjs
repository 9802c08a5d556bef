// Runs a TypeScript module of the page in Node through the page's own Vite config
// (same aliases, env and ?url imports), then calls its exported main(args).
//   node scripts/vite-run.mjs scripts/render-samples.ts build/samples
import { createServer } from "vite";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const [entry, ...args] = process.argv.slice(2);
if (!entry) {
  console.error("usage: node scripts/vite-run.mjs <module.ts> [args...]");
  process.exit(2);
}
const server = await createServer({
  configFile: path.join(repoRoot, "web/vite.config.ts"),
  root: repoRoot,
  // One run: keep the watcher out of build trees, which may hold link loops.
  server: { middlewareMode: true, hmr: false, ws: false, watch: { ignored: ["**/build/**", "**/node_modules/**", "**/.git/**"] } },
  appType: "custom",
  logLevel: "error",
  optimizeDeps: { noDiscovery: true, entries: [] },
});
let code = 0;
try {
  const mod = await server.ssrLoadModule("/" + path.relative(repoRoot, path.resolve(entry)).split(path.sep).join("/"));
  code = (await mod.main(args)) ?? 0;
} catch (err) {
  console.error(err);
  code = 1;
} finally {
  await server.close();
}
process.exit(code);
