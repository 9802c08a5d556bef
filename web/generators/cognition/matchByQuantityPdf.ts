import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { themeInk } from "../../framework/document";
import { type CountPick } from "../../framework/countTopics";
import { mulberry32, poolWindow, shuffle } from "../../framework/random";
import {
  clampChoice,
  clampCount,
  clampTopic,
  drawConnectionDot,
  drawJoinedRows,
  drawPictureBox,
  drawSkeletonSheet,
  frameTheme,
  nonIdentityPermutation,
  pageSeed,
  rowBoxes,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  smallestPoolSize,
  storedCountCap,
  topicPoolSize,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface MatchByQuantityParams extends SheetParams {
  rows: number;
  maxCount: number;
}

export const matchByQuantityDefaults: MatchByQuantityParams = {
  topic: "random",
  rows: 5,
  maxCount: 7,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const rowChoices = [4, 5, 6] as const;
export const maxCountChoices = [5, 7, 9] as const;

export function matchByQuantityLimit(topic: string, rows: number): number {
  return Math.max(1, Math.ceil(topicPoolSize(topic, smallestPoolSize) / (rows * 2)));
}

/**
 * Rows a page shows: with more rows than counts (6 rows up to 5) the last pair of boxes would
 * both be empty and the answer would join two empty boxes, so the page shows one row per count.
 */
export function matchByQuantityRows(p: Pick<MatchByQuantityParams, "rows" | "maxCount">): number {
  return Math.min(p.rows, p.maxCount);
}

export function normalizeMatchByQuantityParams(raw: Partial<MatchByQuantityParams> | null | undefined): MatchByQuantityParams {
  const p = { ...matchByQuantityDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const rows = clampChoice(p.rows, rowChoices, matchByQuantityDefaults.rows);
  return {
    ...p,
    topic,
    rows,
    maxCount: clampChoice(p.maxCount, maxCountChoices, matchByQuantityDefaults.maxCount),
    count: clampCount(p.count, matchByQuantityDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

// ---------------------------------------------------------------------------
// 2. Content

export interface MatchByQuantityPage {
  left: CountPick[];
  right: CountPick[];
  /** Left row → the right row with the same count. */
  match: number[];
}

export function buildMatchByQuantityPage(raw: MatchByQuantityParams, page: number): MatchByQuantityPage {
  const params = normalizeMatchByQuantityParams(raw);
  const { maxCount } = params;
  const rows = matchByQuantityRows(params);
  const seed = pageSeed(params.seed, page);
  const g = mulberry32(seed);
  const topic = frameTheme(params.seed, page, params.topic);
  const counts = shuffle(
    Array.from({ length: maxCount }, (_, i) => i + 1),
    g,
  ).slice(0, rows);
  const keys = poolWindow(topic.pool, rows * 2, seed, page);
  const countOf = (j: number) => counts[j]!;
  const left = Array.from({ length: rows }, (_, j) => ({ slug: keys[j]!, count: countOf(j) }));
  const a = nonIdentityPermutation(rows, g);
  const right: CountPick[] = [];
  const match: number[] = new Array(rows).fill(0);
  for (let b = 0; b < rows; b++) {
    right.push({ slug: keys[rows + b]!, count: countOf(a[b]!) });
    match[a[b]!] = b;
  }
  return { left, right, match };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 732;
const TITLE_SIZE = 24;
const TITLE_PICTURE = 34;
const ROW_GAP = 6;
const LEFT_X = 60;
const RIGHT_X = 360;
const BOX_WIDTH = 175;
const LEFT_DOT_X = 245;
const RIGHT_DOT_X = 350;

/** The pages the slider offers, so that panel, caption and document agree. */
export function matchByQuantityPageCount(raw: MatchByQuantityParams): number {
  const p = normalizeMatchByQuantityParams(raw);
  return Math.max(1, Math.min(p.count, matchByQuantityLimit(p.topic, matchByQuantityRows(p))));
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "量与量的对应", english: "Match Quantity" },
  titleSize: TITLE_SIZE,
  titlePicture: TITLE_PICTURE,
  titleBaseline: TITLE_BASELINE,
  instruction: { cjk: "把数量一样多的两组连在一起", english: "Connect equal quantities" },
  footer: { cjk: "看一看，把数量一样多的两组连起来吧！", english: "Connect groups with the same quantity." },
  answerFooter: "答案版（灰线为参考连线）",
};

export async function generateMatchByQuantityPdf(raw: MatchByQuantityParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeMatchByQuantityParams(raw);
  const rows = matchByQuantityRows(params);
  const boxes = rowBoxes(rows, ROW_GAP);
  const middles = boxes.map((b) => b.middle);
  return drawSkeletonSheet("match-by-quantity", raw, options, params, matchByQuantityPageCount(params), pageWords, async (page, i, theme, sheet) => {
    const content = buildMatchByQuantityPage(params, i);
    const style = { ink: themeInk(theme, 0.22), heightShare: 0.78, maxSize: 34 };
    const dot = (x: number, y: number) => drawConnectionDot(page, x, y, theme);
    const joined = { middles, rows, leftDot: LEFT_DOT_X, rightDot: RIGHT_DOT_X, dot, answer: params.withAnswer ? content.match : null };
    await drawJoinedRows(page, joined, async (r) => {
      const { y, height } = boxes[r]!;
      const l = content.left[r]!;
      const rt = content.right[r]!;
      drawPictureBox(page, LEFT_X, y, BOX_WIDTH, height, l.count, await sheet.image(l.slug), style);
      drawPictureBox(page, RIGHT_X, y, BOX_WIDTH, height, rt.count, await sheet.image(rt.slug), style);
    });
  });
}

export const matchByQuantityPdf: SheetBuilder<MatchByQuantityParams> = { code: "match-by-quantity", generatePdf: generateMatchByQuantityPdf };
