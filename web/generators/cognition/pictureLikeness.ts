import { peekPlacement } from "./peekabooPdf";
import type { RgbaImage } from "./pngPixels";

// How alike two pictures look as a sheet places them, read from their pixels. Both are laid over
// one square around the union of what they draw (so small pictures are seen as closely as big
// ones and neither moves against the other), in 16 × 16 cells of their colour on white paper:
// - differ: the share of drawn cells whose colour differs visibly. Near 0 for the same drawing in
//   other shades (a duckling and a gosling: 0.01) or with a small part changed (a cup with a mango,
//   a cup with a lemon: 0.05); two faces with only the mouth changed 0.04 to 0.1, a grinning and a
//   crying face 0.2, a cat and a dog 0.4.
// - palette: how much of their light colours (outlines left out) the two share, 0..1;
// - outline: the overlap (IoU) of their visible parts in 12 × 12 cells.
// A top part peeking out of a box is small and shows no detail: a child reads its colours and
// outline, so two tops alike in both are alike whatever their details (a cat's and a hamster's
// orange ears), and two tops of bare lines (antennae) cannot be told apart at all.

export const LIKENESS_CELLS = 16;
const OUTLINE_CELLS = 12;
/** Colour distance (RGB on white, 0..1) above which a cell differs visibly. */
const CELL_DIFFERS = 0.25;
/** A cell counts as drawn when its coverage is above this in either picture. */
const DRAWN = 0.2;
/** Base grid: one cell for this many pixels square, so pairs are compared without the full pictures. */
const BASE_STEP = 4;
/** Pixels darker than this in every channel are outline. */
const OUTLINE_DARK = 60;
const PALETTE_LEVELS = 4;

/** Whole pictures drawing less than this share of their cells differently are alike (the closest faces too: a slight smile and a kiss). */
export const PICTURES_DIFFER_BELOW = 0.08;
/** Tops: the share of differing cells under which they are alike. */
export const TOPS_DIFFER_BELOW = 0.15;
/** Tops: palette × outline at or above which they are alike. */
export const TOPS_COLOUR_AND_OUTLINE = 0.5;
/** Tops whose light (non-outline) share is under this are bare lines. */
export const LINES_ONLY_BELOW = 0.1;

/** What the comparison needs of one placed picture. */
export interface PictureLook {
  /** Base grid: columns, rows, coverage and colour on white (0..1) per cell. */
  columns: number;
  rows: number;
  cover: Float32Array;
  rgb: Float32Array;
  /** Visible part in pixels [x0, y0, x1, y1) (alpha above 32), or null when nothing is drawn. */
  box: [number, number, number, number] | null;
  /** Light colours of the visible part, a soft histogram of PALETTE_LEVELS³ bins summing to 1. */
  palette: Float64Array;
  /** Share of the visible pixels that are light, not outline. */
  light: number;
}

export function pictureLook(image: RgbaImage): PictureLook {
  const { width, height, data } = image;
  const columns = Math.ceil(width / BASE_STEP);
  const rows = Math.ceil(height / BASE_STEP);
  const cover = new Float32Array(columns * rows);
  const rgb = new Float32Array(columns * rows * 3);
  const count = new Float32Array(columns * rows);
  const palette = new Float64Array(PALETTE_LEVELS ** 3);
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  let visible = 0;
  let light = 0;
  const bin = (v: number): [number, number] => {
    const x = (v / 255) * (PALETTE_LEVELS - 1);
    const i = Math.min(PALETTE_LEVELS - 2, Math.floor(x));
    return [i, x - i];
  };
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const a = data[i + 3]!;
      const t = a / 255;
      const k = Math.floor(y / BASE_STEP) * columns + Math.floor(x / BASE_STEP);
      count[k]!++;
      cover[k]! += t;
      for (let c = 0; c < 3; c++) rgb[k * 3 + c]! += (data[i + c]! / 255) * t + 1 - t;
      if (a > 32) {
        x0 = Math.min(x0, x);
        y0 = Math.min(y0, y);
        x1 = Math.max(x1, x);
        y1 = Math.max(y1, y);
      }
      if (a <= 128) continue;
      visible++;
      const r = data[i]!;
      const g = data[i + 1]!;
      const b = data[i + 2]!;
      if (Math.max(r, g, b) < OUTLINE_DARK) continue;
      light++;
      // Soft bins: a colour near a bin edge counts on both sides, so two close shades still match.
      const [ri, rf] = bin(r);
      const [gi, gf] = bin(g);
      const [bi, bf] = bin(b);
      for (let dr = 0; dr < 2; dr++)
        for (let dg = 0; dg < 2; dg++)
          for (let db = 0; db < 2; db++)
            palette[((ri + dr) * PALETTE_LEVELS + gi + dg) * PALETTE_LEVELS + bi + db]! += (dr ? rf : 1 - rf) * (dg ? gf : 1 - gf) * (db ? bf : 1 - bf);
    }
  for (let k = 0; k < count.length; k++) {
    const n = count[k]!;
    cover[k] = cover[k]! / n;
    for (let c = 0; c < 3; c++) rgb[k * 3 + c] = rgb[k * 3 + c]! / n;
  }
  if (light > 0) for (let k = 0; k < palette.length; k++) palette[k] = palette[k]! / light;
  return { columns, rows, cover, rgb, box: x1 < 0 ? null : [x0, y0, x1 + 1, y1 + 1], palette, light: visible ? light / visible : 0 };
}

/** Coverage and colour of n × n cells over the square [sx, sx + side) × [sy, sy + side) (pixels). */
function cellsOver(look: PictureLook, sx: number, sy: number, side: number, n: number): { cover: Float32Array; rgb: Float32Array } {
  const cover = new Float32Array(n * n);
  const rgb = new Float32Array(n * n * 3);
  const step = side / n / BASE_STEP;
  const bx = sx / BASE_STEP;
  const by = sy / BASE_STEP;
  // How much of each base column a cell's span covers, once per span rather than once per base cell
  // (the same products as weighing each base cell whole, so the same sums).
  const span = Math.ceil(step) + 1;
  const wx = new Float64Array(span);
  for (let cy = 0; cy < n; cy++)
    for (let cx = 0; cx < n; cx++) {
      const ax = bx + cx * step;
      const ay = by + cy * step;
      let w = 0;
      let a = 0;
      let r = 0;
      let g = 0;
      let b = 0;
      const xFrom = Math.floor(ax);
      const xTo = Math.ceil(ax + step);
      for (let x = xFrom; x < xTo; x++) wx[x - xFrom] = Math.min(ax + step, x + 1) - Math.max(ax, x);
      for (let y = Math.floor(ay); y < Math.ceil(ay + step); y++) {
        const wy = Math.min(ay + step, y + 1) - Math.max(ay, y);
        for (let x = xFrom; x < xTo; x++) {
          const ww = wx[x - xFrom]! * wy;
          if (ww <= 0) continue;
          w += ww;
          if (x < 0 || y < 0 || x >= look.columns || y >= look.rows) {
            // Outside the picture: white paper.
            r += ww;
            g += ww;
            b += ww;
            continue;
          }
          const k = y * look.columns + x;
          a += ww * look.cover[k]!;
          r += ww * look.rgb[k * 3]!;
          g += ww * look.rgb[k * 3 + 1]!;
          b += ww * look.rgb[k * 3 + 2]!;
        }
      }
      const k = cy * n + cx;
      cover[k] = a / w;
      rgb[k * 3] = r / w;
      rgb[k * 3 + 1] = g / w;
      rgb[k * 3 + 2] = b / w;
    }
  return { cover, rgb };
}

export interface Likeness {
  differ: number;
  palette: number;
  outline: number;
  /** Both are bare lines. */
  linesOnly: boolean;
}

/** How alike two placed pictures look (see the top of this file). Two empty pictures are alike. */
export function likeness(a: PictureLook, b: PictureLook): Likeness {
  const linesOnly = a.light < LINES_ONLY_BELOW && b.light < LINES_ONLY_BELOW;
  if (!a.box || !b.box) return { differ: a.box || b.box ? 1 : 0, palette: 0, outline: a.box || b.box ? 0 : 1, linesOnly };
  const x0 = Math.min(a.box[0], b.box[0]);
  const y0 = Math.min(a.box[1], b.box[1]);
  const x1 = Math.max(a.box[2], b.box[2]);
  const y1 = Math.max(a.box[3], b.box[3]);
  const side = Math.max(x1 - x0, y1 - y0);
  const sx = (x0 + x1 - side) / 2;
  const sy = (y0 + y1 - side) / 2;
  const A = cellsOver(a, sx, sy, side, LIKENESS_CELLS);
  const B = cellsOver(b, sx, sy, side, LIKENESS_CELLS);
  let drawn = 0;
  let differing = 0;
  for (let k = 0; k < LIKENESS_CELLS * LIKENESS_CELLS; k++) {
    if (A.cover[k]! <= DRAWN && B.cover[k]! <= DRAWN) continue;
    drawn++;
    const d = Math.hypot(A.rgb[k * 3]! - B.rgb[k * 3]!, A.rgb[k * 3 + 1]! - B.rgb[k * 3 + 1]!, A.rgb[k * 3 + 2]! - B.rgb[k * 3 + 2]!) / Math.sqrt(3);
    if (d > CELL_DIFFERS) differing++;
  }
  const oa = cellsOver(a, sx, sy, side, OUTLINE_CELLS).cover;
  const ob = cellsOver(b, sx, sy, side, OUTLINE_CELLS).cover;
  let both = 0;
  let either = 0;
  for (let k = 0; k < oa.length; k++) {
    const p = oa[k]! > 0.5;
    const q = ob[k]! > 0.5;
    if (p || q) either++;
    if (p && q) both++;
  }
  let shared = 0;
  for (let k = 0; k < a.palette.length; k++) shared += Math.min(a.palette[k]!, b.palette[k]!);
  return { differ: drawn ? differing / drawn : 0, palette: shared, outline: either ? both / either : 1, linesOnly };
}

/** Whether a child could take one whole picture for the other. */
export function picturesAlike(a: PictureLook, b: PictureLook): boolean {
  return likeness(a, b).differ < PICTURES_DIFFER_BELOW;
}

/** Whether a child could take one top part, as its box shows it, for the other. */
export function topsAlike(a: PictureLook, b: PictureLook): boolean {
  const l = likeness(a, b);
  return l.linesOnly || l.differ < TOPS_DIFFER_BELOW || l.palette * l.outline >= TOPS_COLOUR_AND_OUTLINE;
}

/**
 * A top part as its box shows it (peekaboo's placement: the crop's width, or its height when it
 * is tall, fixed; standing on the box, centred), in a frame of `side` pixels per picture size.
 * Example: `pictureLook(placeTop(cropTopPixels(png)!))`.
 */
export function placeTop(top: RgbaImage, side = 256): RgbaImage {
  const fw = Math.ceil(peekPlacement(side, 0, 1e9).width);
  const fh = Math.ceil(peekPlacement(side, 0, 1e-9).height);
  const { width: w, height: h } = peekPlacement(side, 0, top.width / top.height);
  const data = new Uint8Array(fw * fh * 4);
  const left = (fw - w) / 2;
  const up = fh - h;
  for (let y = 0; y < fh; y++)
    for (let x = 0; x < fw; x++) {
      const u = (x + 0.5 - left) / w;
      const v = (y + 0.5 - up) / h;
      if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
      const s = (Math.floor(v * top.height) * top.width + Math.floor(u * top.width)) * 4;
      data.set(top.data.subarray(s, s + 4), (y * fw + x) * 4);
    }
  return { width: fw, height: fh, data };
}
