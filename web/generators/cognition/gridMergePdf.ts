import type { GenerateOptions, RgbFraction, SheetBuilder } from "../../framework/contract";
import { color, drawText, pageWidth, subtitleGrey, themeInk } from "../../framework/document";
import type { PDFPage } from "pdf-lib";
import { mulberry32, shuffle } from "../../framework/random";
import {
  clampChoice,
  clampCount,
  clampTopic,
  drawSkeletonSheet,
  pageSeed,
  rowBoxes,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  standardTitle,
  storedCountCap,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface GridMergeParams extends SheetParams {
  color: string;
  rows: number;
}

export const gridMergeDefaults: GridMergeParams = {
  topic: "random",
  color: "orange",
  rows: 5,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const gridMergeColors: Readonly<Record<string, RgbFraction>> = {
  orange: [0.965, 0.486, 0.231],
  blue: [0.31, 0.604, 0.851],
  purple: [0.612, 0.404, 0.722],
  green: [0.298, 0.725, 0.443],
  pink: [0.949, 0.498, 0.643],
};

export const gridMergeColorLabels: Readonly<Record<string, string>> = {
  orange: "橙色",
  blue: "蓝色",
  purple: "紫色",
  green: "绿色",
  pink: "粉色",
};

export const gridMergeRowChoices = [4, 5, 6] as const;

/** The slider's end: min(20, rows²). */
export function gridMergeLimit(rows: number): number {
  return Math.min(20, rows * rows);
}

export function normalizeGridMergeParams(raw: Partial<GridMergeParams> | null | undefined): GridMergeParams {
  const p = { ...gridMergeDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampTopic(p.topic),
    color: typeof p.color === "string" && Object.prototype.hasOwnProperty.call(gridMergeColors, p.color) ? p.color : gridMergeDefaults.color,
    rows: clampChoice(p.rows, gridMergeRowChoices, gridMergeDefaults.rows),
    // A count stored above the slider's end still makes its pages.
    count: clampCount(p.count, gridMergeDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

export function gridMergePageCount(raw: GridMergeParams): number {
  return Math.max(1, normalizeGridMergeParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface GridMergeRow {
  a: boolean[];
  b: boolean[];
  merged: boolean[];
}

const cellsOf = (picked: number[]) => Array.from({ length: 9 }, (_, c) => picked.includes(c));
const allCells = Array.from({ length: 9 }, (_, c) => c);

export function buildGridMergePage(raw: GridMergeParams, page: number): GridMergeRow[] {
  const params = normalizeGridMergeParams(raw);
  const g = mulberry32(pageSeed(params.seed, page));
  return Array.from({ length: params.rows }, () => {
    const na = 2 + Math.floor(g() * 3);
    const nb = 2 + Math.floor(g() * 3);
    const a = cellsOf(shuffle(allCells, g).slice(0, na));
    const b = cellsOf(shuffle(allCells, g).slice(0, nb));
    return { a, b, merged: a.map((v, c) => v || b[c]!) };
  });
}

// ---------------------------------------------------------------------------
// 3. Drawing

const ROW_GAP = 12;
const GRID_MAX = 90;
const GRID_SHARE = 0.92;
const SLOT_GAP = 8;
const SIGN_SLOT = 16;
const SIGN_SIZE = 18;

export interface GridMergeRowLayout {
  /** Left edges of the three grids. */
  grids: [number, number, number];
  /** Left edges of the "+" and "=" slots. */
  signs: [number, number];
  bottom: number;
  side: number;
}

export function gridMergeRowLayout(rows: number): GridMergeRowLayout[] {
  return rowBoxes(rows, ROW_GAP).map(({ y, height }) => {
    const G = Math.min(GRID_SHARE * height, GRID_MAX);
    const x0 = (pageWidth - (3 * G + 4 * SLOT_GAP + 2 * SIGN_SLOT)) / 2;
    const step = G + 2 * SLOT_GAP + SIGN_SLOT;
    return {
      grids: [x0, x0 + step, x0 + 2 * step],
      signs: [x0 + G + SLOT_GAP, x0 + step + G + SLOT_GAP],
      bottom: y + (height - G) / 2,
      side: G,
    };
  });
}

function drawGrid(page: PDFPage, x: number, y: number, G: number, cells: boolean[] | null, fill: RgbFraction, ink: RgbFraction): void {
  const q = G / 3;
  if (cells) {
    cells.forEach((on, c) => {
      if (on) page.drawRectangle({ x: x + (c % 3) * q, y: y + G - (Math.floor(c / 3) + 1) * q, width: q, height: q, color: color(fill) });
    });
  }
  for (let k = 0; k <= 3; k++) {
    page.drawLine({ start: { x: x + k * q, y }, end: { x: x + k * q, y: y + G }, thickness: 0.8, color: color(ink) });
    page.drawLine({ start: { x, y: y + k * q }, end: { x: x + G, y: y + k * q }, thickness: 0.8, color: color(ink) });
  }
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "方 格 推 理", english: "Grid Merge" },
  ...standardTitle,
  instruction: { cjk: "把左右两个网格合并起来，在第三个网格涂色", english: "Merge two grids" },
  footer: { cjk: "把左右两个网格的彩格合在一起，在第三个网格涂出来！", english: "Color the merged grid." },
  answerFooter: "答案版（第三个网格已填合并结果）",
};

export async function generateGridMergePdf(raw: GridMergeParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeGridMergeParams(raw);
  const layout = gridMergeRowLayout(params.rows);
  const fill = gridMergeColors[params.color]!;
  return drawSkeletonSheet("grid-merge", raw, options, params, gridMergePageCount(params), pageWords, async (page, i, theme, sheet) => {
    const rows = buildGridMergePage(params, i);
    const ink = themeInk(theme, 0.36);
    const bold = sheet.fonts.bold;
    rows.forEach((row, r) => {
      const at = layout[r]!;
      const G = at.side;
      drawGrid(page, at.grids[0], at.bottom, G, row.a, fill, ink);
      drawGrid(page, at.grids[1], at.bottom, G, row.b, fill, ink);
      drawGrid(page, at.grids[2], at.bottom, G, params.withAnswer ? row.merged : null, fill, ink);
      ["+", "="].forEach((sign, s) => {
        drawText(page, sign, at.signs[s]!, at.bottom + G / 2 - 9, { font: bold, size: SIGN_SIZE, color: subtitleGrey });
      });
    });
  });
}

export const gridMergePdf: SheetBuilder<GridMergeParams> = { code: "grid-merge", generatePdf: generateGridMergePdf };
