import type { PDFPage } from "pdf-lib";
import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { color, drawRule, drawText, pageWidth, themeInk, titleInk, type DocFonts } from "../../framework/document";
import { answerRed } from "../../framework/countTopics";
import { mulberry32, shuffle } from "../../framework/random";
import { distinctPoolWindow } from "./pictureDrawings";
import { textWidth } from "../../framework/text";
import {
  clampChoice,
  clampCount,
  clampTopic,
  drawSkeletonSheet,
  frameTheme,
  pageSeed,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  standardTitle,
  topicPoolSize,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface NumberGridParams extends SheetParams {
  numberStart: number;
  iconCount: number;
}

export const numberGridDefaults: NumberGridParams = {
  topic: "random",
  numberStart: 1,
  iconCount: 8,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const numberStartChoices = [1, 26, 51, 76] as const;
export const numberRangeLabels: readonly string[] = ["1 - 25", "26 - 50", "51 - 75", "76 - 100"];
export const iconCountChoices = [6, 8, 10] as const;
const RANDOM_LIMIT = 10;

export function numberGridLimit(topic: string, iconCount: number): number {
  if (topic === "random") return RANDOM_LIMIT;
  return Math.max(1, Math.ceil(topicPoolSize(topic, RANDOM_LIMIT * iconCount) / iconCount));
}

export function normalizeNumberGridParams(raw: Partial<NumberGridParams> | null | undefined): NumberGridParams {
  const p = { ...numberGridDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const iconCount = clampChoice(p.iconCount, iconCountChoices, numberGridDefaults.iconCount);
  return {
    ...p,
    topic,
    numberStart: clampChoice(p.numberStart, numberStartChoices, numberGridDefaults.numberStart),
    iconCount,
    count: clampCount(p.count, numberGridDefaults.count, numberGridLimit(topic, iconCount)),
    ...sheetSwitches(p),
  };
}

export function numberGridPageCount(raw: NumberGridParams): number {
  const p = normalizeNumberGridParams(raw);
  return Math.max(1, Math.min(p.count, numberGridLimit(p.topic, p.iconCount)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface NumberGridCell {
  number: number;
  slug: string | null;
}

export interface NumberGridPage {
  /** 25 cells in reading order. */
  cells: NumberGridCell[];
  /** One per hidden cell, by number. */
  indexItems: { slug: string; number: number }[];
}

export function buildNumberGridPage(raw: NumberGridParams, page: number): NumberGridPage {
  const params = normalizeNumberGridParams(raw);
  const seed = pageSeed(params.seed, page);
  const g = mulberry32(seed);
  const topic = frameTheme(params.seed, page, params.topic);
  // Two hidden cells drawing the same picture would have two right numbers.
  const keys = distinctPoolWindow(topic.pool, params.iconCount, seed, page);
  const hidden = shuffle(
    Array.from({ length: 25 }, (_, c) => c),
    g,
  ).slice(0, params.iconCount);
  const cells: NumberGridCell[] = Array.from({ length: 25 }, (_, c) => ({ number: params.numberStart + c, slug: null }));
  // Every pool draws more different pictures than the most icons a page asks for.
  hidden.forEach((c, w) => {
    cells[c]!.slug = keys[w]!;
  });
  const indexItems = hidden.map((c, w) => ({ slug: keys[w]!, number: cells[c]!.number })).sort((a, b) => a.number - b.number);
  return { cells, indexItems };
}

// ---------------------------------------------------------------------------
// 3. Drawing

export const CELL = 78;
export const GRID_LEFT = 102.5;
export const GRID_TOP = 677;
const CELL_PICTURE = 0.7 * CELL;
const CELL_NUMBER_SIZE = 0.36 * CELL;
const RULE_Y = 273;
const INDEX_WIDTH = 390;
const INDEX_GAP = 4;
const INDEX_ROW_STEP = 60;
const SLOT_TOP = 259;
const SLOT_HEIGHT = 30;
const ANSWER_BOX_HEIGHT = 24;
const ANSWER_SIZE = 0.62 * ANSWER_BOX_HEIGHT;

export interface IndexSlot {
  slug: string;
  number: number;
  x: number;
  /** Bottom of the picture slot; the answer box hangs below it. */
  y: number;
  width: number;
  picture: number;
  box: { x: number; y: number; width: number; height: number };
}

export function layoutNumberGridIndex(items: readonly { slug: string; number: number }[]): IndexSlot[] {
  const cols = Math.min(5, items.length);
  if (cols === 0) return [];
  const w = (INDEX_WIDTH - INDEX_GAP * (cols - 1)) / cols;
  return items.map((it, i) => {
    const row = Math.floor(i / cols);
    const inRow = Math.min(cols, items.length - row * cols);
    const rowWidth = inRow * w + INDEX_GAP * (inRow - 1);
    const x = pageWidth / 2 - rowWidth / 2 + (i % cols) * (w + INDEX_GAP);
    const y = SLOT_TOP - SLOT_HEIGHT - row * INDEX_ROW_STEP;
    return {
      ...it,
      x,
      y,
      width: w,
      picture: Math.min(25.8, w * 0.78),
      box: { x: x + 0.18 * w, y: y - ANSWER_BOX_HEIGHT, width: 0.64 * w, height: ANSWER_BOX_HEIGHT },
    };
  });
}

function centredNumber(page: PDFPage, fonts: DocFonts, n: number, cx: number, cy: number, size: number, ink = titleInk): void {
  const text = String(n);
  drawText(page, text, cx - textWidth(fonts.bold, text, size) / 2, cy - 0.36 * size, { font: fonts.bold, size, color: ink });
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "数字填空格", english: "Number Grid" },
  ...standardTitle,
  instruction: { cjk: "按数字顺序，在格子里写上对应物品的数字", english: "Fill the number for each icon below" },
  footer: { cjk: "看一看图片在第几格，把对应的数字写下来吧！", english: "Write the number for each icon." },
  answerFooter: "答案版（红字为正确数字）",
};

export async function generateNumberGridPdf(raw: NumberGridParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeNumberGridParams(raw);
  return drawSkeletonSheet("number-grid", raw, options, params, numberGridPageCount(params), pageWords, async (page, i, theme, sheet) => {
    const content = buildNumberGridPage(params, i);
    const gridInk = color(themeInk(theme, 0.36));
    for (let k = 0; k <= 5; k++) {
      const x = GRID_LEFT + k * CELL;
      const y = GRID_TOP - k * CELL;
      page.drawLine({ start: { x, y: GRID_TOP }, end: { x, y: GRID_TOP - 5 * CELL }, thickness: 0.9, color: gridInk });
      page.drawLine({ start: { x: GRID_LEFT, y }, end: { x: GRID_LEFT + 5 * CELL, y }, thickness: 0.9, color: gridInk });
    }
    for (let c = 0; c < 25; c++) {
      const cell = content.cells[c]!;
      const cx = GRID_LEFT + (c % 5) * CELL + CELL / 2;
      const cy = GRID_TOP - Math.floor(c / 5) * CELL - CELL / 2;
      if (cell.slug === null) {
        centredNumber(page, sheet.fonts, cell.number, cx, cy, CELL_NUMBER_SIZE);
        continue;
      }
      // A hidden cell without its picture stays blank: its number is the answer.
      const picture = await sheet.image(cell.slug);
      if (picture) {
        page.drawImage(picture, { x: cx - CELL_PICTURE / 2, y: cy - CELL_PICTURE / 2, width: CELL_PICTURE, height: CELL_PICTURE });
      }
    }
    drawRule(page, GRID_LEFT + 10, GRID_LEFT + 5 * CELL - 10, RULE_Y, 1, themeInk(theme, 0.18));
    const boxInk = color(themeInk(theme, 0.36));
    for (const slot of layoutNumberGridIndex(content.indexItems)) {
      const picture = await sheet.image(slot.slug);
      if (picture) {
        const px = slot.x + (slot.width - slot.picture) / 2;
        const py = slot.y + (SLOT_HEIGHT - slot.picture) / 2;
        page.drawImage(picture, { x: px, y: py, width: slot.picture, height: slot.picture });
      }
      page.drawRectangle({ ...slot.box, borderColor: boxInk, borderWidth: 1 });
      // Without its picture the slot asks nothing, so it gets no answer number.
      if (params.withAnswer && picture) {
        centredNumber(page, sheet.fonts, slot.number, slot.box.x + slot.box.width / 2, slot.box.y + slot.box.height / 2, ANSWER_SIZE, answerRed);
      }
    }
  });
}

export const numberGridPdf: SheetBuilder<NumberGridParams> = { code: "number-grid", generatePdf: generateNumberGridPdf };
