import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { color, drawText, pageWidth, themeInk, titleInk } from "../../framework/document";
import { drawAnswerEllipse } from "../../framework/countTopics";
import { mulberry32, poolWindow, randInt, shuffle } from "../../framework/random";
import { textWidth } from "../../framework/text";
import {
  allKeysCount,
  clampChoice,
  clampCount,
  clampTopic,
  drawPictureBox,
  drawSkeletonSheet,
  frameTheme,
  pageSeed,
  rowBoxes,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  standardTitle,
  topicPoolSize,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface EyeCountParams extends SheetParams {
  rows: number;
  maxCount: number;
}

export const eyeCountDefaults: EyeCountParams = {
  topic: "random",
  rows: 8,
  maxCount: 7,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const eyeCountRowChoices = [6, 8, 10] as const;
export const eyeCountMaxChoices = [5, 7, 9] as const;

export function eyeCountLimit(topic: string, rows: number): number {
  return Math.ceil(topicPoolSize(topic, allKeysCount) / rows);
}

export function normalizeEyeCountParams(raw: Partial<EyeCountParams> | null | undefined): EyeCountParams {
  const p = { ...eyeCountDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const rows = clampChoice(p.rows, eyeCountRowChoices, eyeCountDefaults.rows);
  return {
    ...p,
    topic,
    rows,
    maxCount: clampChoice(p.maxCount, eyeCountMaxChoices, eyeCountDefaults.maxCount),
    count: clampCount(p.count, eyeCountDefaults.count, eyeCountLimit(topic, rows)),
    ...sheetSwitches(p),
  };
}

export function eyeCountPageCount(raw: EyeCountParams): number {
  const p = normalizeEyeCountParams(raw);
  return Math.max(1, Math.min(p.count, eyeCountLimit(p.topic, p.rows)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface EyeCountRow {
  slug: string;
  count: number;
  choices: number[];
  answerIndex: number;
}

export function buildEyeCountPage(raw: EyeCountParams, page: number): EyeCountRow[] {
  const params = normalizeEyeCountParams(raw);
  const seed = pageSeed(params.seed, page);
  const g = mulberry32(seed);
  const topic = frameTheme(params.seed, page, params.topic);
  return poolWindow(topic.pool, params.rows, seed, page).map((slug) => {
    const x = randInt(g, 1, params.maxCount);
    const candidates = [x - 2, x - 1, x + 1, x + 2].filter((v) => v >= 1);
    const [d1, d2] = shuffle(candidates, g);
    const choices = shuffle([x, d1!, d2!], g);
    return { slug, count: x, choices, answerIndex: choices.indexOf(x) };
  });
}

// ---------------------------------------------------------------------------
// 3. Drawing

const ROW_GAP = 4;
const BOX_X = 56;
const BLOCK_RIGHT_MARGIN = 56;
const BLOCK_GAP = 18;
const CIRCLE_SPACING = 8;

export interface EyeCountRowLayout {
  y: number;
  height: number;
  middle: number;
  radius: number;
  blockStart: number;
  boxWidth: number;
  /** Centre x of each choice circle. */
  circles: number[];
}

export function eyeCountRowLayout(rows: number): EyeCountRowLayout[] {
  return rowBoxes(rows, ROW_GAP).map(({ y, height, middle }) => {
    const radius = Math.min(15, height * 0.42);
    const blockStart = pageWidth - BLOCK_RIGHT_MARGIN - (6 * radius + 2 * CIRCLE_SPACING);
    const circles = [0, 1, 2].map((c) => blockStart + radius + c * (2 * radius + CIRCLE_SPACING));
    return { y, height, middle, radius, blockStart, boxWidth: blockStart - BLOCK_GAP - BOX_X, circles };
  });
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "眼 识 数", english: "How Many?" },
  ...standardTitle,
  instruction: { cjk: "数一数，圈出正确的数字", english: "Count and circle" },
  footer: { cjk: "数一数每行有几个，把正确的数字圈起来！", english: "Circle the correct number." },
  answerFooter: "答案版（红圈为正确数字）",
};

export async function generateEyeCountPdf(raw: EyeCountParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeEyeCountParams(raw);
  const layout = eyeCountRowLayout(params.rows);
  return drawSkeletonSheet("eye-count", raw, options, params, eyeCountPageCount(params), pageWords, async (page, i, theme, sheet) => {
    const rows = buildEyeCountPage(params, i);
    const style = { ink: themeInk(theme, 0.22), borderWidth: 0.8, heightShare: 0.78, maxSize: 28 };
    const bold = sheet.fonts.bold;
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r]!;
      const at = layout[r]!;
      const picture = await sheet.image(row.slug);
      drawPictureBox(page, BOX_X, at.y, at.boxWidth, at.height, row.count, picture, style);
      const size = 0.95 * at.radius;
      row.choices.forEach((n, c) => {
        const cx = at.circles[c]!;
        page.drawCircle({ x: cx, y: at.middle, size: at.radius, borderColor: color(themeInk(theme, 0.3)), borderWidth: 1.2 });
        const text = String(n);
        drawText(page, text, cx - textWidth(bold, text, size) / 2, at.middle - 0.36 * size, { font: bold, size, color: titleInk });
      });
      // An empty box has no count to ring.
      if (params.withAnswer && picture) {
        drawAnswerEllipse(page, at.circles[row.answerIndex]!, at.middle, at.radius + 4, at.radius + 4, 1.6);
      }
    }
  });
}

export const eyeCountPdf: SheetBuilder<EyeCountParams> = { code: "eye-count", generatePdf: generateEyeCountPdf };
