// The pattern-coloring sheet's document: params, content and drawing. Its panel and record are in
// patternColoring.tsx, so the document worker loads this without the page's UI.
import type { PDFImage } from "pdf-lib";
import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawFooterCaption,
  drawPageFrame,
  drawSubtitleRow,
  drawTitleRow,
  finishSheetDocument,
  pageHeight,
  pageWidth,
  setupSheetDocument,
  themeInk,
  type SheetDocument,
} from "../../framework/document";
import { flashcardImageUrl } from "../../framework/pictures";
import { prepareMadePicture } from "../../framework/pictureStore";
import { mulberry32, pickByHash, poolWindow, seedOr1, shuffle } from "../../framework/random";
import { clampInt, clampSeed } from "./craftPage";
import { colourDistance } from "./colourDistance";
import { outlineFromColour, outlineSvgUrl, renderSvgPixels, tintOutline } from "./outlines";
import { patternColoringTopics, patternLabels, patternPalette, patternSlots, type PatternTopic } from "./patternColoringData";
import { madeOnce, pictureToPixels, type RgbaImage } from "./pixels";

export interface PatternColoringParams {
  topic: string;
  patternType: string;
  rows: number;
  cycles: number;
  count: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const patternColoringDefaults: PatternColoringParams = {
  topic: "random",
  patternType: "AB",
  rows: 5,
  cycles: 5,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const choices = [4, 5, 6] as const;
const pick = (v: unknown, fallback: number) => (choices.includes(v as 4) ? (v as number) : fallback);

export function patternMaxPages(params: Pick<PatternColoringParams, "topic" | "rows">): number {
  const n = params.topic === "random" ? Math.min(...patternColoringTopics.map((t) => t.pool.length)) : patternColoringTopics.find((t) => t.key === params.topic)!.pool.length;
  return Math.ceil(n / params.rows);
}

export function normalizePatternParams(raw: Partial<PatternColoringParams> | null | undefined): PatternColoringParams {
  const p = { ...patternColoringDefaults, ...(raw ?? {}) };
  const topic = typeof p.topic === "string" && patternColoringTopics.some((t) => t.key === p.topic) ? p.topic : "random";
  const rows = pick(p.rows, patternColoringDefaults.rows);
  return {
    ...p,
    topic,
    patternType: p.patternType in patternSlots ? p.patternType : "AB",
    rows,
    cycles: pick(p.cycles, patternColoringDefaults.cycles),
    count: clampInt(p.count, patternColoringDefaults.count, 1, patternMaxPages({ topic, rows })),
    withAnswer: p.withAnswer === true,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
}

export function patternPageCount(raw: PatternColoringParams): number {
  const p = normalizePatternParams(raw);
  return Math.max(1, Math.min(p.count, patternMaxPages(p)));
}

export function pickPatternTopic(hash: number, topic: string): PatternTopic {
  return topic === "random" ? pickByHash(hash, patternColoringTopics) : patternColoringTopics.find((t) => t.key === topic)!;
}

export interface PatternRow {
  slug: string;
  colors: string[];
  slots: number[];
  filledCount: number;
}

export function planPatternPage(raw: PatternColoringParams, p: number): { topic: PatternTopic; rows: PatternRow[] } {
  const params = normalizePatternParams(raw);
  const S = seedOr1(params.seed);
  const P = S * 7919 + p * 131;
  const rng = mulberry32(P);
  const topic = pickPatternTopic(P * 37 + p * 101, params.topic);
  const cycle = patternSlots[params.patternType]!;
  const slots = Array.from({ length: params.cycles }, () => cycle).flat();
  const filledCount = slots.length - Math.min(2, params.cycles - 1) * cycle.length;
  const keys = pageKeys(topic.pool, params.rows, S * 7919 * 37, p);
  const colorCount = Math.max(...cycle) + 1;
  const rows = keys.map((slug) => ({ slug, colors: distinctColours(shuffle(patternPalette, rng), colorCount), slots: [...slots], filledCount }));
  return { topic, rows };
}

/** Two colours of a row at least this far apart (CIEDE2000): orange and yellow, or red and pink, are not. */
export const minRowColourDistance = 20;

/** The first `k` colours of the shuffled palette, passing over one that looks like a colour already taken. */
export function distinctColours(shuffled: readonly string[], k: number): string[] {
  const out: string[] = [];
  for (const c of shuffled) {
    if (out.length === k) break;
    if (out.every((o) => colourDistance(o, c) >= minRowColourDistance)) out.push(c);
  }
  // the palette always holds enough far-apart colours; this only guards a shorter one
  for (const c of shuffled) if (out.length < k && !out.includes(c)) out.push(c);
  return out;
}

/**
 * The page's pictures: the pool's seeded window, where a window that runs into the next pass of the
 * pool passes over a picture the page already has (a row's picture is the row's only clue).
 */
export function pageKeys(pool: readonly string[], rows: number, base: number, p: number): string[] {
  const window = poolWindow(pool, rows, base, p);
  const distinct = new Set(pool).size;
  if (new Set(window).size === window.length || distinct < rows) return window;
  const n = pool.length;
  const start = p * rows;
  let block = Math.floor(start / n);
  let offset = start % n;
  let order = shuffle(pool, mulberry32(base + block * 1237));
  const out: string[] = [];
  while (out.length < rows) {
    if (offset === n) {
      block++;
      offset = 0;
      order = shuffle(pool, mulberry32(base + block * 1237));
    }
    const key = order[offset++]!;
    if (!out.includes(key)) out.push(key);
  }
  return out;
}

export function allPatternImageKeys(): string[] {
  const keys = new Set<string>();
  for (const t of patternColoringTopics) for (const k of [t.start, t.end, ...t.ambient, ...t.pool]) keys.add(k);
  return [...keys];
}

interface OutlineSource {
  outline: RgbaImage;
  silhouette: RgbaImage | null;
  kind: "svg" | "traced";
}

// Per picture for the page's life: the rendered SVG outline, or one traced from the colour picture.
async function outlineOf(sheet: SheetDocument, key: string): Promise<OutlineSource | null> {
  const colourUrl = flashcardImageUrl(key);
  const colourBytes = await sheet.bytes(colourUrl, key);
  const colour = colourBytes ? pictureToPixels(colourBytes) : null;
  const svgUrl = outlineSvgUrl(key);
  const svg = svgUrl ? await sheet.bytes(svgUrl, key, true) : null;
  if (svg && svgUrl) {
    const cached = madeOnce(`svg:${svgUrl}`, () => ({ pending: renderSvgPixels(svg) }));
    const rendered = await cached.pending;
    // the pack's outlines are closed: their own lines say what is inside (a colour picture on a
    // square ground would tint the whole square)
    if (rendered) return { outline: rendered, silhouette: null, kind: "svg" };
  }
  if (!colour || !colourUrl) return null;
  return { outline: madeOnce(`traced-outline:${colourUrl}`, () => outlineFromColour(colour)), silhouette: colour, kind: "traced" };
}

/** Draws one slot picture: tinted (a colour given) or plain; the colour picture when no outline can be had. */
async function slotImage(sheet: SheetDocument, key: string, hex: string | null): Promise<PDFImage | null> {
  const source = await outlineOf(sheet, key);
  if (source) {
    const id = `${flashcardImageUrl(key) ?? key}|${source.kind}|${source.silhouette ? "silhouette" : "-"}|${hex ?? "plain"}`;
    const made = madeOnce(`pattern:${id}`, () =>
      prepareMadePicture(hex ? tintOutline(source.outline, hex, source.silhouette).image : source.outline),
    );
    return sheet.embedMade(made);
  }
  return sheet.image(key);
}

export async function generatePatternColoringPdf(raw: PatternColoringParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizePatternParams(raw);
  const sheet = await setupSheetDocument({ tag: "pattern-coloring", params: raw, options, imageKeys: allPatternImageKeys() });
  const cjk = !!sheet.fonts.cjk;
  const N = patternPageCount(params);
  const label = patternLabels[params.patternType]!;
  for (let p = 0; p < N; p++) {
    const plan = planPatternPage(params, p);
    const T = plan.topic;
    const page = sheet.doc.addPage([pageWidth, pageHeight]);
    if (params.decorate) await drawPageFrame(sheet, page, T);
    await drawTitleRow(sheet, page, T, { cjkText: "找规律涂色", englishText: "Pattern Coloring", baseline: pageHeight - 112, pictureSize: 36, decorate: params.decorate });
    await drawSubtitleRow(sheet, page, T, {
      left: cjk ? `规律：${label}    按规律涂色` : `Pattern ${label}`,
      right: cjk ? `第 ${p + 1} / ${N} 页` : `Page ${p + 1} / ${N}`,
      baseline: pageHeight - 138,
      decorate: params.decorate,
    });
    const R = (564 - 8 * (params.rows - 1)) / params.rows;
    for (let r = 0; r < plan.rows.length; r++) {
      const row = plan.rows[r]!;
      const bottom = 674 - R - r * (R + 8);
      page.drawRectangle({ x: 50, y: bottom, width: 495, height: R, borderColor: color(themeInk(T, 0.22)), borderWidth: 1 });
      const cell = 495 / row.slots.length;
      const size = Math.min(0.74 * cell, 0.74 * R);
      for (let k = 0; k < row.slots.length; k++) {
        const coloured = params.withAnswer || k < row.filledCount;
        const image = await slotImage(sheet, row.slug, coloured ? row.colors[row.slots[k]!]! : null);
        if (!image) continue;
        const f = Math.min(size / image.width, size / image.height);
        const w = image.width * f;
        const h = image.height * f;
        page.drawImage(image, { x: 50 + k * cell + (cell - w) / 2, y: bottom + (R - h) / 2, width: w, height: h });
      }
      const x = 50 + row.filledCount * cell;
      page.drawLine({ start: { x, y: bottom + 4 }, end: { x, y: bottom + R - 4 }, thickness: 0.7, color: color(themeInk(T, 0.3)), dashArray: [4, 4] });
    }
    await drawFooterCaption(
      sheet,
      page,
      T,
      params.withAnswer ? "答案版（完整规律已涂色）" : "看一看前面的规律，把后面的图案涂上对应的颜色！",
      params.withAnswer ? "Answer key" : "Continue the pattern with colors.",
      params.decorate,
    );
    drawBrandLines(sheet, page, "Mirelo");
  }
  return finishSheetDocument(sheet, options);
}

export const patternColoringPdf: SheetBuilder<PatternColoringParams> = { code: "pattern-coloring", generatePdf: generatePatternColoringPdf };
