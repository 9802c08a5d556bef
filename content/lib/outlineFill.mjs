// The pattern sheet's fill rule on an outline drawing: a 4-neighbour flood from the four corners
// through pixels with alpha below 32. What it cannot reach (and is not ink) is the inside a sheet tints.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { initWasm, Resvg } from '@resvg/resvg-wasm';

const require = createRequire(import.meta.url);
let ready = null;

/** The files whose bytes decide what the checks here answer: this code and the rasteriser. */
export const outlineCheckCode = [
  fileURLToPath(import.meta.url),
  require.resolve('@resvg/resvg-wasm/index_bg.wasm'),
  require.resolve('@resvg/resvg-wasm'),
];

/** The same rasteriser the sheets use, loaded once. */
export function rasteriserReady() {
  ready ??= initWasm(fs.readFileSync(require.resolve('@resvg/resvg-wasm/index_bg.wasm')));
  return ready;
}

/** Alpha of an SVG drawn at size × size (the picture is square), row by row. */
export async function svgAlpha(svg, size = 256) {
  await rasteriserReady();
  const r = new Resvg(svg, { fitTo: { mode: 'width', value: size }, font: { loadSystemFonts: false } });
  const img = r.render();
  const px = img.pixels;
  const w = img.width;
  const h = img.height;
  img.free();
  r.free();
  const alpha = new Uint8Array(size * size);
  for (let y = 0; y < Math.min(h, size); y += 1) for (let x = 0; x < Math.min(w, size); x += 1) alpha[y * size + x] = px[(y * w + x) * 4 + 3];
  return alpha;
}

/** 1 where the flood from the corners reaches (alpha < 32), else 0. */
export function outsideOf(alpha, size = 256) {
  const n = size * size;
  const out = new Uint8Array(n);
  const queue = new Int32Array(n);
  let head = 0;
  let tail = 0;
  const visit = (i) => {
    if (!out[i] && alpha[i] < 32) {
      out[i] = 1;
      queue[tail++] = i;
    }
  };
  for (const i of [0, size - 1, n - size, n - 1]) visit(i);
  while (head < tail) {
    const i = queue[head++];
    const x = i % size;
    if (x > 0) visit(i - 1);
    if (x < size - 1) visit(i + 1);
    if (i >= size) visit(i - size);
    if (i < n - size) visit(i + size);
  }
  return out;
}

/**
 * How much of a picture's inside the flood reaches: the inside is what the colour picture covers
 * (alpha ≥ 128) and the outline does not ink. Above 1 % the outline is open.
 */
export function leakShare(outlineAlpha, colourAlpha, size = 256) {
  const outside = outsideOf(outlineAlpha, size);
  let inside = 0;
  let reached = 0;
  for (let i = 0; i < size * size; i += 1) {
    if (colourAlpha[i] < 128 || outlineAlpha[i] >= 32) continue;
    inside += 1;
    if (outside[i]) reached += 1;
  }
  return inside ? reached / inside : 0;
}

export const openLeakShare = 0.01;

/** Share of the square a colour picture covers (alpha ≥ 128). */
export function coverShare(colourAlpha) {
  let n = 0;
  for (const a of colourAlpha) if (a >= 128) n += 1;
  return n / colourAlpha.length;
}

/**
 * What the pack's test reads of an outline and its colour form: the colour's cover, the fill's
 * leak into the inside, and the share of the square the fill from the corners reaches.
 */
export function outlineMeasures(outlineAlpha, colourAlpha) {
  const outside = outsideOf(outlineAlpha);
  let reached = 0;
  for (const o of outside) reached += o;
  return { cover: coverShare(colourAlpha), leak: leakShare(outlineAlpha, colourAlpha), outside: reached / outside.length };
}

// A scene painted on a square ground (a sunrise, a foggy bridge) has no outer line to close: its
// ground is background, and only what its own lines enclose is inside.
export const groundShare = 0.75;

/**
 * The outline a sheet should get for a picture: the drawing as it is when it closes, else with a
 * closing band along the colour picture's edge. `leak` is what the sheet's fill reaches of the inside
 * afterwards (null for a scene on a ground, which is not checked). `alphaOf` draws an SVG's alpha
 * (svgAlpha, or a pool's).
 */
export async function closedOutline(outlineSvg, colourSvg, addBand, alphaOf = svgAlpha) {
  const colour = await alphaOf(colourSvg);
  if (coverShare(colour) >= groundShare) return { svg: outlineSvg, closed: false, leak: null };
  const before = leakShare(await alphaOf(outlineSvg), colour);
  if (before <= openLeakShare) return { svg: outlineSvg, closed: false, leak: before };
  const svg = addBand(outlineSvg, colourSvg);
  return { svg, closed: true, leak: leakShare(await alphaOf(svg), colour) };
}
