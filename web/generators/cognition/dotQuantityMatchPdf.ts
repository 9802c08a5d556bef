import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { themeInk } from "../../framework/document";
import { drawDiceDots } from "../../framework/countTopics";
import { mulberry32, poolWindow, seedOr1, shuffle } from "../../framework/random";
import {
  allKeysCount,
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
  standardTitle,
  storedCountCap,
  topicPoolSize,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface DotQuantityMatchParams extends SheetParams {
  rows: number;
  maxCount: number;
}

export const dotQuantityMatchDefaults: DotQuantityMatchParams = {
  topic: "random",
  rows: 5,
  maxCount: 6,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const dotRowChoices = [4, 5, 6] as const;
export const dotMaxChoices = [6, 9] as const;

export function dotQuantityMatchLimit(topic: string, rows: number): number {
  return Math.ceil(topicPoolSize(topic, allKeysCount) / rows);
}

export function normalizeDotQuantityMatchParams(raw: Partial<DotQuantityMatchParams> | null | undefined): DotQuantityMatchParams {
  const p = { ...dotQuantityMatchDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const rows = clampChoice(p.rows, dotRowChoices, dotQuantityMatchDefaults.rows);
  return {
    ...p,
    topic,
    rows,
    maxCount: clampChoice(p.maxCount, dotMaxChoices, dotQuantityMatchDefaults.maxCount),
    // As many pages as stored, even past the slider's limit.
    count: clampCount(p.count, dotQuantityMatchDefaults.count, Math.max(storedCountCap, dotQuantityMatchLimit(topic, rows))),
    ...sheetSwitches(p),
  };
}

export function dotQuantityMatchPageCount(raw: DotQuantityMatchParams): number {
  return Math.max(1, normalizeDotQuantityMatchParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface DotQuantityMatchPage {
  leftSlugs: string[];
  leftCounts: number[];
  rightCounts: number[];
  /** Left row → the right row with as many dots. */
  match: number[];
}

export function buildDotQuantityMatchPage(raw: DotQuantityMatchParams, page: number): DotQuantityMatchPage {
  const params = normalizeDotQuantityMatchParams(raw);
  const { rows, maxCount } = params;
  const g = mulberry32(pageSeed(params.seed, page));
  const topic = frameTheme(params.seed, page, params.topic);
  const leftCounts = shuffle(
    Array.from({ length: maxCount }, (_, i) => i + 1),
    g,
  ).slice(0, rows);
  // One base for every page: a named topic runs through its shuffled pool before repeating.
  const leftSlugs = poolWindow(topic.pool, rows, seedOr1(params.seed) * 7919, page);
  const a = nonIdentityPermutation(rows, g);
  const rightCounts: number[] = [];
  const match: number[] = new Array(rows).fill(0);
  for (let b = 0; b < rows; b++) {
    rightCounts.push(leftCounts[a[b]!]!);
    match[a[b]!] = b;
  }
  return { leftSlugs, leftCounts, rightCounts, match };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const ROW_GAP = 8;
const LEFT_X = 60;
const LEFT_WIDTH = 175;
const RIGHT_X = 435;
const RIGHT_WIDTH = 100;
const DICE_CENTRE_X = 485;
const LEFT_DOT_X = 245;
const RIGHT_DOT_X = 425;

export function diceSize(rowHeight: number): number {
  return Math.min(70, rowHeight * 0.78);
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "点 数 对 应", english: "Match Dots" },
  ...standardTitle,
  instruction: { cjk: "把数量和点数一样多的连起来", english: "Connect to dot pattern" },
  footer: { cjk: "看一看，把物品和对应的点数连起来！", english: "Connect items to dot patterns." },
  answerFooter: "答案版（灰线为参考连线）",
};

export async function generateDotQuantityMatchPdf(raw: DotQuantityMatchParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeDotQuantityMatchParams(raw);
  const boxes = rowBoxes(params.rows, ROW_GAP);
  const middles = boxes.map((b) => b.middle);
  return drawSkeletonSheet("dot-quantity-match", raw, options, params, dotQuantityMatchPageCount(params), pageWords, async (page, i, theme, sheet) => {
    const content = buildDotQuantityMatchPage(params, i);
    const ink = themeInk(theme, 0.22);
    const dot = (x: number, y: number) => drawConnectionDot(page, x, y, theme);
    const joined = { middles, rows: params.rows, leftDot: LEFT_DOT_X, rightDot: RIGHT_DOT_X, dot, answer: params.withAnswer ? content.match : null };
    await drawJoinedRows(page, joined, async (r) => {
      const { y, height, middle } = boxes[r]!;
      const picture = await sheet.image(content.leftSlugs[r]!);
      drawPictureBox(page, LEFT_X, y, LEFT_WIDTH, height, content.leftCounts[r]!, picture, { ink, heightShare: 0.78, maxSize: 34 });
      drawPictureBox(page, RIGHT_X, y, RIGHT_WIDTH, height, 0, null, { ink });
      drawDiceDots(page, content.rightCounts[r]!, DICE_CENTRE_X, middle, diceSize(height));
    });
  });
}

export const dotQuantityMatchPdf: SheetBuilder<DotQuantityMatchParams> = { code: "dot-quantity-match", generatePdf: generateDotQuantityMatchPdf };
