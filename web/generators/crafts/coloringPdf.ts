// The coloring sheet's document: params, content and drawing. Its panel and record are in
// coloring.tsx, so the document worker loads this without the page's UI.
import type { PDFPage } from "pdf-lib";
import { LineCapStyle } from "pdf-lib";
import type { GenerateOptions, PageTheme, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawPageFrame,
  drawRule,
  drawSubtitleRow,
  drawText,
  drawTitleRow,
  finishSheetDocument,
  pageWidth,
  setupSheetDocument,
  themeInk,
  type SheetDocument,
} from "../../framework/document";
import { contentHost } from "../../framework/pictures";
import { mulberry32, pickByHash, seedOr1, toInt32 } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { clampInt, clampSeed, englishBrand } from "./craftPage";
import { buildMandala, coloringFamilies, pictureFamily, type ColoringFamily, type Difficulty, type DrawOp } from "./coloringFigures";
import { coloringPictureRows, coloringPictureTopics, coloringThemes, difficultyLabels, styleGroups } from "./coloringData";

export interface ColoringParams {
  difficulty: string;
  style: string;
  pictureTopic: string;
  picturePerPage: number;
  count: number;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const coloringDefaults: ColoringParams = {
  difficulty: "medium",
  style: "random",
  pictureTopic: "all",
  picturePerPage: 1,
  count: 4,
  decorate: true,
  seed: 1,
};

export const difficulties: Difficulty[] = ["easy", "medium", "hard"];

export interface ColoringPicture {
  slug: string;
  zh: string;
  topic: string;
  topicLabel: string;
  difficulty: Difficulty;
  url: string;
}

export const coloringPictures: readonly ColoringPicture[] = coloringPictureRows.map((r) => ({
  ...r,
  topicLabel: coloringPictureTopics.find((t) => t.code === r.topic)!.label,
  url: `${contentHost}/mirelo/coloring/${r.topic}/${r.slug}.png`,
}));

export function familiesOfStyle(style: string): ColoringFamily[] {
  if (style === "picture") return [];
  if (style === "mandala") return [coloringFamilies[0]!];
  const group = styleGroups.find((g) => g.code === style);
  const codes = group ? group.familyCodes : coloringFamilies.some((f) => f.code === style && f.code !== "mandala") ? [style] : styleGroups[0]!.familyCodes;
  return codes.map((c) => coloringFamilies.find((f) => f.code === c)!);
}

export function styleVariantTotal(style: string): number {
  return familiesOfStyle(style).reduce((n, f) => n + f.variantCount, 0);
}

export function pickFamilyVariant(style: string, pageIndex: number, seed: number): { family: ColoringFamily; variant: number } {
  const families = familiesOfStyle(style);
  const total = Math.max(1, styleVariantTotal(style));
  let k = Math.abs(toInt32(seed * 41 + pageIndex * 109)) % total;
  for (const family of families) {
    if (k < family.variantCount) return { family, variant: k };
    k -= family.variantCount;
  }
  return { family: families[0] ?? pictureFamily, variant: 0 };
}

const knownStyle = (s: unknown) =>
  typeof s === "string" && (s === "mandala" || s === "picture" || styleGroups.some((g) => g.code === s) || coloringFamilies.some((f) => f.code === s));

function rawDifficulty(value: unknown): Difficulty {
  return difficulties.includes(value as Difficulty) ? (value as Difficulty) : "medium";
}

export function pictureCandidates(params: Pick<ColoringParams, "pictureTopic" | "difficulty">): ColoringPicture[] {
  const topic = params.pictureTopic;
  const inTopic = !topic || topic === "all" ? coloringPictures : coloringPictures.filter((p) => p.topic === topic);
  const d = rawDifficulty(params.difficulty);
  let c = inTopic.filter((p) => p.difficulty === d);
  if (c.length === 0) c = inTopic.slice();
  if (c.length === 0) c = coloringPictures.filter((p) => p.difficulty === d);
  if (c.length === 0) c = coloringPictures.slice();
  return c;
}

export function maxColoringCount(params: ColoringParams): number {
  if (params.style === "picture") return Math.max(1, pictureCandidates(params).length);
  if (params.style === "mandala") return 20;
  return Math.max(1, styleVariantTotal(params.style));
}

export function normalizeColoringParams(raw: Partial<ColoringParams> | null | undefined): ColoringParams {
  const p = { ...coloringDefaults, ...(raw ?? {}) };
  const style = knownStyle(p.style) ? p.style : "random";
  const pictureTopic = p.pictureTopic === "all" || coloringPictureTopics.some((t) => t.code === p.pictureTopic) ? p.pictureTopic : "all";
  const base = {
    ...p,
    style,
    pictureTopic,
    difficulty: rawDifficulty(p.difficulty),
    picturePerPage: p.picturePerPage === 2 ? 2 : 1,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
  return { ...base, count: clampInt(p.count, coloringDefaults.count, 1, maxColoringCount(base)) };
}

export function clampColoringCount(raw: ColoringParams): number {
  return normalizeColoringParams(raw).count;
}

/** Every panel edit stores the count it can make. */
export function withClampedCount(params: ColoringParams): ColoringParams {
  return { ...params, count: clampColoringCount(params) };
}

export function perPage(p: ColoringParams): number {
  return p.style === "picture" ? p.picturePerPage : 1;
}

export function coloringPageCount(raw: ColoringParams): number {
  const p = normalizeColoringParams(raw);
  return Math.max(1, Math.ceil(p.count / perPage(p)));
}

export function pictureForIndex(params: ColoringParams, index: number): ColoringPicture | undefined {
  const c = pictureCandidates(params);
  if (c.length === 0) return undefined;
  const start = Math.floor(mulberry32(seedOr1(params.seed) * 7919 + 4049)() * c.length);
  return c[(start + index) % c.length];
}

export function pictureCount(topic: string, difficulty?: string): number {
  return coloringPictures.filter((p) => (!topic || topic === "all" || p.topic === topic) && (!difficulty || p.difficulty === difficulty)).length;
}

export function fitDifficulty(topic: string, difficulty: string): string {
  if (pictureCount(topic, difficulty) > 0) return difficulty;
  return difficulties.find((d) => pictureCount(topic, d) > 0) ?? difficulty;
}

export interface ColoringPagePlan {
  ops: DrawOp[];
  theme: PageTheme;
  family: ColoringFamily;
  difficultyLabel: string;
}

export function planColoringPage(raw: ColoringParams, pageIndex: number): ColoringPagePlan {
  const params = normalizeColoringParams(raw);
  const S = seedOr1(params.seed);
  const P = S * 7919 + pageIndex * 131;
  const rng = mulberry32(P);
  const difficulty = params.difficulty as Difficulty;
  const { family, variant } = params.style === "picture" ? { family: pictureFamily, variant: 0 } : pickFamilyVariant(params.style, pageIndex, S);
  const ops = family.code === "mandala" ? documentMandalas(S, difficulty, pageIndex + 1)[pageIndex]! : family.build(rng, difficulty, variant);
  return { ops, theme: pickByHash(P * 17 + 3, coloringThemes), family, difficultyLabel: difficultyLabels[difficulty] };
}

/** Redraws of a page's mandala tried at most before a repeat is let through. */
const mandalaRedraws = 64;
const mandalaRuns = new Map<string, DrawOp[][]>();

/**
 * The mandalas of a document's first `pages` pages: each from its page's stream; one that equals an
 * earlier page's is drawn again from a stream of its own, so no two pages of a document show the same.
 */
export function documentMandalas(seed: number, difficulty: Difficulty, pages: number): DrawOp[][] {
  const id = `${seed}:${difficulty}`;
  const run = mandalaRuns.get(id) ?? [];
  if (run.length < pages) {
    const seen = new Set(run.map((ops) => JSON.stringify(ops)));
    for (let k = run.length; k < pages; k++) {
      const P = seed * 7919 + k * 131;
      let ops = buildMandala(mulberry32(P), difficulty);
      for (let redraw = 1; redraw <= mandalaRedraws && seen.has(JSON.stringify(ops)); redraw++) ops = buildMandala(mulberry32(P + redraw * 104729), difficulty);
      seen.add(JSON.stringify(ops));
      run.push(ops);
    }
    if (mandalaRuns.size > 64) mandalaRuns.delete(mandalaRuns.keys().next().value!);
    mandalaRuns.set(id, run);
  }
  return run;
}

const ink = [0.122, 0.161, 0.22] as const;

export function drawFigure(page: PDFPage, ops: readonly DrawOp[]): void {
  const cx = 297.5;
  const cy = (714 + 80) / 2;
  const s = Math.min((714 - 80) / 2 - 10, 297.5 - 80);
  const X = (x: number) => cx + x * s;
  const Y = (y: number) => cy + y * s;
  const line = (x1: number, y1: number, x2: number, y2: number, thickness: number) =>
    page.drawLine({ start: { x: X(x1), y: Y(y1) }, end: { x: X(x2), y: Y(y2) }, thickness, color: color(ink), lineCap: LineCapStyle.Round });
  for (const op of ops) {
    if (op.kind === "circle") page.drawCircle({ x: X(op.x), y: Y(op.y), size: op.r * s, borderColor: color(ink), borderWidth: op.r > 0.5 ? 1.6 : 1 });
    else if (op.kind === "ellipse") page.drawEllipse({ x: X(op.x), y: Y(op.y), xScale: op.rx * s, yScale: op.ry * s, borderColor: color(ink), borderWidth: 1 });
    else if (op.kind === "line") line(op.x1, op.y1, op.x2, op.y2, 1);
    else op.points.forEach(([x, y], i) => { const [x2, y2] = op.points[(i + 1) % op.points.length]!; line(x, y, x2, y2, 1.6); });
  }
}

// Inside the frame's border (26 pt in) with a small margin, above the footer and below the subtitle.
export const pictureBox = { x: 34, y: 102, width: 527, height: 618 };
// Two pictures a page: the 10 pt name 4 pt above the slot's bottom, and 2 pt clear above it.
const nameBand = 4 + 10 + 2;

async function drawColoringPicture(sheet: SheetDocument, page: PDFPage, pic: ColoringPicture, slot: { x: number; y: number; width: number; height: number }, standOnBottom: boolean) {
  const bytes = await sheet.bytes(pic.url, `coloring/${pic.topic}/${pic.slug}`);
  if (!bytes) {
    console.warn(`[coloring] picture_load_failed slug=${pic.slug} url=${pic.url}`);
    return false;
  }
  const image = await sheet.embedPng(bytes, `coloring/${pic.topic}/${pic.slug}`);
  if (!image) {
    console.warn(`[coloring] embed_picture_failed slug=${pic.slug}`);
    return false;
  }
  const f = Math.min(slot.width / image.width, slot.height / image.height);
  const w = image.width * f;
  const h = image.height * f;
  page.drawImage(image, { x: slot.x + (slot.width - w) / 2, y: standOnBottom ? slot.y : slot.y + (slot.height - h) / 2, width: w, height: h });
  return true;
}

export async function generateColoringPdf(raw: ColoringParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeColoringParams(raw);
  const keys = new Set<string>(["artist-palette"]);
  for (const t of coloringThemes) for (const k of [t.start, t.end, ...t.ambient]) keys.add(k);
  const sheet = await setupSheetDocument({
    tag: "coloring",
    params: raw,
    options,
    imageKeys: keys,
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[coloring] embed_emoji_failed emoji=${key}`,
  });
  const cjk = !!sheet.fonts.cjk;
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  const N = coloringPageCount(params);
  const per = perPage(params);
  for (let k = 0; k < N; k++) {
    const plan = planColoringPage(params, k);
    const T = plan.theme;
    const pics: ColoringPicture[] = [];
    if (params.style === "picture") {
      for (let i = k * per; i < k * per + per && i < params.count; i++) {
        const pic = pictureForIndex(params, i);
        if (pic) pics.push(pic);
      }
    }
    const page = sheet.doc.addPage([595, 842]);
    if (params.decorate) await drawPageFrame(sheet, page, T);
    const single = pics.length === 1 ? pics[0]! : null;
    await drawTitleRow(sheet, page, T, { cjkText: single ? single.zh : "我的涂色画", englishText: "Coloring", baseline: 764, pictureSize: 36, decorate: params.decorate });
    const gap = "    ";
    const left = single
      ? `主题：${single.topicLabel}${gap}复杂度：${difficultyLabels[single.difficulty]}`
      : pics.length > 1
        ? `主题：${pics[0]!.topicLabel}${gap}本页 ${pics.length} 图`
        : `图样：${plan.family.label}${gap}主题：${T.title}${gap}复杂度：${plan.difficultyLabel}`;
    await drawSubtitleRow(sheet, page, T, {
      left: cjk ? left : `Level: ${single?.difficulty ?? params.difficulty}`,
      right: cjk ? `第 ${k + 1} / ${N} 页` : `Page ${k + 1} / ${N}`,
      baseline: 738,
      decorate: params.decorate,
    });
    if (params.style === "picture") {
      if (pics.length === 1) await drawColoringPicture(sheet, page, pics[0]!, pictureBox, true);
      else {
        const h = (pictureBox.height - 12) / 2;
        for (let i = 0; i < pics.length; i++) {
          const slot = { x: pictureBox.x, y: pictureBox.y + (i === 0 ? h + 12 : 0), width: pictureBox.width, height: h };
          // The name stands in a band of its own under the picture: a scene drawn to its canvas's bottom would run under it.
          const band = cjk ? nameBand : 0;
          const drawn = await drawColoringPicture(sheet, page, pics[i]!, { ...slot, y: slot.y + band, height: slot.height - band }, false);
          if (cjk && drawn) {
            const w = textWidth(font, pics[i]!.zh, 10);
            drawText(page, pics[i]!.zh, pageWidth / 2 - w / 2, slot.y + 4, { font, size: 10, color: [0.55, 0.55, 0.6] });
          }
        }
      }
    } else drawFigure(page, plan.ops);
    await drawFooter(sheet, page, T, params.decorate);
    drawBrandLines(sheet, page, englishBrand);
  }
  return finishSheetDocument(sheet, options);
}

// The palette of the caption is a picture: the font has no such character and would print a box.
async function drawFooter(sheet: SheetDocument, page: PDFPage, T: PageTheme, decorate: boolean): Promise<void> {
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  const text = sheet.fonts.cjk ? "拿起彩笔，给它涂上你最喜欢的颜色吧" : "Color it your way!";
  const palette = sheet.fonts.cjk ? await sheet.image("artist-palette") : null;
  const w = textWidth(font, text, 11);
  const total = w + (palette ? 4 + 13 : 0);
  const x = pageWidth / 2 - total / 2;
  drawText(page, text, x, 75, { font, size: 11, color: themeInk(T, 0.4) });
  if (palette) page.drawImage(palette, { x: x + w + 4, y: 72, width: 13, height: 13 });
  if (!decorate) return;
  drawRule(page, pageWidth / 2 - 40, pageWidth / 2 + 40, 92, 2.6, themeInk(T, 0.3));
  const [a, b] = await Promise.all([sheet.image(T.ambient[0]), sheet.image(T.ambient[1])]);
  if (a) page.drawImage(a, { x: pageWidth / 2 - 40 - 10 - 14, y: 85, width: 14, height: 14 });
  if (b) page.drawImage(b, { x: pageWidth / 2 + 40 + 10, y: 85, width: 14, height: 14 });
}

export const coloringPdf: SheetBuilder<ColoringParams> = { code: "coloring", generatePdf: generateColoringPdf };
