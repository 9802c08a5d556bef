import { createHash } from "node:crypto";
import type { RgbaImage } from "./pngPixels";

// A second, independent measure of how alike two pictures look, for tests: the visible parts
// fitted to one square, the overlap of their alpha masks (IoU) and their colour difference where
// both are drawn.

const SIDE = 24;
const SPARSE = 0.04;

interface Fitted {
  on: boolean[];
  rgb: [number, number, number][];
  /** Share of the visible part's box that stays drawn when thin lines are worn away. */
  ink: number;
}

function fit(image: RgbaImage): Fitted | null {
  const { width, height, data } = image;
  let x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      if (data[(y * width + x) * 4 + 3]! > 32) {
        x0 = Math.min(x0, x);
        x1 = Math.max(x1, x);
        y0 = Math.min(y0, y);
        y1 = Math.max(y1, y);
      }
  if (x1 < 0) return null;
  const w = x1 - x0 + 1;
  const h = y1 - y0 + 1;
  const on: boolean[] = [];
  const rgb: [number, number, number][] = [];
  for (let cy = 0; cy < SIDE; cy++)
    for (let cx = 0; cx < SIDE; cx++) {
      const x = x0 + Math.min(w - 1, Math.floor(((cx + 0.5) * w) / SIDE));
      const y = y0 + Math.min(h - 1, Math.floor(((cy + 0.5) * h) / SIDE));
      const i = (y * width + x) * 4;
      on.push(data[i + 3]! > 32);
      rgb.push([data[i]!, data[i + 1]!, data[i + 2]!]);
    }
  // What is left when thin lines are worn away: a top showing only antennae or legs keeps little.
  let solid = 0;
  const r = Math.max(2, Math.round(Math.max(w, h) / 50));
  for (let y = y0 + r; y <= y1 - r; y++)
    for (let x = x0 + r; x <= x1 - r; x++) {
      let all = true;
      for (let dy = -r; dy <= r && all; dy += r) for (let dx = -r; dx <= r && all; dx += r) all = data[((y + dy) * width + x + dx) * 4 + 3]! > 32;
      if (all) solid++;
    }
  return { on, rgb, ink: solid / (w * h) };
}

// Fitting is most of a comparison's cost, and a picture meets many others on many pages: each is
// fitted once, known by its pixels wherever it was decoded. Fitted pictures are never changed.
const fittedByPixels = new Map<string, Fitted | null>();
const fittedImages = new WeakMap<RgbaImage, Fitted | null>();

function fitted(image: RgbaImage): Fitted | null {
  let f = fittedImages.get(image);
  if (f === undefined) {
    const key = `${image.width}x${image.height} ${createHash("sha1").update(image.data).digest("base64")}`;
    f = fittedByPixels.get(key);
    if (f === undefined) {
      f = fit(image);
      fittedByPixels.set(key, f);
    }
    fittedImages.set(image, f);
  }
  return f;
}

export interface Likeness {
  iou: number;
  /** Mean colour distance where both are drawn, 0..1. */
  colour: number;
  sparse: boolean;
}

export function likeness(a: RgbaImage, b: RgbaImage): Likeness {
  const A = fitted(a);
  const B = fitted(b);
  if (!A || !B) return { iou: 1, colour: 0, sparse: true };
  let both = 0, either = 0, dist = 0;
  for (let i = 0; i < SIDE * SIDE; i++) {
    if (A.on[i] || B.on[i]) either++;
    if (A.on[i] && B.on[i]) {
      both++;
      const [r, g, bl] = A.rgb[i]!;
      const [r2, g2, b2] = B.rgb[i]!;
      dist += Math.hypot(r - r2, g - g2, bl - b2) / 441.7;
    }
  }
  return { iou: either ? both / either : 1, colour: both ? dist / both : 1, sparse: A.ink < SPARSE && B.ink < SPARSE };
}

/** Two pictures a child could take for each other. */
export function pixelsAlike(a: RgbaImage, b: RgbaImage): boolean {
  const l = likeness(a, b);
  return l.sparse || (l.iou >= 0.8 && l.colour < 0.12);
}
