import type { RgbaImage } from "./pngPixels";

// What a picture looks like at print size, read from its pixels: a coarse grid over its visible
// part, each cell empty or the mean colour of what covers it. Who-hid-it's holders are compared by
// these looks, not by their keys, so two keys drawn alike are caught whatever the pack calls them.
// Peekaboo's tops and picture memory's pictures are judged by pictureLikeness.ts, whose verdicts
// come as tables of pairs (alikeIn below).

export const LOOK_GRID = 10;

/** The look of the visible part (alpha above 32) of the pixels, as LOOK_GRID² cells, one character each. */
export function lookSignature(image: RgbaImage): string {
  const { width, height, data } = image;
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      if (data[(y * width + x) * 4 + 3]! > 32) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
  if (x1 < 0) return "-".repeat(LOOK_GRID * LOOK_GRID);
  // The grid spans the visible part, whatever its shape: sheets fit each picture to its place.
  const w = x1 - x0 + 1;
  const h = y1 - y0 + 1;
  let out = "";
  for (let cy = 0; cy < LOOK_GRID; cy++)
    for (let cx = 0; cx < LOOK_GRID; cx++) {
      let on = 0;
      let all = 0;
      let r = 0;
      let g = 0;
      let b = 0;
      for (let y = y0 + Math.floor((cy * h) / LOOK_GRID); y < y0 + Math.max(Math.floor(((cy + 1) * h) / LOOK_GRID), Math.floor((cy * h) / LOOK_GRID) + 1); y++)
        for (let x = x0 + Math.floor((cx * w) / LOOK_GRID); x < x0 + Math.max(Math.floor(((cx + 1) * w) / LOOK_GRID), Math.floor((cx * w) / LOOK_GRID) + 1); x++) {
          all++;
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const i = (y * width + x) * 4;
          if (data[i + 3]! <= 32) continue;
          on++;
          r += data[i]!;
          g += data[i + 1]!;
          b += data[i + 2]!;
        }
      if (all === 0 || on * 2 < all) out += "-";
      else out += CELL_CHARS[[r, g, b].reduce((code, v) => code * 4 + Math.min(3, Math.round(v / on / 85)), 0)];
    }
  return out;
}

/** One character per cell: "-" for an empty cell, else one of 64 colours (four levels a channel). */
const CELL_CHARS = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_.";

function cells(signature: string): (number[] | null)[] {
  return [...signature].map((c) => {
    const code = CELL_CHARS.indexOf(c);
    return code < 0 ? null : [code >> 4, (code >> 2) & 3, code & 3];
  });
}

/** Covered cells of a look: a top showing only thin lines (antennae, legs) covers few. */
export const coveredCells = (signature: string) => [...signature].filter((c) => c !== "-").length;
/** A look covering fewer cells than this shows too little to be told from another such. */
export const SPARSE_BELOW = 17;

/**
 * How different two looks are, 0 (the same) to 1: over the cells either covers, a cell covered
 * by one only counts 1, a cell both cover counts its colour difference (largest channel, of 15).
 */
export function lookDistance(a: string, b: string): number {
  const A = cells(a);
  const B = cells(b);
  let sum = 0;
  let n = 0;
  for (let i = 0; i < Math.min(A.length, B.length); i++) {
    const p = A[i];
    const q = B[i];
    if (!p && !q) continue;
    n++;
    if (!p || !q) sum += 1;
    else sum += Math.min(1, Math.max(...p.map((v, k) => Math.abs(v - q[k]!))) / 2);
  }
  return n === 0 ? 0 : sum / n;
}

/** Below this two looks are too alike for a child to tell apart on paper. */
export const ALIKE_BELOW = 0.32;

/** Whether a child could take one of the two looks for the other. */
export function looksAlike(a: string, b: string): boolean {
  if (coveredCells(a) < SPARSE_BELOW && coveredCells(b) < SPARSE_BELOW) return true;
  return lookDistance(a, b) < ALIKE_BELOW;
}

/**
 * A test of two keys against a table of pairs that look alike, in either order. Example:
 * `alikeIn(alikeTops)("corgi", "shiba-inu")` is true.
 */
export function alikeIn(pairs: readonly (readonly [string, string])[]): (a: string, b: string) => boolean {
  const set = new Set(pairs.map(([a, b]) => `${a}\t${b}`));
  return (a, b) => set.has(`${a}\t${b}`) || set.has(`${b}\t${a}`);
}
