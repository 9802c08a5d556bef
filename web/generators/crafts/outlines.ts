import { contentHost } from "../../framework/pictures";
import { rasteriseSvg } from "../../framework/svgRaster";
import { outlineFolders } from "./outlineTable";
import { scaleSmooth, type RgbaImage } from "./pixels";
import { traceScaled } from "./trace";

// Outline drawings for pattern colouring: the host's SVG line drawings, rendered by the shared
// rasteriser (never parsed into the document, so nothing in them runs or fetches), or, where a
// picture has none or it cannot be rendered, an outline traced from its colour picture.

const urls = new Map<string, string>();
for (const [folder, keys] of outlineFolders) {
  for (const key of keys.split(" ")) urls.set(key, `${contentHost}/mirelo/flashcard-outline/${folder}/${key}.svg`);
}

export function outlineSvgUrl(key: string): string | undefined {
  return urls.get(key);
}

export const outlineSize = 256;

/**
 * SVG bytes rendered at size × size as RGBA by the shared rasteriser, the same in the page, the
 * document worker and Node; null when it cannot be rendered.
 */
export async function renderSvgPixels(svg: Uint8Array, size = outlineSize): Promise<RgbaImage | null> {
  const pixels = await rasteriseSvg(svg, size);
  if (!pixels) console.warn("[pattern-coloring] svg_render_failed");
  return pixels;
}

/** A line drawing traced from a colour picture: black lines, transparent elsewhere. */
export function outlineFromColour(colour: RgbaImage, size = outlineSize): RgbaImage {
  const scaled = scaleSmooth(colour, size, size);
  const traced = traceScaled(scaled);
  const out = new Uint8Array(size * size * 4);
  for (let i = 0; i < size * size; i++) if (traced.data[i * 4] === 0) out[i * 4 + 3] = 255;
  return { width: size, height: size, data: out };
}

export interface TintResult {
  image: RgbaImage;
  silhouetteStyle: boolean;
  inkShare: number;
  interiorShare: number;
}

function hexRgb(hex: string): [number, number, number] {
  const n = parseInt(hex.replace("#", ""), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

/**
 * Tints an outline drawing: the outside stays clear, the inside takes the colour. The inside is
 * what a flood from the corners does not reach, together with the colour picture's silhouette
 * where there is one, so an outline that does not close still gets its whole area tinted.
 */
export function tintOutline(outline: RgbaImage, hex: string, silhouette: RgbaImage | null): TintResult {
  const { width: w, height: h, data } = outline;
  const n = w * h;
  // white paint inside a drawing is paper to colour, not ink
  const isInk = (i: number) => data[i * 4 + 3]! >= 32 && !(data[i * 4]! >= 235 && data[i * 4 + 1]! >= 235 && data[i * 4 + 2]! >= 235);
  const outside = new Uint8Array(n);
  const queue = new Int32Array(n);
  let head = 0;
  let tail = 0;
  const visit = (i: number) => {
    if (!outside[i] && !isInk(i)) {
      outside[i] = 1;
      queue[tail++] = i;
    }
  };
  for (const i of [0, w - 1, (h - 1) * w, n - 1]) visit(i);
  while (head < tail) {
    const i = queue[head++]!;
    const x = i % w;
    if (x > 0) visit(i - 1);
    if (x < w - 1) visit(i + 1);
    if (i >= w) visit(i - w);
    if (i < n - w) visit(i + w);
  }
  const sil = silhouette && (silhouette.width !== w || silhouette.height !== h) ? scaleSmooth(silhouette, w, h) : silhouette;
  let ink = 0;
  let interior = 0;
  const inside = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    if (isInk(i)) ink++;
    else if (!outside[i] || (sil && sil.data[i * 4 + 3]! >= 64)) {
      inside[i] = 1;
      interior++;
    }
  }
  const inkShare = ink / n;
  const interiorShare = interior / n;
  // little inside to colour (a filled silhouette, or a drawing of lines only): tint the ink itself,
  // so a coloured slot never looks like a plain one
  const silhouetteStyle = (interiorShare < 0.08 && inkShare > 0.25) || interiorShare < 0.25 * inkShare;
  if (silhouetteStyle) {
    console.log(`[pattern-coloring] filled_style_fallback black=${(inkShare * 100).toFixed(1)}% interior=${(interiorShare * 100).toFixed(1)}%`);
  }
  const [r, g, b] = hexRgb(hex);
  const out = new Uint8Array(n * 4);
  for (let i = 0; i < n; i++) {
    const o = i * 4;
    if (isInk(i)) {
      if (silhouetteStyle) out.set([r, g, b, data[o + 3]!], o);
      else out.set(data.subarray(o, o + 4), o);
    } else if (inside[i]) out.set([r, g, b, 255], o);
  }
  return { image: { width: w, height: h, data: out }, silhouetteStyle, inkShare, interiorShare };
}
