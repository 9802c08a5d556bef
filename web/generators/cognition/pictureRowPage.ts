import { LineCapStyle, type PDFImage, type PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction } from "../../framework/contract";
import {
  addSheetPage,
  color,
  drawBrandLines,
  drawFooterCaption,
  drawPageFrame,
  drawSubtitleRow,
  drawTitleRow,
  pageHeight,
  finishSheetDocument,
  setupSheetDocument,
  themeInk,
  type SheetDocument,
} from "../../framework/document";
import { allCountTopicImageKeys, countTopicKeys, countTopicRows, pickCountTopic } from "../../framework/countTopics";
import type { CountTopicRow } from "../../framework/countTopicsData";
import { pageSeed, seedOr1, shuffle, type Rng } from "../../framework/random";

// The page every picture-row sheet stands on: frame, title row, subtitle row, a stack of
// rows between y 110 and 674, footer caption and brand line. Sheets pass their numbers.

export const ROWS_TOP = pageHeight - 168;
export const ROWS_BOTTOM = 110;
export const ROWS_HEIGHT = ROWS_TOP - ROWS_BOTTOM;
export const SUBTITLE_BASELINE = pageHeight - 138;
export const BRAND_ENGLISH = "Mirelo";
export const lineGrey: RgbFraction = [0.38, 0.4, 0.45];

export { pageSeed };

/** The hash of the frame theme; exact integer arithmetic, reduced only by the pick. */
export function pageTopicHash(seed: unknown, page: number): number {
  return pageSeed(seed, page) * 37 + page * 101;
}

export function frameTheme(seed: unknown, page: number, topic: string): CountTopicRow {
  return pickCountTopic(pageTopicHash(seed, page), topic);
}

/** Size of the topic's pool; for "random" the given stand-in. */
export function topicPoolSize(topic: string, randomSize: number): number {
  if (topic === "random") return randomSize;
  return countTopicRows.find((t) => t.key === topic)?.pool.length ?? randomSize;
}

/** The first smallest pool of the catalogue (13 keys). */
export const smallestPoolSize = Math.min(...countTopicRows.map((t) => t.pool.length));
export const allKeysCount = allCountTopicImageKeys().length;

export interface RowBox {
  /** Bottom edge. */
  y: number;
  height: number;
  middle: number;
}

/** Rows top first, each h high with gap between them, filling the rows area. */
export function rowBoxes(rows: number, gap: number): RowBox[] {
  const h = (ROWS_HEIGHT - gap * (rows - 1)) / rows;
  return Array.from({ length: rows }, (_, r) => {
    const y = ROWS_TOP - h - r * (h + gap);
    return { y, height: h, middle: y + h / 2 };
  });
}

/** Shuffles 0..n−1 until it is not the identity, 13 shuffles at most (or as given); the last one stands. */
export function nonIdentityPermutation(n: number, rng: Rng, maxShuffles = 13): number[] {
  const base = Array.from({ length: n }, (_, i) => i);
  let out = base;
  for (let k = 0; k < maxShuffles; k++) {
    out = shuffle(base, rng);
    if (out.some((v, i) => v !== i)) break;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Stored params

/** A stored topic that is no longer offered (or never was) falls back to "random". */
export function clampTopic(value: unknown): string {
  return typeof value === "string" && (value === "random" || countTopicKeys.includes(value)) ? value : "random";
}

/** A value of the offered set, else the nearest one, else the fallback. */
export function clampChoice(value: unknown, offered: readonly number[], fallback: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  if (offered.includes(value)) return value;
  return offered.reduce((best, v) => (Math.abs(v - value) < Math.abs(best - value) ? v : best), offered[0]!);
}

/** Cap on a stored page count where the sheet makes as many pages as stored. */
export const storedCountCap = 100;

export function clampCount(value: unknown, fallback: number, max: number): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.round(value) : fallback;
  return Math.min(Math.max(1, max), Math.max(1, n));
}

export function clampSeed(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : 1;
}

/** What every cognition sheet stores beside its own params: its topic, its pages, and the switches below. */
export interface SheetParams {
  topic: string;
  count: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

/** The switches every sheet stores beside its own params: answer version, cream paper, seed. */
export function sheetSwitches(p: { withAnswer?: unknown; decorate?: unknown; seed?: unknown }): { withAnswer: boolean; decorate: boolean; seed: number } {
  return { withAnswer: p.withAnswer === true, decorate: p.decorate !== false, seed: clampSeed(p.seed) };
}

// ---------------------------------------------------------------------------
// Document and page

export function setupSkeletonDocument(tag: string, params: unknown, options: GenerateOptions): Promise<SheetDocument> {
  return setupSheetDocument({ tag, params, options, imageKeys: allCountTopicImageKeys() });
}

export interface SkeletonText {
  cjk: string;
  english: string;
}

export interface SkeletonPage {
  title: SkeletonText;
  titleSize: number;
  titlePicture: number;
  titleBaseline: number;
  /** The subtitle row's left text; null for a sheet that draws its own line there. */
  instruction: SkeletonText | null;
  /** 0-based. */
  pageIndex: number;
  pageCount: number;
  footer: SkeletonText;
  decorate: boolean;
}

/** Adds a page with frame, title and subtitle rows; the caller draws the rows, then calls finishSkeletonPage. */
export async function startSkeletonPage(sheet: SheetDocument, theme: PageTheme, o: Omit<SkeletonPage, "footer">): Promise<PDFPage> {
  const page = addSheetPage(sheet);
  const cjk = sheet.fonts.cjk !== null;
  if (o.decorate) await drawPageFrame(sheet, page, theme);
  await drawTitleRow(sheet, page, theme, {
    cjkText: o.title.cjk,
    englishText: o.title.english,
    baseline: o.titleBaseline,
    pictureSize: o.titlePicture,
    size: o.titleSize,
    decorate: o.decorate,
  });
  if (o.instruction === null) return page;
  const n = o.pageIndex + 1;
  await drawSubtitleRow(sheet, page, theme, {
    left: cjk ? o.instruction.cjk : o.instruction.english,
    right: cjk ? `第 ${n} / ${o.pageCount} 页` : `Page ${n} / ${o.pageCount}`,
    baseline: SUBTITLE_BASELINE,
    decorate: o.decorate,
  });
  return page;
}

export async function finishSkeletonPage(sheet: SheetDocument, page: PDFPage, theme: PageTheme, o: SkeletonPage): Promise<void> {
  await drawFooterCaption(sheet, page, theme, o.footer.cjk, o.footer.english, o.decorate);
  drawBrandLines(sheet, page, BRAND_ENGLISH);
}

/** The title row most picture-row sheets print: 26 pt on the line y 730, beside a 36 pt picture. */
export const standardTitle = { titleSize: 26, titlePicture: 36, titleBaseline: 730 } as const;

/** What a picture-row sheet prints around its rows on every page. */
export interface SkeletonSheetText extends Omit<SkeletonPage, "pageIndex" | "pageCount" | "footer" | "decorate"> {
  footer: SkeletonText;
  /** The answer version's footer; its English is "Answer key". */
  answerFooter: string;
}

/**
 * A whole picture-row document: for each page the frame theme of its topic, the frame, title and
 * subtitle rows, then the rows the sheet draws itself, then footer and brand line.
 * Example: `drawSkeletonSheet("eye-count", raw, options, params, pages, text, async (page, i, theme, sheet) => { … })`.
 */
export async function drawSkeletonSheet(
  tag: string,
  raw: unknown,
  options: GenerateOptions,
  params: { seed: number; topic: string; withAnswer: boolean; decorate: boolean },
  pages: number,
  text: SkeletonSheetText,
  drawRows: (page: PDFPage, pageIndex: number, theme: CountTopicRow, sheet: SheetDocument) => Promise<void> | void,
): Promise<Uint8Array> {
  const sheet = await setupSkeletonDocument(tag, raw, options);
  const { answerFooter, ...words } = text;
  for (let i = 0; i < pages; i++) {
    const theme = frameTheme(params.seed, i, params.topic);
    const frame: SkeletonPage = {
      ...words,
      pageIndex: i,
      pageCount: pages,
      footer: params.withAnswer ? { cjk: answerFooter, english: "Answer key" } : text.footer,
      decorate: params.decorate,
    };
    const page = await startSkeletonPage(sheet, theme, frame);
    await drawRows(page, i, theme, sheet);
    await finishSkeletonPage(sheet, page, theme, frame);
  }
  return finishSheetDocument(sheet, options);
}

export interface PictureBoxStyle {
  ink: RgbFraction;
  borderWidth?: number;
  /** Picture size as a share of the box height. */
  heightShare?: number;
  minSize?: number;
  maxSize?: number;
}

export function pictureSize(width: number, height: number, count: number, style: PictureBoxStyle): number {
  const s = Math.min(height * (style.heightShare ?? 0.72), (width - 12) / Math.max(count, 1));
  return Math.min(style.maxSize ?? 38, Math.max(style.minSize ?? 14, s));
}

/** A framed box with count copies of the picture in one centred row; empty without a picture. */
export function drawPictureBox(
  page: PDFPage,
  x: number,
  y: number,
  width: number,
  height: number,
  count: number,
  picture: PDFImage | null,
  style: PictureBoxStyle,
): void {
  page.drawRectangle({ x, y, width, height, borderColor: color(style.ink), borderWidth: style.borderWidth ?? 1 });
  if (!picture || count <= 0) return;
  const s = pictureSize(width, height, count, style);
  const x0 = x + (width - s * count) / 2;
  const y0 = y + height / 2 - s / 2;
  for (let i = 0; i < count; i++) page.drawImage(picture, { x: x0 + i * s, y: y0, width: s, height: s });
}

export function drawConnectionDot(page: PDFPage, x: number, y: number, theme: PageTheme): void {
  page.drawCircle({ x, y, size: 3, color: color(themeInk(theme, 0.35)) });
}

export function drawAnswerLine(page: PDFPage, x1: number, y1: number, x2: number, y2: number): void {
  page.drawLine({ start: { x: x1, y: y1 }, end: { x: x2, y: y2 }, thickness: 0.9, color: color(lineGrey), lineCap: LineCapStyle.Round });
}

export interface JoinedRows {
  /** Centre y of each row, top first. */
  middles: readonly number[];
  rows: number;
  leftDot: number;
  rightDot: number;
  dot: (x: number, y: number) => void;
  /** Left row → its partner on the right; drawn as answer lines, or null for none. */
  answer: readonly number[] | null;
}

/**
 * Rows a child joins across the page: each row's own drawing, then a dot on either side; with the
 * answer, a line from each left dot to its partner's right dot.
 * Example: `await drawJoinedRows(page, { middles, rows, leftDot, rightDot, dot, answer: match }, async (r) => { … })`.
 */
export async function drawJoinedRows(page: PDFPage, o: JoinedRows, drawRow: (r: number) => Promise<void> | void): Promise<void> {
  for (let r = 0; r < o.rows; r++) {
    await drawRow(r);
    o.dot(o.leftDot, o.middles[r]!);
    o.dot(o.rightDot, o.middles[r]!);
  }
  o.answer?.forEach((b, j) => drawAnswerLine(page, o.leftDot, o.middles[j]!, o.rightDot, o.middles[b]!));
}

export { seedOr1 };
