import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { themeInk } from "../../framework/document";
import { answerRed, drawAnswerRect, pickCountTopic, pickDistinctCounts } from "../../framework/countTopics";
import { mulberry32, poolWindow, seedOr1 } from "../../framework/random";
import {
  clampChoice,
  clampCount,
  clampTopic,
  drawPictureBox,
  drawSkeletonSheet,
  pageSeed,
  rowBoxes,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  smallestPoolSize,
  standardTitle,
  storedCountCap,
  topicPoolSize,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type CompareMode = "more" | "less";

export interface CompareQuantityParams extends SheetParams {
  mode: CompareMode;
  rows: number;
  maxCount: number;
}

export const compareQuantityDefaults: CompareQuantityParams = {
  topic: "random",
  mode: "more",
  rows: 5,
  maxCount: 7,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const compareRowChoices = [4, 5, 6] as const;
export const compareMaxChoices = [5, 7, 9] as const;

export function compareQuantityLimit(topic: string, rows: number): number {
  return Math.max(1, Math.ceil(topicPoolSize(topic, smallestPoolSize) / (rows * 2)));
}

export function normalizeCompareQuantityParams(raw: Partial<CompareQuantityParams> | null | undefined): CompareQuantityParams {
  const p = { ...compareQuantityDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const rows = clampChoice(p.rows, compareRowChoices, compareQuantityDefaults.rows);
  return {
    ...p,
    topic,
    mode: p.mode === "less" ? "less" : "more",
    rows,
    maxCount: clampChoice(p.maxCount, compareMaxChoices, compareQuantityDefaults.maxCount),
    count: clampCount(p.count, compareQuantityDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

/** The pages the slider offers, so that panel, caption and document agree. */
export function compareQuantityPageCount(raw: CompareQuantityParams): number {
  const p = normalizeCompareQuantityParams(raw);
  return Math.max(1, Math.min(p.count, compareQuantityLimit(p.topic, p.rows)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface CompareRow {
  leftSlug: string;
  leftCount: number;
  rightSlug: string;
  rightCount: number;
  answerSide: "left" | "right";
}

export interface CompareQuantityPage {
  rows: CompareRow[];
}

/** The rows' topic; hashed apart from the frame theme so "random" may mix two topics. */
export function compareItemTopic(seed: unknown, page: number, topic: string) {
  return pickCountTopic(seedOr1(seed) * 7919 * 37 + page * 101, topic);
}

export function buildCompareQuantityPage(raw: CompareQuantityParams, page: number): CompareQuantityPage {
  const params = normalizeCompareQuantityParams(raw);
  const topic = compareItemTopic(params.seed, page, params.topic);
  const keys = poolWindow(topic.pool, params.rows * 2, seedOr1(params.seed) * 7919, page);
  const g = mulberry32(pageSeed(params.seed, page));
  const rows: CompareRow[] = [];
  for (let r = 0; r < params.rows; r++) {
    const [left, right] = pickDistinctCounts(g, { ...topic, pool: [keys[2 * r]!, keys[2 * r + 1]!] }, 2, 1, params.maxCount);
    const leftWins = params.mode === "more" ? left!.count > right!.count : left!.count < right!.count;
    rows.push({
      leftSlug: left!.slug,
      leftCount: left!.count,
      rightSlug: right!.slug,
      rightCount: right!.count,
      answerSide: leftWins ? "left" : "right",
    });
  }
  return { rows };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const ROW_GAP = 8;
const SIDE_MARGIN = 60;
const BOX_GAP = 24;
export const COMPARE_BOX_WIDTH = (595 - 2 * SIDE_MARGIN - BOX_GAP) / 2;
export const COMPARE_LEFT_X = SIDE_MARGIN;
export const COMPARE_RIGHT_X = SIDE_MARGIN + COMPARE_BOX_WIDTH + BOX_GAP;
const ANSWER_OUTSET = 3;
const ANSWER_WIDTH = 1.8;

const instructions: Record<CompareMode, string> = { more: "圈出数量多的一组", less: "圈出数量少的一组" };
const footers: Record<CompareMode, string> = {
  more: "看一看，圈出数量多的那一组吧！",
  less: "看一看，圈出数量少的那一组吧！",
};

export async function generateCompareQuantityPdf(raw: CompareQuantityParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeCompareQuantityParams(raw);
  const pageWords: SkeletonSheetText = {
    title: { cjk: "比较多少", english: "Compare" },
    ...standardTitle,
    instruction: { cjk: instructions[params.mode], english: "Circle the side" },
    footer: { cjk: footers[params.mode], english: "Circle the correct side." },
    answerFooter: "答案版（红框为正确选项）",
  };
  const boxes = rowBoxes(params.rows, ROW_GAP);
  return drawSkeletonSheet("compare-quantity", raw, options, params, compareQuantityPageCount(params), pageWords, async (page, i, theme, sheet) => {
    const content = buildCompareQuantityPage(params, i);
    const style = { ink: themeInk(theme, 0.22) };
    for (let r = 0; r < params.rows; r++) {
      const { y, height } = boxes[r]!;
      const row = content.rows[r]!;
      const left = await sheet.image(row.leftSlug);
      const right = await sheet.image(row.rightSlug);
      drawPictureBox(page, COMPARE_LEFT_X, y, COMPARE_BOX_WIDTH, height, row.leftCount, left, style);
      drawPictureBox(page, COMPARE_RIGHT_X, y, COMPARE_BOX_WIDTH, height, row.rightCount, right, style);
      // With one side empty there is nothing to compare, so no side is the answer.
      if (params.withAnswer && left && right) {
        const x = row.answerSide === "left" ? COMPARE_LEFT_X : COMPARE_RIGHT_X;
        const o = ANSWER_OUTSET;
        drawAnswerRect(page, x - o, y - o, COMPARE_BOX_WIDTH + 2 * o, height + 2 * o, ANSWER_WIDTH, answerRed);
      }
    }
  });
}

export const compareQuantityPdf: SheetBuilder<CompareQuantityParams> = { code: "compare-quantity", generatePdf: generateCompareQuantityPdf };
