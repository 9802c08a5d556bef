// The stroop sheet's document: params, content and drawing. Its panel and record are in
// stroop.tsx, so the document worker loads this without the page's UI.
import type { PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawFooterCaption,
  drawText,
  finishSheetDocument,
  pageWidth,
  setupSheetDocument,
  subtitleGrey,
  themeInk,
  type SheetDocument,
} from "../../framework/document";
import { drawAnswerEllipse, pickCountTopic } from "../../framework/countTopics";
import { countTopicFrameKeys } from "../../framework/countTopicFrame";
import { mulberry32, pageSeed, shuffle, themeHash } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { storedInt, storedSeed } from "../../framework/storedParams";
import { startSheetPage } from "../../framework/sheetPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type StroopMode = "word" | "block";
export type StroopGridKey = "4x5" | "5x6" | "6x7";

export interface StroopParams {
  mode: StroopMode;
  grid: StroopGridKey;
  colorCount: number;
  pages: number;
  decorate: boolean;
  withAnswer: boolean;
  seed: number;
  [key: string]: unknown;
}

export const stroopDefaults: StroopParams = {
  mode: "word",
  grid: "5x6",
  colorCount: 4,
  pages: 4,
  decorate: true,
  withAnswer: false,
  seed: 1,
};

export const stroopGridSize: Readonly<Record<StroopGridKey, { cols: number; rows: number }>> = {
  "4x5": { cols: 4, rows: 5 },
  "5x6": { cols: 5, rows: 6 },
  "6x7": { cols: 6, rows: 7 },
};
export const gridKeys = Object.keys(stroopGridSize) as StroopGridKey[];

export interface StroopInk {
  name: string;
  letter: string;
  rgb: RgbFraction;
}

export const stroopInks: readonly StroopInk[] = [
  { name: "红", letter: "R", rgb: [0.86, 0.15, 0.15] },
  { name: "蓝", letter: "B", rgb: [0.15, 0.39, 0.92] },
  { name: "绿", letter: "G", rgb: [0.09, 0.64, 0.29] },
  { name: "紫", letter: "P", rgb: [0.49, 0.23, 0.93] },
  { name: "橙", letter: "O", rgb: [0.92, 0.35, 0.05] },
];

export const stroopTargetShare = 0.32;
export const stroopMatchChance = 0.3;
export const stroopColorCounts = [3, 4, 5] as const;
export const stroopPagesRange = [1, 10] as const;

/** Stored records may hold what the panel never offers; an unknown grid falls back to the default one. */
export function normalizeStroopParams(raw: Partial<StroopParams> | null | undefined): StroopParams {
  const p = { ...stroopDefaults, ...(raw ?? {}) };
  return {
    ...p,
    mode: p.mode === "block" ? "block" : "word",
    grid: gridKeys.includes(p.grid) ? p.grid : stroopDefaults.grid,
    colorCount: storedInt(p.colorCount, 3, 5, stroopDefaults.colorCount),
    pages: storedInt(p.pages, stroopPagesRange[0], stroopPagesRange[1], stroopDefaults.pages),
    decorate: p.decorate !== false,
    withAnswer: p.withAnswer === true,
    seed: storedSeed(p.seed),
  };
}

export function stroopPageCount(params: StroopParams): number {
  return Math.max(1, normalizeStroopParams(params).pages);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface StroopGrid {
  rows: number;
  cols: number;
  target: number;
  /** Ink index per cell in reading order, row 0 at the top. */
  ink: number[];
  /** Word mode only: the ink index whose name the cell shows. */
  word: number[];
}

export function stroopTargetCount(cells: number): number {
  return Math.min(cells - 2, Math.max(2, Math.round(cells * stroopTargetShare)));
}

/** The grid of page i. */
export function makeStroopGrid(raw: Partial<StroopParams>, i: number): StroopGrid {
  const params = normalizeStroopParams(raw);
  const { rows, cols } = stroopGridSize[params.grid];
  const n = rows * cols;
  const k = params.colorCount;
  const rng = mulberry32(pageSeed(params.seed, i));
  const target = Math.floor(rng() * k);
  const t = stroopTargetCount(n);
  const other = Array.from({ length: k }, (_, x) => x).filter((x) => x !== target);
  const unshuffled = Array.from({ length: n }, (_, j) => (j < t ? target : other[(j - t) % other.length]!));
  const ink = shuffle(unshuffled, rng);
  const word: number[] = [];
  if (params.mode === "word") {
    for (const own of ink) {
      if (rng() < stroopMatchChance) {
        word.push(own);
      } else {
        const w = Math.floor(rng() * k);
        word.push(w === own ? (w + 1) % k : w);
      }
    }
  }
  return { rows, cols, target, ink, word };
}

export function stroopPageTheme(seed: unknown, pageIndex: number): PageTheme {
  return pickCountTopic(themeHash(seed, pageIndex), "random");
}

export interface StroopCells {
  cell: number;
  left: number;
  top: number;
}

/** Cell side and the grid's top-left corner, centred in the grid area. */
export function stroopCells(rows: number, cols: number): StroopCells {
  const cell = Math.min(AREA.w / cols, AREA.h / rows);
  return { cell, left: AREA.x + (AREA.w - cols * cell) / 2, top: AREA.y + AREA.h - (AREA.h - rows * cell) / 2 };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 730;
const TITLE_PICTURE = 34;
const INSTRUCTION_BASELINE = 704;
const INSTRUCTION_SIZE = 12;
const DOT_RADIUS = 6;
const COUNTER_GAP = 14;
const AREA = { x: 60, y: 110, w: 475, h: 560 };
const WORD_MAX = 30;
const BRAND_BASELINE = 50;

type Piece = { text: string; font: SheetDocument["fonts"]["helvetica"]; ink: RgbFraction; gapBefore?: number } | { dot: RgbFraction };

function instructionPieces(sheet: SheetDocument, theme: PageTheme, mode: StroopMode, target: StroopInk, i: number, pages: number): Piece[] {
  const { cjk, helvetica } = sheet.fonts;
  const font = cjk ?? helvetica;
  const grey = subtitleGrey;
  const pieces: Piece[] = [{ text: cjk ? "圈出" : "Circle all ", font, ink: grey }];
  if (mode === "word") {
    if (cjk) pieces.push({ text: "墨色是", font, ink: grey });
    pieces.push({ text: cjk ? target.name : target.letter, font, ink: target.rgb });
  } else {
    pieces.push({ dot: target.rgb });
  }
  pieces.push({ text: cjk ? (mode === "word" ? "的字" : "色的格子") : " ones", font, ink: grey });
  pieces.push({ text: cjk ? `· 第 ${i + 1}/${pages} 页` : `· P${i + 1}/${pages}`, font, ink: themeInk(theme, 0.36), gapBefore: COUNTER_GAP });
  return pieces;
}

function drawInstruction(page: PDFPage, pieces: readonly Piece[]): void {
  const size = INSTRUCTION_SIZE;
  const widthOf = (p: Piece) => ("dot" in p ? 2 * DOT_RADIUS : (p.gapBefore ?? 0) + textWidth(p.font, p.text, size));
  let x = (pageWidth - pieces.reduce((w, p) => w + widthOf(p), 0)) / 2;
  const y = INSTRUCTION_BASELINE;
  for (const p of pieces) {
    if ("dot" in p) {
      page.drawCircle({ x: x + DOT_RADIUS, y: y + 0.32 * size, size: DOT_RADIUS, color: color(p.dot) });
      x += 2 * DOT_RADIUS;
    } else {
      x += p.gapBefore ?? 0;
      x += drawText(page, p.text, x, y, { font: p.font, size, color: p.ink });
    }
  }
}

function drawGrid(sheet: SheetDocument, page: PDFPage, theme: PageTheme, grid: StroopGrid, mode: StroopMode, withAnswer: boolean): void {
  const { cjk, bold } = sheet.fonts;
  const { cell: c, left, top } = stroopCells(grid.rows, grid.cols);
  const border = color(themeInk(theme, 0.22));
  const font = cjk ?? bold;
  const size = Math.min(0.5 * c, WORD_MAX);
  grid.ink.forEach((ink, k) => {
    const x = left + (k % grid.cols) * c;
    const y = top - (Math.floor(k / grid.cols) + 1) * c;
    const cx = x + c / 2;
    const cy = y + c / 2;
    page.drawRectangle({ x, y, width: c, height: c, borderColor: border, borderWidth: 0.7 });
    const own = stroopInks[ink]!;
    if (mode === "word") {
      const named = stroopInks[grid.word[k]!]!;
      const label = cjk ? named.name : named.letter;
      const w = textWidth(font, label, size);
      drawText(page, label, cx - w / 2, cy - 0.36 * size, { font, size, color: own.rgb });
    } else {
      page.drawCircle({ x: cx, y: cy, size: 0.3 * c, color: color(own.rgb) });
    }
    if (withAnswer && ink === grid.target) drawAnswerEllipse(page, cx, cy, 0.42 * c, 0.42 * c, 1.6);
  });
}

export async function generateStroopPdf(raw: StroopParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeStroopParams(raw);
  const sheet = await setupSheetDocument({ tag: "stroop", params: raw, options, imageKeys: countTopicFrameKeys() });
  const pages = stroopPageCount(params);
  for (let i = 0; i < pages; i++) {
    const theme = stroopPageTheme(params.seed, i);
    const grid = makeStroopGrid(params, i);
    const page = await startSheetPage(sheet, theme, {
      frame: params.decorate,
      title: {
        cjkText: "颜 色 挑 战",
        englishText: "Color Challenge",
        baseline: TITLE_BASELINE,
        pictureSize: TITLE_PICTURE,
        decorate: params.decorate,
      },
    });
    drawInstruction(page, instructionPieces(sheet, theme, params.mode, stroopInks[grid.target]!, i, pages));
    drawGrid(sheet, page, theme, grid, params.mode, params.withAnswer);
    const caption = params.withAnswer
      ? "答案版（红圈为应圈选的目标墨色格）"
      : params.mode === "word"
        ? "别被字义骗了 —— 只看墨色，把目标全圈出来！"
        : "看准颜色，把目标色全部圈出来！";
    // block mode prints dots, not words
    const english = params.withAnswer ? "Answer key" : params.mode === "word" ? "Go by ink color, not the word!" : "Circle every dot of the target color!";
    await drawFooterCaption(sheet, page, theme, caption, english, params.decorate);
    drawBrandLines(sheet, page, "Mirelo", BRAND_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

export const stroopPdf: SheetBuilder<StroopParams> = { code: "stroop", generatePdf: generateStroopPdf };
