// The tracing sheet's document: params, content and drawing. Its panel and record are in
// tracing.tsx, so the document worker loads this without the page's UI.
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import { drawBrandLines, drawCentredText, drawFooterCaption, finishSheetDocument, setupSheetDocument } from "../../framework/document";
import { pickByHash, seedOr1, themeHash } from "../../framework/random";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { knownTextCoverage, loadCjkCoverage } from "./fontCoverage";
import { tracingPhraseGroups, tracingThemes } from "./tracingData";
import { drawCellText, drawWritingCell, type WritingCellStyle } from "./writingCell";
import { clampInt, storedSeed } from "./params";
import { startSheetPage } from "../../framework/sheetPage";

export { tracingPhraseGroups, tracingThemes };

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type TracingPreset = "digits" | "letters" | "pinyin" | "hanzi" | "custom";

export interface TracingParams {
  preset: TracingPreset;
  customChars: string;
  rows: number;
  /** Grid rows per character; absent reads as 1. */
  linesPerChar?: number;
  cols: number;
  seed: number;
  [key: string]: unknown;
}

export const tracingDefaults: TracingParams = { preset: "hanzi", customChars: "", rows: 5, cols: 6, seed: 1 };

export const tracingPresets: Readonly<Record<Exclude<TracingPreset, "custom">, string>> = {
  digits: "0123456789",
  letters: "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
  pinyin: "aoeiuü",
  hanzi: "一二三四五六七八九十",
};

export const tracingPresetLabels: Readonly<Record<TracingPreset, string>> = {
  digits: "数字 0-9",
  letters: "英文 A-Z",
  pinyin: "单韵母",
  hanzi: "汉字（一到十）",
  custom: "自定义",
};

export const presetOrder: readonly TracingPreset[] = ["digits", "letters", "pinyin", "hanzi", "custom"];

export const tracingRowsRange = [1, 8] as const;
export const tracingLinesRange = [1, 3] as const;
export const tracingColsRange = [4, 10] as const;
/** A pasted page of text makes at most this many pages; the rest is left out and the panel says so. */
export const tracingMaxPages = 30;

/** Stored params brought into the panel's ranges; an unknown preset reads as the default set. */
export function normalizeTracingParams(raw: Partial<TracingParams> | null | undefined): TracingParams {
  const p = { ...tracingDefaults, ...(raw ?? {}) };
  const out: TracingParams = {
    ...p,
    preset: presetOrder.includes(p.preset) ? p.preset : tracingDefaults.preset,
    customChars: typeof p.customChars === "string" ? p.customChars : "",
    rows: clampInt(p.rows, tracingRowsRange[0], tracingRowsRange[1], tracingDefaults.rows),
    cols: clampInt(p.cols, tracingColsRange[0], tracingColsRange[1], tracingDefaults.cols),
    seed: storedSeed(p.seed),
  };
  if (p.linesPerChar === undefined || p.linesPerChar === null) delete out.linesPerChar;
  else out.linesPerChar = clampInt(p.linesPerChar, tracingLinesRange[0], tracingLinesRange[1], 1);
  return out;
}

// ---------------------------------------------------------------------------
// 2. Content

/** The code points of the set: for "custom" the text without whitespace. */
export function tracingChars(raw: Partial<TracingParams>): string[] {
  const params = normalizeTracingParams(raw);
  if (params.preset !== "custom") return [...tracingPresets[params.preset]];
  return [...params.customChars].filter((ch) => !/\s/u.test(ch));
}

export interface TracingSelection {
  /** What the sheet prints, in order. */
  chars: string[];
  /** Characters the font cannot draw, each once: left out. */
  missing: string[];
  /** Printable characters beyond the page cap: left out. */
  overflow: number;
}

/** The characters that go on the sheet, given the code points the text font draws (null: unknown, keep all). */
export function tracingSelection(raw: Partial<TracingParams>, drawable: ReadonlySet<number> | null = knownTextCoverage()): TracingSelection {
  const params = normalizeTracingParams(raw);
  const all = tracingChars(params);
  const canDraw = (ch: string) => !drawable || drawable.has(ch.codePointAt(0)!);
  const kept = all.filter(canDraw);
  const missing = [...new Set(all.filter((ch) => !canDraw(ch)))];
  const cap = tracingMaxPages * params.rows;
  return { chars: kept.slice(0, cap), missing, overflow: Math.max(0, kept.length - cap) };
}

export function tracingPageCount(raw: Partial<TracingParams>, drawable: ReadonlySet<number> | null = knownTextCoverage()): number {
  const params = normalizeTracingParams(raw);
  return Math.max(1, Math.ceil(tracingSelection(params, drawable).chars.length / params.rows));
}

export const GRID_LEFT = 50;
export const GRID_WIDTH = 495;
export const GRID_BOTTOM = 145;
export const GRID_HEIGHT = 527;

export interface TracingCell {
  x: number;
  y: number;
  ch: string;
  /** The dark model: first cell of the character's first line. */
  model: boolean;
}

export interface TracingGrid {
  side: number;
  rows: number;
  cells: TracingCell[];
}

/** Cells of a page: `lines` rows per character, `cols` cells a row, centred in the grid area. */
export function tracingGrid(chars: readonly string[], lines: number, cols: number): TracingGrid {
  const rows = Math.max(1, chars.length) * lines;
  const side = Math.min(GRID_WIDTH / cols, GRID_HEIGHT / rows);
  const left = GRID_LEFT + (GRID_WIDTH - side * cols) / 2;
  const top = GRID_BOTTOM + GRID_HEIGHT - (GRID_HEIGHT - side * rows) / 2;
  const cells: TracingCell[] = [];
  for (let r = 0; r < rows; r++) {
    const ch = chars[Math.floor(r / lines)] ?? " ";
    for (let k = 0; k < cols; k++) cells.push({ x: left + k * side, y: top - (r + 1) * side, ch, model: r % lines === 0 && k === 0 });
  }
  return { side, rows, cells };
}

export interface TracingPageModel {
  chars: string[];
  first: string;
  theme: PageTheme;
  grid: TracingGrid;
}

export function tracingPage(raw: Partial<TracingParams>, pageIndex: number, drawable: ReadonlySet<number> | null = knownTextCoverage()): TracingPageModel {
  const params = normalizeTracingParams(raw);
  const selected = tracingSelection(params, drawable).chars;
  const chars = selected.length > 0 ? selected : [" "];
  const onPage = chars.slice(pageIndex * params.rows, pageIndex * params.rows + params.rows);
  return {
    chars: onPage,
    first: onPage[0] ?? " ",
    theme: pickByHash(themeHash(seedOr1(params.seed), pageIndex), tracingThemes),
    grid: tracingGrid(onPage, params.linesPerChar ?? 1, params.cols),
  };
}

// ---------------------------------------------------------------------------
// 3. Drawing

export const tracingCellStyle: WritingCellStyle = { outlineWidth: 1.2, outline: [0.23, 0.23, 0.23], crossWidth: 0.6, cross: [0.86, 0.71, 0.71] };
export const modelInk: RgbFraction = [0.16, 0.16, 0.16];
export const paleInk: RgbFraction = [0.84, 0.78, 0.78];
const CHAR_SIZE = 0.7;
const CHAR_MAX_WIDTH = 0.85;
const TITLE_BASELINE = 842 - 110;
const TITLE_PICTURE = 32;
const SUBTITLE_BASELINE = 842 - 138;
const BRAND_BASELINE = 55;

const NOTHING_TO_TRACE_CJK = ["这组字字体里没有，无法描红", "换一组字，或输入别的字再试试"] as const;
const NOTHING_TO_TRACE_EN = ["Nothing to trace: these characters need the Chinese font,", "which could not be loaded."] as const;

export async function generateTracingPdf(raw: TracingParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeTracingParams(raw);
  const sheet = await setupSheetDocument({
    tag: "tracing",
    params: raw,
    options,
    imageKeys: themeFrameKeys(tracingThemes),
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[tracing] embed_emoji_failed emoji=${key}`,
    embedBold: false,
  });
  // Primes the coverage that getPageCount and the panel read, so they agree with this document.
  await loadCjkCoverage();
  const { cjk, helvetica } = sheet.fonts;
  const font = cjk ?? helvetica;
  const drawable = new Set(font.getCharacterSet());
  const pages = tracingPageCount(params, drawable);
  const nothingToTrace = tracingSelection(params, drawable).chars.length === 0 && tracingChars(params).length > 0;
  if (nothingToTrace) console.warn(`[tracing] nothing_to_trace: ${cjk ? "the font draws none of the set" : "the Chinese font is missing"}`);
  for (let i = 0; i < pages; i++) {
    const model = tracingPage(params, i, drawable);
    const page = await startSheetPage(sheet, model.theme, {
      frame: true,
      title: {
        cjkText: `练 写：${model.first}`,
        englishText: `Trace: ${model.first}`,
        baseline: TITLE_BASELINE,
        pictureSize: TITLE_PICTURE,
        decorate: true,
      },
      subtitle: {
        left: cjk ? "沿着灰色笔画描一描，再自己写一写" : "Trace along the gray strokes",
        right: cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`,
        baseline: SUBTITLE_BASELINE,
        decorate: true,
      },
    });
    if (nothingToTrace) {
      // Every character of the set lies outside the font: the page says why instead of empty cells.
      const [line1, line2] = cjk ? NOTHING_TO_TRACE_CJK : NOTHING_TO_TRACE_EN;
      drawCentredText(page, line1, 560, { font, size: 14, color: modelInk });
      drawCentredText(page, line2, 536, { font, size: 11, color: modelInk });
    }
    const { side, cells } = nothingToTrace ? { side: 0, cells: [] } : model.grid;
    for (const cell of cells) {
      drawWritingCell(page, cell.x, cell.y, side, tracingCellStyle);
      if (cell.ch.trim() !== "") {
        drawCellText(page, font, cell.ch, cell.x, cell.y, side, CHAR_SIZE * side, cell.model ? modelInk : paleInk, CHAR_MAX_WIDTH * side);
      }
    }
    await drawFooterCaption(sheet, page, model.theme, "认真写，每一笔都踩在灰色上哦！", "Trace carefully on the gray strokes!", true);
    drawBrandLines(sheet, page, "Mirelo · Notes for childhood", BRAND_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

export const tracingPdf: SheetBuilder<TracingParams> = { code: "tracing", generatePdf: generateTracingPdf };
