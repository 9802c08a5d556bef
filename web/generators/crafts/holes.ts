import { mulberry32, shuffle, toInt32 } from "../../framework/random";
import { alphaBox, type RgbaImage } from "./pixels";

// Round holes punched out of a picture, and the discs that fill them.

export interface Hole {
  x: number;
  y: number;
  r: number;
}

export interface HolePixels {
  main: RgbaImage;
  pieces: RgbaImage[];
  holes: Hole[];
  imgW: number;
  imgH: number;
  tries: number;
  /** Where piece pixel (0, 0) lies in the picture, per hole. */
  origins: { x: number; y: number }[];
}

const opaque = 64;

/** The numbers 0 … n − 1 in a seeded order. */
export function indexPermutation(n: number, seed: number): number[] {
  return shuffle(
    Array.from({ length: n }, (_, i) => i),
    mulberry32(toInt32(seed)),
  );
}

/** A piece fits a hole when at most this share of its visible disc differs visibly from the hole's. */
export const fitShare = 0.03;
/** A pixel differs visibly when one channel (over white) differs by more than this. */
export const visibleChannelDifference = 24;

// A pixel's colour over white, 0-255 per channel; outside the picture, white.
function overWhite(image: RgbaImage, x: number, y: number, out: number[]): void {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
    out[0] = out[1] = out[2] = 255;
    return;
  }
  const i = (y * image.width + x) * 4;
  const alpha = image.data[i + 3]! / 255;
  for (let c = 0; c < 3; c++) out[c] = image.data[i + c]! * alpha + 255 * (1 - alpha);
}

/**
 * True when the disc is of one colour: at most `fitShare` of it differs visibly from its median
 * colour, so its piece could go into any hole of that colour.
 */
export function isFlatDisc(image: RgbaImage, cx: number, cy: number, r: number): boolean {
  const offsets = discOffsets(r);
  const px = [0, 0, 0];
  const channels: number[][] = [[], [], []];
  for (const [dx, dy] of offsets) {
    overWhite(image, Math.floor(cx) + dx, Math.floor(cy) + dy, px);
    for (let c = 0; c < 3; c++) channels[c]!.push(px[c]!);
  }
  const mid = channels.map((v) => v.sort((a, b) => a - b)[v.length >> 1] ?? 255);
  const limit = fitShare * offsets.length;
  let differing = 0;
  for (const [dx, dy] of offsets) {
    overWhite(image, Math.floor(cx) + dx, Math.floor(cy) + dy, px);
    if (Math.abs(px[0]! - mid[0]!) > visibleChannelDifference || Math.abs(px[1]! - mid[1]!) > visibleChannelDifference || Math.abs(px[2]! - mid[2]!) > visibleChannelDifference) {
      if (++differing > limit) return false;
    }
  }
  return true;
}

/** The piece's ring and the hole's outline hide this much of a disc's rim (in pixels, for radius r). */
export const hiddenRim = (r: number) => Math.max(1.5, 0.05 * r) + 1.5;

/** The pixel offsets of a disc of radius r. */
function discOffsets(r: number): [number, number][] {
  const out: [number, number][] = [];
  const R = Math.ceil(r);
  for (let dy = -R; dy <= R; dy++) for (let dx = -R; dx <= R; dx++) if (dx * dx + dy * dy <= r * r) out.push([dx, dy]);
  return out;
}

// How many pixels of disc a differ visibly from the same pixels of disc b; stops once above `stop`.
function differingCount(image: RgbaImage, a: { x: number; y: number }, b: { x: number; y: number }, offsets: [number, number][], stop: number): number {
  const ax = Math.floor(a.x);
  const ay = Math.floor(a.y);
  const bx = Math.floor(b.x);
  const by = Math.floor(b.y);
  const pa = [0, 0, 0];
  const pb = [0, 0, 0];
  let n = 0;
  for (const [dx, dy] of offsets) {
    overWhite(image, ax + dx, ay + dy, pa);
    overWhite(image, bx + dx, by + dy, pb);
    if (Math.abs(pa[0]! - pb[0]!) > visibleChannelDifference || Math.abs(pa[1]! - pb[1]!) > visibleChannelDifference || Math.abs(pa[2]! - pb[2]!) > visibleChannelDifference) {
      if (++n > stop) break;
    }
  }
  return n;
}

/** Share of two equal discs of the picture that differs visibly (a channel over white by more than 24). */
export function discDifference(image: RgbaImage, a: { x: number; y: number }, b: { x: number; y: number }, r: number): number {
  const offsets = discOffsets(r);
  return offsets.length ? differingCount(image, a, b, offsets, Infinity) / offsets.length : 0;
}

const shifts = [0, -1, 1, -2, 2];

/** True when either piece would fit the other's hole, also with one moved by up to two pixels (an eye does not see that). */
export function looksAlike(image: RgbaImage, a: { x: number; y: number }, b: { x: number; y: number }, r: number): boolean {
  const offsets = discOffsets(r);
  const limit = fitShare * offsets.length;
  for (const dy of shifts) for (const dx of shifts) if (differingCount(image, a, { x: b.x + dx, y: b.y + dy }, offsets, limit) <= limit) return true;
  return false;
}

/**
 * Picks the holes: inside the visible box, centred on the picture, apart, never on a flat colour,
 * and never looking like a hole already picked (two spots on one band would take either piece).
 */
export function pickHoles(image: RgbaImage, count: number, radiusFactor: number, seed: number): { holes: Hole[]; tries: number } {
  const w = image.width;
  const h = image.height;
  let box = alphaBox(image, opaque);
  if (!box || box.right === box.left || box.bottom === box.top) box = { left: 0, top: 0, right: w - 1, bottom: h - 1 };
  const bw = box.right - box.left;
  const bh = box.bottom - box.top;
  const r = Math.max(8, Math.round(Math.min(bw, bh) * radiusFactor));
  const rng = mulberry32(toInt32(seed));
  const holes: Hole[] = [];
  let tries = 0;
  while (tries < count * 600 && holes.length < count) {
    tries++;
    const x = box.left + r + 4 + rng() * (bw - 2 * (r + 4));
    const y = box.top + r + 4 + rng() * (bh - 2 * (r + 4));
    if (x - r < box.left || x + r > box.right || y - r < box.top || y + r > box.bottom) continue;
    const px = Math.floor(x);
    const py = Math.floor(y);
    if (px < 0 || py < 0 || px >= w || py >= h || image.data[(py * w + px) * 4 + 3]! < opaque) continue;
    if (holes.some((o) => (o.x - x) ** 2 + (o.y - y) ** 2 < (2.1 * r) ** 2)) continue;
    // judged on the pixels its piece will show (the piece's middle pixel, as it is cut below)
    const at = pieceMiddle({ x, y, r });
    if (isFlatDisc(image, at.x, at.y, r - hiddenRim(r))) continue;
    if (holes.some((o) => looksAlike(image, pieceMiddle(o), at, r - hiddenRim(r)))) continue;
    holes.push({ x, y, r });
  }
  return { holes, tries };
}

/** The picture pixel at the middle of a hole's piece: pieces are cut on whole pixels. */
function pieceMiddle(hole: Hole): { x: number; y: number } {
  const side = Math.ceil(2 * hole.r);
  return { x: Math.round(hole.x - side / 2) + Math.floor(side / 2), y: Math.round(hole.y - side / 2) + Math.floor(side / 2) };
}

const clamp01 = (v: number) => (v < 0 ? 0 : v > 1 ? 1 : v);

function blend(data: Uint8Array, o: number, rgb: readonly number[], a: number): void {
  if (a <= 0) return;
  const da = data[o + 3]! / 255;
  const outA = a + da * (1 - a);
  for (let c = 0; c < 3; c++) data[o + c] = Math.round((rgb[c]! * a + data[o + c]! * da * (1 - a)) / (outA || 1));
  data[o + 3] = Math.round(outA * 255);
}

/** The picture with white, outlined holes, and one disc piece per hole. */
export function cutHolePixels(image: RgbaImage, count: number, radiusFactor: number, seed: number): HolePixels {
  const { holes, tries } = pickHoles(image, count, radiusFactor, seed);
  const w = image.width;
  const h = image.height;
  const main = new Uint8Array(image.data);
  for (const hole of holes) {
    const sw = Math.max(1.5, 0.05 * hole.r);
    const reach = hole.r + sw;
    for (let y = Math.max(0, Math.floor(hole.y - reach)); y <= Math.min(h - 1, Math.ceil(hole.y + reach)); y++) {
      for (let x = Math.max(0, Math.floor(hole.x - reach)); x <= Math.min(w - 1, Math.ceil(hole.x + reach)); x++) {
        const d = Math.hypot(x + 0.5 - hole.x, y + 0.5 - hole.y);
        const o = (y * w + x) * 4;
        blend(main, o, [255, 255, 255], clamp01(hole.r - d + 0.5));
        blend(main, o, [120, 120, 120], 0.85 * clamp01(sw / 2 - Math.abs(d - hole.r) + 0.5));
      }
    }
  }
  const origins: { x: number; y: number }[] = [];
  const pieces = holes.map((hole) => {
    const side = Math.ceil(2 * hole.r);
    const ox = Math.round(hole.x - side / 2);
    const oy = Math.round(hole.y - side / 2);
    origins.push({ x: ox, y: oy });
    const cx = hole.x - ox;
    const cy = hole.y - oy;
    const data = new Uint8Array(side * side * 4);
    const ring = Math.max(1, 0.05 * hole.r);
    for (let y = 0; y < side; y++) {
      for (let x = 0; x < side; x++) {
        const sx = ox + x;
        const sy = oy + y;
        const o = (y * side + x) * 4;
        const d = Math.hypot(x + 0.5 - cx, y + 0.5 - cy);
        const inside = clamp01(hole.r - d + 0.5);
        if (sx >= 0 && sy >= 0 && sx < w && sy < h && inside > 0) {
          const s = (sy * w + sx) * 4;
          data.set(image.data.subarray(s, s + 3), o);
          data[o + 3] = Math.round(image.data[s + 3]! * inside);
        }
        blend(data, o, [214, 140, 170], 0.95 * clamp01(ring / 2 - Math.abs(d - (hole.r - 0.8)) + 0.5));
      }
    }
    return { width: side, height: side, data };
  });
  return { main: { width: w, height: h, data: main }, pieces, holes, imgW: w, imgH: h, tries, origins };
}
