// Times the default document of registered sheets: the first one after a fresh start (font bytes
// at hand, nothing parsed or fetched yet) and the median of warm rebuilds, with the bytes per page.
// Pictures come from the real pack, either from memory (only document work is timed) or over
// HTTP from a running content host (VITE_CONTENT_HOST), so that fetching is timed too.
//   args: runs, "memory" | "http", codes (comma list; empty for all)
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { provideCjkFontBytes } from "../web/framework/fonts";
import { setImageFetch } from "../web/framework/pictures";
import * as documentModule from "../web/framework/document";
import { generators } from "../web/sheets/registry";
import { cjkFontBytesForTests } from "../web/framework/nodeSupport";
import type { Generator, GenerateOptions } from "../web/framework/contract";

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2]! : (s[s.length / 2 - 1]! + s[s.length / 2]!) / 2;
};

function servePackFromMemory(root: string): void {
  const files = new Map<string, Uint8Array | null>();
  setImageFetch(async (input) => {
    const { pathname } = new URL(String(input));
    let bytes = files.get(pathname);
    if (bytes === undefined) {
      const file = path.join(root, decodeURIComponent(pathname));
      bytes = existsSync(file) ? new Uint8Array(readFileSync(file)) : null;
      files.set(pathname, bytes);
    }
    return bytes ? new Response(bytes as BodyInit, { status: 200 }) : new Response(null, { status: 404 });
  });
}

type Build = (g: Generator, params: Record<string, unknown>) => Promise<{ bytes: Uint8Array; missing: number }>;

// Uses the framework's whole-document build where the tree has one, else the bare generatePdf.
function builder(): Build {
  const generateSheet = (documentModule as Record<string, unknown>).generateSheet as
    | ((gen: Generator["generatePdf"], params: unknown, options?: GenerateOptions) => Promise<{ bytes: Uint8Array; missingPictures: unknown[] }>)
    | undefined;
  if (generateSheet) {
    return async (g, params) => {
      const r = await generateSheet(g.generatePdf, params, {});
      return { bytes: r.bytes, missing: r.missingPictures.length };
    };
  }
  return async (g, params) => ({ bytes: await g.generatePdf(params as never, {}), missing: -1 });
}

export async function main(args: string[]): Promise<number> {
  if (args[1] === "list") {
    for (const code of Object.keys(generators)) console.log(code);
    return 0;
  }
  const runs = Math.max(2, Number(args[0] ?? 7) || 7);
  const mode = args[1] === "http" ? "http" : "memory";
  const codes = (args[2] ?? "").split(",").map((c) => c.trim()).filter(Boolean);
  if (mode === "memory") servePackFromMemory(path.resolve("build/content"));
  provideCjkFontBytes(new Uint8Array(cjkFontBytesForTests()));
  const build = builder();
  const log = console.log;
  const warn = console.warn;
  const rows: string[] = [];
  for (const g of Object.values(generators)) {
    if (codes.length > 0 && !codes.includes(g.code)) continue;
    const times: number[] = [];
    let bytes = 0;
    let pages = 1;
    let missing = 0;
    console.log = () => {};
    console.warn = () => {};
    try {
      for (let i = 0; i < runs; i++) {
        const t0 = performance.now();
        const r = await build(g as Generator, { ...g.defaultParams });
        times.push(performance.now() - t0);
        bytes = r.bytes.byteLength;
        missing = r.missing;
        pages = Math.max(1, g.getPageCount(g.defaultParams));
      }
    } finally {
      console.log = log;
      console.warn = warn;
    }
    const f = (ms: number) => `${ms.toFixed(1)} ms`;
    rows.push(
      `${g.code.padEnd(20)} ${f(times[0]!).padStart(11)} ${f(median(times.slice(1))).padStart(11)} ${(bytes / pages).toFixed(0).padStart(10)} ${String(missing < 0 ? "-" : missing).padStart(8)}`,
    );
  }
  console.log(`pictures from ${mode === "memory" ? "the pack in memory" : "the content host"}, ${runs} runs`);
  console.log(`${"sheet".padEnd(20)} ${"first".padStart(11)} ${"warm".padStart(11)} ${"bytes/page".padStart(10)} ${"holes".padStart(8)}`);
  for (const r of rows) console.log(r);
  return 0;
}
