import { LineCapStyle, type PDFPage } from "pdf-lib";
import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { color, pageHeight } from "../../framework/document";
import { mulberry32, pickByHash } from "../../framework/random";
import {
  clampCount,
  drawJoinedRows,
  nonIdentityPermutation,
  pageSeed,
  seedOr1,
  type SheetParams,
  sheetSwitches,
  storedCountCap,
} from "./pictureRowPage";
import { madeImages } from "./madePictures";
import { poolWalk, takeApart } from "./pictureDrawings";
import { alikeTops } from "./pictureLookData";
import { alikeIn } from "./pictureLooks";
import { peekabooTopics, type PeekabooTopicRow } from "./peekabooData";
import { decodePng, type RgbaImage } from "./pngPixels";
import { prepareMadePicture, type MadePicture } from "../../framework/pictureStore";
import { clampOwnTopic, drawPairDot, drawThemedSheet, type ThemedSheetText } from "./themedPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface PeekabooParams extends SheetParams {
  pairs: number;
}

export const peekabooDefaults: PeekabooParams = {
  topic: "random",
  pairs: 6,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export { peekabooTopics };
export const peekabooTopicLabels: Readonly<Record<string, string>> = Object.fromEntries(peekabooTopics.map((t) => [t.key, t.label]));
export const peekabooPairChoices = [4, 6, 8] as const;
const allPoolsLength = peekabooTopics.reduce((n, t) => n + t.pool.length, 0);

export function peekabooLimit(topic: string, pairs: number): number {
  const P = topic === "random" ? allPoolsLength : (peekabooTopics.find((t) => t.key === topic)?.pool.length ?? allPoolsLength);
  return Math.max(1, Math.ceil(P / pairs));
}

export function normalizePeekabooParams(raw: Partial<PeekabooParams> | null | undefined): PeekabooParams {
  const p = { ...peekabooDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampOwnTopic(p.topic, peekabooTopics),
    pairs: typeof p.pairs === "number" && (peekabooPairChoices as readonly number[]).includes(p.pairs) ? p.pairs : peekabooDefaults.pairs,
    count: clampCount(p.count, peekabooDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

/** The pages the panel offers, so that a count stored above the limit never prints more. */
export function peekabooPageCount(raw: PeekabooParams): number {
  const p = normalizePeekabooParams(raw);
  return Math.max(1, Math.min(p.count, peekabooLimit(p.topic, p.pairs)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface PeekabooPage {
  /** The boxes, top row first. */
  left: string[];
  right: string[];
  /** Left row → the right row with the same animal. */
  match: number[];
  theme: PeekabooTopicRow;
}

export function peekabooTheme(seed: unknown, page: number, topic: string): PeekabooTopicRow {
  if (topic === "random") return pickByHash(seedOr1(seed) * 7919 + page * 101, peekabooTopics);
  return peekabooTopics.find((t) => t.key === topic) ?? peekabooTopics[0]!;
}

const topsLookAlike = alikeIn(alikeTops);
/** Whether two keys' top parts, as the boxes show them, can be told apart (measured from the pack's pixels). */
export const topsApart = (a: string, b: string) => !topsLookAlike(a, b);

export function buildPeekabooPage(raw: PeekabooParams, page: number): PeekabooPage {
  const p = normalizePeekabooParams(raw);
  const theme = peekabooTheme(p.seed, page, p.topic);
  // Two animals drawn alike on the right would give a box two partners, and two boxes whose
  // tops look alike (two breeds' orange ears, two insects' antennae) could not be told apart.
  const left = takeApart(poolWalk(theme.pool, p.pairs, seedOr1(p.seed) * 7919, page), p.pairs, topsApart);
  const g = mulberry32(pageSeed(p.seed, page));
  const perm = nonIdentityPermutation(left.length, g, 9);
  const right = perm.map((i) => left[i]!);
  const match = new Array<number>(left.length).fill(0);
  perm.forEach((i, s) => {
    match[i] = s;
  });
  return { left, right, match, theme };
}

// ---------------------------------------------------------------------------
// 3. Top parts

const cropCache = new Map<string, MadePicture | null>();
export const CROP_SHARE = 0.4;

/** The top share of the picture's visible part (alpha above 32), as pixels; null when there is none. */
export function cropTopPixels(png: Uint8Array, fraction = CROP_SHARE): RgbaImage | null {
  const { width, height, data } = decodePng(png);
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (data[(y * width + x) * 4 + 3]! > 32) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
  }
  if (x1 < 0) return null;
  const w = x1 - x0 + 1;
  const h = Math.max(1, Math.floor(fraction * (y1 - y0 + 1) + 0.5));
  const cut = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; y++) cut.set(data.subarray(((y0 + y) * width + x0) * 4, ((y0 + y) * width + x0 + w) * 4), y * w * 4);
  return { width: w, height: h, data: cut };
}

/** The top part of a key's picture, made (and its streams prepared) once per key; null when there is none. */
export function cropTopPart(key: string, png: Uint8Array, fraction = CROP_SHARE): MadePicture | null {
  if (cropCache.has(key)) return cropCache.get(key)!;
  let out: MadePicture | null = null;
  try {
    const pixels = cropTopPixels(png, fraction);
    out = pixels ? prepareMadePicture(pixels) : null;
  } catch (err) {
    console.warn(`[peekaboo] crop_failed key=${key}`, err);
    out = null;
  }
  cropCache.set(key, out);
  return out;
}

export function clearCropCache(): void {
  cropCache.clear();
}

// ---------------------------------------------------------------------------
// 4. Drawing

const BOX_FILL = [0.86, 0.7, 0.46] as const;
const BOX_EDGE = [0.45, 0.3, 0.18] as const;
const FLAP_FILL = [0.9, 0.76, 0.52] as const;
const BOX_SEAM = [0.66, 0.5, 0.3] as const;

/** An open cardboard box: body, two flaps opening outwards above it, top edge, seam and a floor line. */
export function drawCardboardBox(page: PDFPage, cx: number, y: number, w: number, h: number): void {
  const x0 = cx - w / 2;
  const x1 = cx + w / 2;
  const top = y + h;
  page.drawRectangle({ x: x0, y, width: w, height: h, color: color(BOX_FILL), borderColor: color(BOX_EDGE), borderWidth: 1.4 });
  const l = 0.32 * w;
  const c = Math.min(0.22 * h, 14);
  const u = 0.55 * c;
  const flap = (pts: [number, number][]) => {
    const [first, ...rest] = pts;
    const path = `M ${first![0]} ${-first![1]} ` + rest.map(([px, py]) => `L ${px} ${-py}`).join(" ") + " Z";
    page.drawSvgPath(path, { x: 0, y: 0, color: color(FLAP_FILL), borderColor: color(BOX_EDGE), borderWidth: 1.2 });
  };
  flap([[x0 - u, top + c], [x0 + l - u, top + c], [x0 + l, top], [x0, top]]);
  flap([[x1 - l + u, top + c], [x1 + u, top + c], [x1, top], [x1 - l, top]]);
  const line = (ax: number, ay: number, bx: number, by: number, thickness: number, ink: readonly [number, number, number]) =>
    page.drawLine({ start: { x: ax, y: ay }, end: { x: bx, y: by }, thickness, color: color(ink), lineCap: LineCapStyle.Round });
  line(x0, top, x1, top, 1.4, BOX_EDGE);
  line(cx, y + 2, cx, top - 2, 0.6, BOX_SEAM);
  line(x0 + 4, y + 4, x1 - 4, y + 4, 0.6, BOX_SEAM);
}

const TITLE_BASELINE = pageHeight - 112;
const ROWS_TOP = pageHeight - 160;
export const LEFT_X = 130;
export const RIGHT_X = 465;

export interface PeekabooLayout {
  size: number;
  middles: number[];
  leftDot: number;
  rightDot: number;
}

export function peekabooLayout(pairs: number): PeekabooLayout {
  const pitch = (ROWS_TOP - 100) / pairs;
  const size = Math.min(82, Math.max(50, 0.78 * pitch));
  const gap = Math.max(16, 0.22 * size);
  return {
    size,
    middles: Array.from({ length: pairs }, (_, r) => ROWS_TOP - pitch / 2 - r * pitch),
    leftDot: LEFT_X + size / 2 + gap,
    rightDot: RIGHT_X - size / 2 - gap,
  };
}

/** Where a top part of the given aspect (width / height) stands over the box of a row. */
export function peekPlacement(Q: number, middle: number, aspect: number): { x: number; y: number; width: number; height: number } {
  let width = 0.72 * 0.92 * Q;
  let height = width / aspect;
  if (height > 0.42 * Q) {
    height = 0.42 * Q;
    width = height * aspect;
  }
  const boxTop = middle - 0.42 * Q + 0.5 * Q;
  return { x: LEFT_X - width / 2, y: boxTop - 1.5, width, height };
}

export function peekabooPreloadKeys(): string[] {
  const keys = new Set<string>();
  for (const t of peekabooTopics) for (const k of [t.start, t.end, ...t.ambient, ...t.pool]) keys.add(k);
  return [...keys];
}

const pageWords: ThemedSheetText = {
  titleEnglish: "Peekaboo",
  titleSize: 24,
  titlePicture: 32,
  titleBaseline: TITLE_BASELINE,
  footer: "猜猜每个纸箱里藏着谁，把它和右边连起来！",
  footerEnglish: "Guess who's hiding in each box.",
  answerFooter: "答案版（灰线为参考连线）",
};

export async function generatePeekabooPdf(raw: PeekabooParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizePeekabooParams(raw);
  const pageOf = (i: number) => {
    const content = buildPeekabooPage(params, i);
    // The pairs drawn: a pool with fewer animals a child can tell apart fills fewer rows.
    return { content, left: `${content.left.length} 对 · 找出箱子里藏着谁`, leftEnglish: `${content.left.length} pairs · Peek and match` };
  };
  const setup = { tag: "peekaboo", raw, options, imageKeys: peekabooPreloadKeys() };
  return drawThemedSheet(setup, params, peekabooPageCount(params), pageWords, pageOf, (sheet) => {
    const cropped = madeImages(sheet, (key, png) => cropTopPart(key, png));
    return async (page, content) => {
      const l = peekabooLayout(params.pairs);
      const Q = l.size;
      const dot = (x: number, y: number) => drawPairDot(page, x, y, content.theme, Q);
      const joined = { ...l, rows: content.left.length, dot, answer: params.withAnswer ? content.match : null };
      await drawJoinedRows(page, joined, async (r) => {
        const y = l.middles[r]!;
        drawCardboardBox(page, LEFT_X, y - 0.42 * Q, 0.92 * Q, 0.5 * Q);
        const top = await cropped(content.left[r]!);
        if (top) page.drawImage(top, peekPlacement(Q, y, top.width / top.height));
        const whole = await sheet.image(content.right[r]!);
        if (whole) page.drawImage(whole, { x: RIGHT_X - Q / 2, y: y - Q / 2, width: Q, height: Q });
      });
    };
  });
}

export const peekabooPdf: SheetBuilder<PeekabooParams> = { code: "peekaboo", generatePdf: generatePeekabooPdf };
