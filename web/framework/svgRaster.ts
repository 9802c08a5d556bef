// SVG to pixels with one rasteriser everywhere (resvg compiled to WebAssembly): in the page, in a
// document worker (where WebKitGTK cannot decode an SVG at all) and in Node, so a sheet that draws
// SVG pictures has the same bytes wherever it is built. The SVG is parsed by resvg, never by the
// engine: nothing in it runs, and it fetches nothing (resvg loads no external file).
import { initWasm, Resvg } from "@resvg/resvg-wasm";
import wasmUrl from "@resvg/resvg-wasm/index_bg.wasm?url";

export interface SvgPixels {
  width: number;
  height: number;
  /** RGBA, not premultiplied. */
  data: Uint8Array;
}

type WasmSource = () => Promise<ArrayBuffer | Uint8Array>;

const isNode = typeof process !== "undefined" && !!process.versions?.node && typeof window === "undefined" && typeof (globalThis as { WorkerGlobalScope?: unknown }).WorkerGlobalScope === "undefined";

// Node has no page origin: the module is read from the installed package.
const nodeModules = ["node:fs/promises", "node:url"];
async function readWasmInNode(): Promise<Uint8Array> {
  const [fs, url] = (await Promise.all(nodeModules.map((m) => import(/* @vite-ignore */ m)))) as [typeof import("node:fs/promises"), typeof import("node:url")];
  return fs.readFile(url.fileURLToPath(new URL("../../node_modules/@resvg/resvg-wasm/index_bg.wasm", import.meta.url)));
}

async function fetchWasm(): Promise<ArrayBuffer> {
  const reply = await fetch(wasmUrl);
  if (!reply.ok) throw new Error(`svg rasteriser not found status=${reply.status}`);
  return reply.arrayBuffer();
}

let source: WasmSource = isNode ? readWasmInNode : fetchWasm;
let ready: Promise<boolean> | null = null;

/** Where the rasteriser's module comes from; set before the first `rasteriseSvg`. */
export function setSvgRasteriserSource(s: WasmSource | null): void {
  source = s ?? (isNode ? readWasmInNode : fetchWasm);
  ready = null;
}

/** Loads the rasteriser once for the page's life; false (kept) when it cannot be had. */
export function svgRasteriserReady(): Promise<boolean> {
  ready ??= (async () => {
    try {
      await initWasm(await source());
      return true;
    } catch (err) {
      // a second init after a successful one (another module instance of this file) is fine
      if (err instanceof Error && /Already initialized/i.test(err.message)) return true;
      console.warn("[svg] rasteriser_unavailable", err);
      return false;
    }
  })();
  return ready;
}

/**
 * The SVG drawn to fit size × size pixels (its aspect kept, centred, transparent around), or null
 * when the rasteriser is not available or the SVG cannot be read.
 * Example: `const px = await rasteriseSvg(svgBytes, 256)`.
 */
export async function rasteriseSvg(svg: Uint8Array | string, size: number): Promise<SvgPixels | null> {
  if (!(await svgRasteriserReady())) return null;
  let resvg: InstanceType<typeof Resvg> | null = null;
  try {
    resvg = new Resvg(svg, { fitTo: { mode: "original" }, font: { loadSystemFonts: false } } as never);
    const w = resvg.width;
    const h = resvg.height;
    if (!(w > 0 && h > 0)) return null;
    resvg.free();
    resvg = null;
    // render at the size that fits, then place it centred on the square
    const fit = w >= h ? { mode: "width" as const, value: size } : { mode: "height" as const, value: size };
    resvg = new Resvg(svg, { fitTo: fit, font: { loadSystemFonts: false } } as never);
    const image = resvg.render();
    const iw = image.width;
    const ih = image.height;
    const px = image.pixels;
    image.free();
    const out = new Uint8Array(size * size * 4);
    const ox = Math.floor((size - iw) / 2);
    const oy = Math.floor((size - ih) / 2);
    for (let y = 0; y < Math.min(ih, size); y++) {
      for (let x = 0; x < Math.min(iw, size); x++) {
        const s = (y * iw + x) * 4;
        const a = px[s + 3]!;
        if (a === 0) continue;
        const d = ((y + oy) * size + x + ox) * 4;
        // resvg's pixels are premultiplied
        out[d] = Math.min(255, Math.round((px[s]! * 255) / a));
        out[d + 1] = Math.min(255, Math.round((px[s + 1]! * 255) / a));
        out[d + 2] = Math.min(255, Math.round((px[s + 2]! * 255) / a));
        out[d + 3] = a;
      }
    }
    return { width: size, height: size, data: out };
  } catch (err) {
    console.warn("[svg] render_failed", err);
    return null;
  } finally {
    try {
      resvg?.free();
    } catch {
      // already freed
    }
  }
}
