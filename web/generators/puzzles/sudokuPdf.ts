// The sudoku sheet's document: params, content and drawing. Its panel and record are in
// sudoku.tsx, so the document worker loads this without the page's UI.
import { LineCapStyle, type PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawCentredText,
  drawFooterCaption,
  drawText,
  finishSheetDocument,
  setupSheetDocument,
  subtitleGrey,
  titleInk,
  type SheetDocument,
} from "../../framework/document";
import { mulberry32, pageSeed, pickByHash, shuffle, themeHash, type Rng } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { sudokuDifficulties, sudokuSizeLabels, sudokuThemes, type SudokuDifficulty } from "./sudokuData";
import { countSudokuSolutions, onlyCandidate } from "./sudokuSolver";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { storedSeed } from "../../framework/storedParams";
import { startSheetPage } from "../../framework/sheetPage";

export { sudokuDifficulties, sudokuSizeLabels, sudokuThemes };
export { countSudokuSolutions };
export type { SudokuDifficulty };

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface SudokuParams {
  size: number;
  difficulty: SudokuDifficulty;
  count: number;
  perPage: number;
  decorate: boolean;
  withAnswer: boolean;
  seed: number;
  [key: string]: unknown;
}

export const sudokuDefaults: SudokuParams = {
  size: 4,
  difficulty: "easy",
  count: 4,
  perPage: 1,
  decorate: true,
  withAnswer: false,
  seed: 1,
};

export const sudokuMaxPuzzles = 40;
export const sudokuSizes = [4, 6, 9] as const;
export const sudokuPerPageChoices = [1, 2, 4] as const;

export const sudokuBoxShape: Readonly<Record<number, { bandH: number; stackW: number }>> = {
  4: { bandH: 2, stackW: 2 },
  6: { bandH: 2, stackW: 3 },
  9: { bandH: 3, stackW: 3 },
};

function nearest<T extends number>(value: unknown, choices: readonly T[], fallback: T): T {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  return choices.reduce((best, c) => (Math.abs(c - value) < Math.abs(best - value) ? c : best), choices[0]!);
}

/** Stored records may hold what the panel never offers; bring them into its ranges. */
export function normalizeSudokuParams(raw: Partial<SudokuParams> | null | undefined): SudokuParams {
  const p = { ...sudokuDefaults, ...(raw ?? {}) };
  const count = typeof p.count === "number" && Number.isFinite(p.count) ? Math.round(p.count) : sudokuDefaults.count;
  return {
    ...p,
    size: nearest(p.size, sudokuSizes, 4),
    difficulty: Object.prototype.hasOwnProperty.call(sudokuDifficulties, p.difficulty) ? p.difficulty : "easy",
    count: Math.min(sudokuMaxPuzzles, Math.max(1, count)),
    perPage: nearest(p.perPage, sudokuPerPageChoices, 1),
    decorate: p.decorate !== false,
    withAnswer: p.withAnswer === true,
    seed: storedSeed(p.seed),
  };
}

export function sudokuPageCount(raw: SudokuParams): number {
  const p = normalizeSudokuParams(raw);
  return Math.max(1, Math.ceil(p.count / p.perPage));
}

/** max(2, round(size² × ratio)), halves rounded up. */
export function sudokuGivens(size: number, difficulty: SudokuDifficulty): number {
  return Math.max(2, Math.floor(size * size * sudokuDifficulties[difficulty].ratio + 0.5));
}

export function sudokuGivenRatio(difficulty: SudokuDifficulty): number {
  return sudokuDifficulties[difficulty].ratio;
}

export function sudokuLayoutHint(size: number, perPage: number): string {
  if (size === 9 && perPage === 4) return "提示：9×9 + 4 题/页 单元格非常小，建议改回 1 题/页";
  if (size === 9 && perPage === 2) return "提示：9×9 + 2 题/页 数字偏小，5 岁以下不建议";
  if (size === 6 && perPage === 4) return "提示：6×6 + 4 题/页 单元格较小，建议 5 岁以上使用";
  return "每题数独独立编号，可剪开发给孩子";
}

// ---------------------------------------------------------------------------
// 2. Content

export interface SudokuPuzzle {
  /** size × size, 0 = blank. */
  puzzle: number[][];
  solution: number[][];
  theme: PageTheme;
  size: number;
  difficultyLabel: string;
}

export function basePattern(n: number, bh: number, sw: number): number[][] {
  return Array.from({ length: n }, (_, r) =>
    Array.from({ length: n }, (_, c) => (((r % bh) * sw + Math.floor(r / bh) + c) % n) + 1),
  );
}

const range = (k: number) => Array.from({ length: k }, (_, i) => i);

/** Relabels digits, then shuffles rows in bands, bands, columns in stacks and stacks. */
function shuffleGrid(grid: number[][], bh: number, sw: number, rng: Rng): number[][] {
  const n = grid.length;
  const labels = shuffle(
    range(n).map((i) => i + 1),
    rng,
  );
  const relabelled = grid.map((row) => row.map((d) => labels[d - 1]!));
  const bands = range(n / bh).map((b) => shuffle(range(bh), rng).map((k) => relabelled[b * bh + k]!));
  const rows = shuffle(range(n / bh), rng).flatMap((b) => bands[b]!);
  const withinStacks = range(n / sw).map(() => shuffle(range(sw), rng));
  const inStacks = rows.map((row) => row.map((_, col) => row[Math.floor(col / sw) * sw + withinStacks[Math.floor(col / sw)]![col % sw]!]!));
  const stacks = shuffle(range(n / sw), rng);
  return inStacks.map((row) => row.map((_, col) => row[stacks[Math.floor(col / sw)]! * sw + (col % sw)]!));
}

/**
 * Blanks cells in the shuffled order until `givens` remain, but keeps a cell given whenever
 * blanking it would let the puzzle have a second solution; so a puzzle can keep a few more
 * givens than asked, never fewer, and always has exactly one solution.
 */
function digBlanks(solution: number[][], givens: number, bandH: number, stackW: number, rng: Rng): number[][] {
  const n = solution.length;
  const puzzle = solution.map((row) => row.slice());
  let blanks = 0;
  for (const idx of shuffle(range(n * n), rng)) {
    if (blanks >= n * n - givens) break;
    const r = Math.floor(idx / n);
    const c = idx % n;
    puzzle[r]![c] = 0;
    if (onlyCandidate(puzzle, r, c, bandH, stackW) || countSudokuSolutions(puzzle, bandH, stackW, 2) === 1) blanks++;
    else puzzle[r]![c] = solution[r]![c]!;
  }
  return puzzle;
}

/** Puzzle q, counted over the whole document. */
export function makeSudoku(raw: Partial<SudokuParams>, q: number): SudokuPuzzle {
  const params = normalizeSudokuParams(raw);
  const n = params.size;
  const { bandH, stackW } = sudokuBoxShape[n]!;
  const rng = mulberry32(pageSeed(params.seed, q));
  const theme = pickByHash(themeHash(params.seed, q), sudokuThemes);
  const solution = shuffleGrid(basePattern(n, bandH, stackW), bandH, stackW, rng);
  const puzzle = digBlanks(solution, sudokuGivens(n, params.difficulty), bandH, stackW, rng);
  return { puzzle, solution, theme, size: n, difficultyLabel: sudokuDifficulties[params.difficulty].label };
}

/** The puzzle indices of page i. */
export function sudokuPagePuzzles(raw: SudokuParams, i: number): number[] {
  const p = normalizeSudokuParams(raw);
  const k = Math.min(p.perPage, p.count - i * p.perPage);
  return range(Math.max(0, k)).map((j) => i * p.perPage + j);
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export function puzzleBoxes(perPage: number): Box[] {
  const { x, y, w, h } = PUZZLE_AREA;
  const halfH = (h - BOX_GAP) / 2;
  const halfW = (w - BOX_GAP) / 2;
  const upper = y + halfH + BOX_GAP;
  if (perPage === 1) return [{ x, y, w, h }];
  if (perPage === 2) return [{ x, y: upper, w, h: halfH }, { x, y, w, h: halfH }];
  return [
    { x, y: upper, w: halfW, h: halfH },
    { x: x + halfW + BOX_GAP, y: upper, w: halfW, h: halfH },
    { x, y, w: halfW, h: halfH },
    { x: x + halfW + BOX_GAP, y, w: halfW, h: halfH },
  ];
}

export interface GridPlace {
  left: number;
  bottom: number;
  unit: number;
}

/** Where the grid of an n × n puzzle sits in its box. */
export function placeGrid(box: Box, n: number, several: boolean): GridPlace {
  const band = several ? LABEL_BAND : 0;
  const unit = Math.min(box.w / n, (box.h - band) / n);
  const side = n * unit;
  return { left: box.x + (box.w - side) / 2, bottom: box.y + (box.h - band - side) / 2, unit };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 730;
const TITLE_PICTURE = 36;
const SUBTITLE_BASELINE = 704;
const PUZZLE_AREA: Box = { x: 50, y: 130, w: 495, h: 537 };
const BOX_GAP = 12;
const LABEL_BAND = 14;
const LABEL_SIZE = 9;
const LABEL_RAISE = 4;
const HINT_BASELINE = 112;
const BRAND_BASELINE = 50;
const cream: RgbFraction = [1, 0.97, 0.85];
const white: RgbFraction = [1, 1, 1];
const thinInk: RgbFraction = [0.55, 0.55, 0.6];
const answerInk: RgbFraction = [0.86, 0.15, 0.15];

function drawPuzzle(sheet: SheetDocument, page: PDFPage, p: SudokuPuzzle, q: number, box: Box, several: boolean, withAnswer: boolean): void {
  const { cjk, helvetica, bold } = sheet.fonts;
  const n = p.size;
  const { bandH, stackW } = sudokuBoxShape[n]!;
  const { left, bottom, unit: u } = placeGrid(box, n, several);
  const side = n * u;
  const top = bottom + side;
  if (several) {
    drawCentredText(page, cjk ? `第 ${q + 1} 题` : `#${q + 1}`, top + LABEL_RAISE, { font: cjk ?? helvetica, size: LABEL_SIZE, color: subtitleGrey }, box.x + box.w / 2);
  }
  for (let r = 0; r < n; r++) {
    for (let c = 0; c < n; c++) {
      const blank = p.puzzle[r]![c] === 0;
      page.drawRectangle({ x: left + c * u, y: top - (r + 1) * u, width: u, height: u, color: color(withAnswer && blank ? cream : white) });
    }
  }
  const line = (x1: number, y1: number, x2: number, y2: number, thickness: number, ink: RgbFraction, round = false) =>
    page.drawLine({ start: { x: x1, y: y1 }, end: { x: x2, y: y2 }, thickness, color: color(ink), lineCap: round ? LineCapStyle.Round : undefined });
  for (let i = 0; i <= n; i++) {
    line(left, top - i * u, left + side, top - i * u, 0.5, thinInk);
    line(left + i * u, bottom, left + i * u, top, 0.5, thinInk);
  }
  const heavy = several ? 1.5 : 2;
  for (let i = 0; i <= n; i++) {
    if (i % bandH === 0) line(left, top - i * u, left + side, top - i * u, heavy, titleInk, true);
    if (i % stackW === 0) line(left + i * u, bottom, left + i * u, top, heavy, titleInk, true);
  }
  const font = cjk ?? bold;
  const size = 0.55 * u;
  for (let r = 0; r < n; r++) {
    for (let c = 0; c < n; c++) {
      const given = p.puzzle[r]![c]!;
      const digit = withAnswer ? p.solution[r]![c]! : given;
      if (digit === 0) continue;
      const label = String(digit);
      const w = textWidth(font, label, size);
      const midY = top - (r + 0.5) * u;
      drawText(page, label, left + c * u + (u - w) / 2, midY - 0.36 * size, { font, size, color: withAnswer && given === 0 ? answerInk : titleInk });
    }
  }
}

export function sudokuImageKeys(): string[] {
  return themeFrameKeys(sudokuThemes);
}

export async function generateSudokuPdf(raw: SudokuParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeSudokuParams(raw);
  const sheet = await setupSheetDocument({
    tag: "sudoku",
    params: raw,
    options,
    imageKeys: sudokuImageKeys(),
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[sudoku] embed_emoji_failed emoji=${key}`,
  });
  const { cjk } = sheet.fonts;
  const n = params.size;
  const pages = sudokuPageCount(params);
  const boxes = puzzleBoxes(params.perPage);
  const several = params.perPage > 1;
  const difficulty = sudokuDifficulties[params.difficulty];
  for (let i = 0; i < pages; i++) {
    const indices = sudokuPagePuzzles(params, i);
    const puzzles = indices.map((q) => makeSudoku(params, q));
    const theme = puzzles[0]!.theme;
    const first = indices[0]! + 1;
    const last = indices[indices.length - 1]! + 1;
    const counter = first === last ? `${first}` : `${first}-${last}`;
    const page = await startSheetPage(sheet, theme, {
      frame: params.decorate,
      title: {
        cjkText: "儿童数独",
        englishText: "Kids Sudoku",
        baseline: TITLE_BASELINE,
        pictureSize: TITLE_PICTURE,
        decorate: params.decorate,
      },
      subtitle: {
        left: cjk ? `规格：${n}×${n}    难度：${difficulty.label}    主题：${theme.title}` : `${n}x${n}    ${difficulty.english}`,
        right: cjk ? `第 ${counter} / 共 ${params.count} 题` : `Page ${i + 1} / ${pages}`,
        baseline: SUBTITLE_BASELINE,
        decorate: params.decorate,
      },
    });
    puzzles.forEach((p, k) => drawPuzzle(sheet, page, p, indices[k]!, boxes[k]!, several, params.withAnswer));
    if (!several && cjk && !params.withAnswer) {
      drawCentredText(page, `可填数字： 1 ～ ${n}`, HINT_BASELINE, { font: cjk, size: 11, color: subtitleGrey });
    }
    await drawFooterCaption(
      sheet,
      page,
      theme,
      params.withAnswer ? "答案版（红色为待填数字）" : `每行 / 每列 / 每个粗框区都要包含 1～${n}`,
      params.withAnswer ? "Answer" : `Fill 1..${n}`,
      params.decorate,
    );
    drawBrandLines(sheet, page, "Mirelo", BRAND_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

export const sudokuPdf: SheetBuilder<SudokuParams> = { code: "sudoku", generatePdf: generateSudokuPdf };
