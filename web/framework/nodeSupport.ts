// Helpers for Node runs (tests, samples, benchmarks): the real CJK font, PDF read-back, small PNGs.
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const fontCandidates = [
  process.env.MIRELO_CJK_FONT,
  "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKaiMono-Regular.ttf",
  "/usr/share/fonts/truetype/lxgw/LXGWWenKaiMono-Regular.ttf",
].filter((p): p is string => !!p);

let fontBytes: Uint8Array | undefined;

/** The same font file the page build copies to /fonts/cjk.ttf. */
export function cjkFontBytesForTests(): Uint8Array {
  if (!fontBytes) {
    const path = fontCandidates.find((p) => existsSync(p));
    if (!path) throw new Error("fonts-lxgw-wenkai is not installed");
    fontBytes = new Uint8Array(readFileSync(path));
  }
  return fontBytes;
}

const standardFontDataUrl = fileURLToPath(new URL("../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url));

export interface TextRun {
  str: string;
  x: number;
  y: number;
  width: number;
}

export interface ReadPage {
  width: number;
  height: number;
  runs: TextRun[];
  text: string;
}

export async function readPdf(bytes: Uint8Array): Promise<ReadPage[]> {
  const { getDocument } = await import("pdfjs-dist/legacy/build/pdf.mjs");
  const doc = await getDocument({ data: bytes.slice(), standardFontDataUrl, verbosity: 0 }).promise;
  const pages: ReadPage[] = [];
  try {
    for (let i = 1; i <= doc.numPages; i++) {
      const page = await doc.getPage(i);
      const view = page.getViewport({ scale: 1 });
      const content = await page.getTextContent();
      const runs = content.items
        .filter((it) => "str" in it && it.str !== "")
        .map((it) => {
          const t = it as { str: string; transform: number[]; width: number };
          return { str: t.str, x: t.transform[4]!, y: t.transform[5]!, width: t.width };
        });
      pages.push({ width: view.width, height: view.height, runs, text: runs.map((r) => r.str).join("") });
    }
  } finally {
    await doc.destroy();
  }
  return pages;
}

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  out.set(new TextEncoder().encode(type), 4);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

/** An RGBA PNG whose pixels come from the given function. */
export function makePng(w: number, h: number, pixel: (x: number, y: number) => [number, number, number, number]): Uint8Array {
  const raw = new Uint8Array(h * (1 + 4 * w));
  for (let y = 0; y < h; y++) {
    raw[y * (1 + 4 * w)] = 0;
    for (let x = 0; x < w; x++) raw.set(pixel(x, y), y * (1 + 4 * w) + 1 + 4 * x);
  }
  const ihdr = new Uint8Array(13);
  const v = new DataView(ihdr.buffer);
  v.setUint32(0, w);
  v.setUint32(4, h);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const parts = [
    new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", ihdr),
    chunk("IDAT", new Uint8Array(deflateSync(raw))),
    chunk("IEND", new Uint8Array()),
  ];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let off = 0;
  for (const p of parts) {
    out.set(p, off);
    off += p.length;
  }
  return out;
}

export interface Raster {
  width: number;
  height: number;
  /** RGB at (x, y) in PDF points from the lower-left corner, at 1 px per point. */
  at(x: number, y: number): [number, number, number];
}

/** Page 1 rendered by poppler at 72 dpi. */
export async function renderFirstPage(pdf: Uint8Array): Promise<Raster> {
  const { execFileSync } = await import("node:child_process");
  const { mkdtempSync, rmSync, writeFileSync } = await import("node:fs");
  const { tmpdir } = await import("node:os");
  const { join } = await import("node:path");
  const dir = mkdtempSync(join(tmpdir(), "raster-"));
  try {
    writeFileSync(join(dir, "p.pdf"), pdf);
    execFileSync("pdftoppm", ["-r", "72", "-singlefile", "-f", "1", "-l", "1", join(dir, "p.pdf"), join(dir, "p")]);
    const ppm = readFileSync(join(dir, "p.ppm"));
    const header: string[] = [];
    let i = 0;
    while (header.length < 4) {
      while (ppm[i] === 0x20 || ppm[i] === 0x0a) i++;
      let tok = "";
      while (ppm[i] !== 0x20 && ppm[i] !== 0x0a) tok += String.fromCharCode(ppm[i++]!);
      header.push(tok);
    }
    const width = Number(header[1]);
    const height = Number(header[2]);
    const px = new Uint8Array(ppm.subarray(i + 1));
    return {
      width,
      height,
      at(x, y) {
        const col = Math.min(width - 1, Math.max(0, Math.floor(x)));
        const row = Math.min(height - 1, Math.max(0, Math.floor(height - y)));
        const o = (row * width + col) * 3;
        return [px[o]!, px[o + 1]!, px[o + 2]!];
      },
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
