import type { PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, SheetBuilder } from "../../framework/contract";
import { color, drawText, pageHeight, pageWidth, subtitleGrey, themeInk, type SheetDocument } from "../../framework/document";
import { drawAnswerSlash, pickCountTopic } from "../../framework/countTopics";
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
  seedOr1,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  standardTitle,
  storedCountCap,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface CrossOutParams extends SheetParams {
  grid: string;
  kinds: number;
  targetKinds: number;
}

export const crossOutDefaults: CrossOutParams = {
  topic: "random",
  grid: "6x7",
  kinds: 4,
  targetKinds: 1,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const crossOutGridSize: Readonly<Record<string, { cols: number; rows: number }>> = {
  "5x6": { cols: 5, rows: 6 },
  "6x7": { cols: 6, rows: 7 },
  "7x8": { cols: 7, rows: 8 },
};
export const crossOutGridLabels: Readonly<Record<string, string>> = {
  "5x6": "5×6 (30 格)",
  "6x7": "6×7 (42 格)",
  "7x8": "7×8 (56 格)",
};
export const crossOutKindChoices = [3, 4, 5] as const;
export const crossOutTargetChoices = [1, 2] as const;

export function crossOutLimit(seed: unknown, topic: string, kinds: number): number {
  // A stored topic that no longer exists counts as random, as the document takes it.
  return Math.ceil(pickCountTopic(seedOr1(seed) * 7919, clampTopic(topic)).pool.length / kinds);
}

export function normalizeCrossOutParams(raw: Partial<CrossOutParams> | null | undefined): CrossOutParams {
  const p = { ...crossOutDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampTopic(p.topic),
    grid: typeof p.grid === "string" && p.grid in crossOutGridSize ? p.grid : crossOutDefaults.grid,
    kinds: clampChoice(p.kinds, crossOutKindChoices, crossOutDefaults.kinds),
    targetKinds: clampChoice(p.targetKinds, crossOutTargetChoices, crossOutDefaults.targetKinds),
    count: clampCount(p.count, crossOutDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

export function crossOutPageCount(raw: CrossOutParams): number {
  return Math.max(1, normalizeCrossOutParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface CrossOutPage {
  /** One key per kind; kinds 0..targetKinds−1 are the targets. */
  slugs: string[];
  /** Kind indexes, top row first. */
  grid: number[][];
  cols: number;
  rows: number;
}

export function crossOutTargetCount(cells: number, targetKinds: number): number {
  return Math.round(cells * (targetKinds === 1 ? 0.36 : 0.5));
}

export function buildCrossOutPage(raw: CrossOutParams, page: number): CrossOutPage {
  const p = normalizeCrossOutParams(raw);
  const g = mulberry32(pageSeed(p.seed, page));
  const topic = frameTheme(p.seed, page, p.topic);
  // A target kind drawn like another kind would leave crossed-out and kept cells looking alike.
  const slugs = distinctPoolWindow(topic.pool, p.kinds, seedOr1(p.seed) * 7919, page);
  const { cols, rows } = crossOutGridSize[p.grid]!;
  const cells = cols * rows;
  const targets = crossOutTargetCount(cells, p.targetKinds);
  const list: number[] = [];
  for (let j = 0; j < targets; j++) list.push(j % p.targetKinds);
  for (let j = 0; j < cells - targets; j++) list.push(p.targetKinds + (j % (p.kinds - p.targetKinds)));
  const mixed = shuffle(list, g);
  const grid = Array.from({ length: rows }, (_, r) => mixed.slice(r * cols, (r + 1) * cols));
  return { slugs, grid, cols, rows };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const SUBTITLE_BASELINE = pageHeight - 138;
const SUBTITLE_SIZE = 12;
const TARGET_PICTURE = 18;
export const GRID_BOTTOM = 110;
export const GRID_TOP = pageHeight - 172;

export interface CrossOutGridLayout {
  cell: number;
  x0: number;
  /** Top edge of the grid. */
  top: number;
}

export function crossOutGridLayout(cols: number, rows: number): CrossOutGridLayout {
  const band = GRID_TOP - GRID_BOTTOM;
  const cell = Math.min((pageWidth - 100) / cols, band / rows);
  return { cell, x0: (pageWidth - cell * cols) / 2, top: GRID_TOP - (band - cell * rows) / 2 };
}

export function cellCentre(layout: CrossOutGridLayout, row: number, col: number): { x: number; y: number } {
  return { x: layout.x0 + (col + 0.5) * layout.cell, y: layout.top - (row + 0.5) * layout.cell };
}

/** "Cross out all" with the target pictures, then the page label, as one centred line. */
async function drawTargetLine(sheet: SheetDocument, page: PDFPage, theme: PageTheme, targets: readonly string[], label: string): Promise<void> {
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  const text = sheet.fonts.cjk ? "用 \\ 划掉所有的" : "Cross out all";
  const wt = textWidth(font, text, SUBTITLE_SIZE);
  const wp = targets.length * TARGET_PICTURE + (targets.length - 1) * 6;
  const wl = textWidth(font, label, SUBTITLE_SIZE);
  const x = (pageWidth - (wt + 6 + wp + 16 + wl)) / 2;
  drawText(page, text, x, SUBTITLE_BASELINE, { font, size: SUBTITLE_SIZE, color: subtitleGrey });
  for (let k = 0; k < targets.length; k++) {
    const pic = await sheet.image(targets[k]!);
    if (pic) page.drawImage(pic, { x: x + wt + 6 + k * (TARGET_PICTURE + 6), y: SUBTITLE_BASELINE - 5, width: TARGET_PICTURE, height: TARGET_PICTURE });
  }
  drawText(page, label, x + wt + 6 + wp + 16, SUBTITLE_BASELINE, { font, size: SUBTITLE_SIZE, color: themeInk(theme, 0.36) });
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "划 消 乐", english: "Cross Out" },
  ...standardTitle,
  // The target line stands where the subtitle row would.
  instruction: null,
  footer: { cjk: "找一找，把上面的目标图案全部划掉吧！", english: "Cross out the targets." },
  answerFooter: "答案版（红色斜线为应划消位置）",
};

export async function generateCrossOutPdf(raw: CrossOutParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeCrossOutParams(raw);
  const pages = crossOutPageCount(params);
  return drawSkeletonSheet("cross-out", raw, options, params, pages, pageWords, async (page, i, theme, sheet) => {
    const content = buildCrossOutPage(params, i);
    const label = sheet.fonts.cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`;
    await drawTargetLine(sheet, page, theme, content.slugs.slice(0, params.targetKinds), label);

    const layout = crossOutGridLayout(content.cols, content.rows);
    const s = 0.74 * layout.cell;
    for (let r = 0; r < content.rows; r++) {
      for (let c = 0; c < content.cols; c++) {
        const kind = content.grid[r]![c]!;
        const at = cellCentre(layout, r, c);
        const h = layout.cell / 2;
        page.drawRectangle({ x: at.x - h, y: at.y - h, width: layout.cell, height: layout.cell, borderColor: color(themeInk(theme, 0.22)), borderWidth: 0.7 });
        const pic = await sheet.image(content.slugs[kind]!);
        if (pic) page.drawImage(pic, { x: at.x - s / 2, y: at.y - s / 2, width: s, height: s });
        // The same key stands in the target line, so a missing cell is missing there too: no slash.
        if (params.withAnswer && pic && kind < params.targetKinds) drawAnswerSlash(page, at.x, at.y, 0.37 * layout.cell, 1.6);
      }
    }
  });
}

export const crossOutPdf: SheetBuilder<CrossOutParams> = { code: "cross-out", generatePdf: generateCrossOutPdf };
