import { existsSync, readdirSync, readFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { pdfLibPlanes } from "./pictureStore";
import { practicePng, rgbaPngData, rgbaPngPlanes, type PngPlanes } from "./pngPlanes";

function chunk(type: string, body: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + body.length);
  const v = new DataView(out.buffer);
  v.setUint32(0, body.length);
  out.set([...type].map((c) => c.charCodeAt(0)), 4);
  out.set(body, 8);
  return out; // pdf-lib never checks a chunk's CRC, and neither does the planes road
}

const join = (parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) out.set(p, (at += p.length) - p.length);
  return out;
};

const paeth = (a: number, b: number, c: number) => {
  const p = a + b - c;
  const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
};

interface PngShape {
  width: number;
  height: number;
  pixel: (x: number, y: number) => [number, number, number, number];
  /** The filter of each row. */
  filter: (y: number) => number;
  colourType?: number;
  depth?: number;
  interlace?: number;
  /** IDAT pieces the zlib stream is cut into. */
  pieces?: number;
  extra?: Uint8Array[];
  /** Bytes cut from the end of the zlib stream. */
  cut?: number;
}

// An encoder written from the format's own definition, filtering each row as asked.
function encodePng(s: PngShape): Uint8Array {
  const bpp = 4;
  const stride = s.width * bpp;
  const plain = (x: number, y: number, i: number) => (x < 0 || y < 0 ? 0 : s.pixel(x, y)[i]!);
  const sample = (k: number, y: number) => (k < 0 || y < 0 ? 0 : plain(Math.floor(k / bpp), y, k % bpp));
  const raw = new Uint8Array(s.height * (stride + 1));
  for (let y = 0; y < s.height; y++) {
    const f = s.filter(y);
    raw[y * (stride + 1)] = f;
    for (let k = 0; k < stride; k++) {
      const v = sample(k, y);
      const a = sample(k - bpp, y);
      const b = sample(k, y - 1);
      const c = sample(k - bpp, y - 1);
      const pred = f === 1 ? a : f === 2 ? b : f === 3 ? (a + b) >> 1 : f === 4 ? paeth(a, b, c) : 0;
      raw[y * (stride + 1) + 1 + k] = (v - pred + 256) & 255;
    }
  }
  const ihdr = new Uint8Array(13);
  const v = new DataView(ihdr.buffer);
  v.setUint32(0, s.width);
  v.setUint32(4, s.height);
  ihdr.set([s.depth ?? 8, s.colourType ?? 6, 0, 0, s.interlace ?? 0], 8);
  const whole = new Uint8Array(deflateSync(raw));
  const z = whole.subarray(0, whole.length - (s.cut ?? 0));
  const pieces = s.pieces ?? 1;
  const cut = Math.ceil(z.length / pieces);
  const idats = Array.from({ length: pieces }, (_, i) => chunk("IDAT", z.subarray(i * cut, (i + 1) * cut)));
  return join([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), ...(s.extra ?? []), ...idats, chunk("IEND", new Uint8Array())]);
}

const noisy = (x: number, y: number): [number, number, number, number] => [
  (x * 37 + y * 11) & 255,
  (x * x + 3 * y) & 255,
  (200 - x * y) & 255,
  (x + y) % 5 === 0 ? 0 : (x * 53 + y * 29) & 255,
];

const same = (a: PngPlanes, b: PngPlanes) =>
  a.width === b.width &&
  a.height === b.height &&
  Buffer.from(a.rgb).equals(Buffer.from(b.rgb)) &&
  (a.alpha === null ? b.alpha === null : b.alpha !== null && Buffer.from(a.alpha).equals(Buffer.from(b.alpha)));

describe("PNG planes", () => {
  it.each([
    ["no filter", 0],
    ["sub", 1],
    ["up", 2],
    ["average", 3],
    ["paeth", 4],
  ])("are pdf-lib's planes for rows filtered with %s", async (_name, filter) => {
    const png = encodePng({ width: 23, height: 9, pixel: noisy, filter: () => filter });
    const planes = rgbaPngPlanes(png);
    expect(planes).not.toBeNull();
    expect(same(planes!, await pdfLibPlanes(png))).toBe(true);
  });

  it.each<[string, PngShape]>([
    ["every filter in turn over IDAT pieces", { width: 40, height: 31, pixel: noisy, filter: (y) => (y * 7) % 5, pieces: 4 }],
    ["opaque (no mask)", { width: 8, height: 5, pixel: (x, y) => [x * 30, y * 40, 7, 255], filter: (y) => y % 5 }],
    ["one pixel", { width: 1, height: 1, pixel: () => [1, 2, 3, 4], filter: () => 4 }],
    ["one column", { width: 1, height: 12, pixel: noisy, filter: (y) => y % 5 }],
    ["with other chunks", { width: 6, height: 6, pixel: noisy, filter: () => 4, extra: [chunk("gAMA", new Uint8Array(4)), chunk("tEXt", new Uint8Array([65, 0, 66]))] }],
  ])("are pdf-lib's planes: %s", async (_name, shape) => {
    const png = encodePng(shape);
    const planes = rgbaPngPlanes(png);
    expect(planes).not.toBeNull();
    const theirs = await pdfLibPlanes(png);
    expect(same(planes!, theirs)).toBe(true);
    expect(planes!.alpha === null).toBe(shape.pixel(0, 0)[3] === 255 && theirs.alpha === null);
  });

  it("make a practice picture that takes the same road as the pack's, every row filter included", async () => {
    const png = practicePng(40);
    const planes = rgbaPngPlanes(png);
    expect(planes).not.toBeNull();
    expect(same(planes!, await pdfLibPlanes(png))).toBe(true);
    expect(planes!.alpha?.some((a) => a === 0) && planes!.alpha?.some((a) => a === 255)).toBe(true);
  });

  it.each<[string, Uint8Array]>([
    ["RGB without alpha", encodePng({ width: 4, height: 4, pixel: noisy, filter: () => 0, colourType: 2 })],
    ["16-bit samples", encodePng({ width: 4, height: 4, pixel: noisy, filter: () => 0, depth: 16 })],
    ["interlaced", encodePng({ width: 4, height: 4, pixel: noisy, filter: () => 0, interlace: 1 })],
    ["animated", encodePng({ width: 4, height: 4, pixel: noisy, filter: () => 0, extra: [chunk("acTL", new Uint8Array(8))] })],
    ["not a PNG", new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33])],
  ])("leave %s to pdf-lib", async (_name, png) => {
    expect(rgbaPngData(png)).toBeNull();
    expect(rgbaPngPlanes(png)).toBeNull();
  });

  it.each<[string, PngShape]>([
    ["a cut stream", { width: 30, height: 20, pixel: noisy, filter: () => 1, cut: 30 }],
    ["an unknown row filter", { width: 4, height: 3, pixel: noisy, filter: (y) => (y === 1 ? 5 : 0) }],
  ])("leave %s to pdf-lib", async (_name, shape) => {
    const png = encodePng(shape);
    expect(rgbaPngData(png)).not.toBeNull();
    expect(rgbaPngPlanes(png)).toBeNull();
  });

  const pack = fileURLToPath(new URL("../../build/content/mirelo/flashcard/", import.meta.url));
  it.skipIf(!existsSync(pack))("are pdf-lib's planes for pictures of the pack", async () => {
    const folders = readdirSync(pack).sort();
    const files = folders.flatMap((f) =>
      readdirSync(pack + f)
        .filter((n) => n.endsWith(".png"))
        .sort()
        .slice(0, 6)
        .map((n) => `${pack}${f}/${n}`),
    );
    expect(files.length).toBeGreaterThan(100);
    const differing: string[] = [];
    for (const file of files) {
      const png = new Uint8Array(readFileSync(file));
      const planes = rgbaPngPlanes(png);
      if (!planes || !same(planes, await pdfLibPlanes(png))) differing.push(file);
    }
    expect(differing).toEqual([]);
  });
});
