// The pinyin sheet's document: params, content and drawing. Its panel and record are in
// pinyin.tsx, so the document worker loads this without the page's UI.
import type { PDFFont, PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawFooterCaption,
  drawText,
  finishSheetDocument,
  setupSheetDocument,
  type SheetDocument,
} from "../../framework/document";
import { mulberry32, pageSeed, pickByHash, seedOr1, shuffle, themeHash } from "../../framework/random";
import { drawableText, textWidth, toPrintableAscii } from "../../framework/text";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { cutChildName } from "../../framework/childName";
import type { PresetRow } from "../../framework/presets";
import { bankCategoryLabels, bankWords, type BankEntry } from "./characterBank";
import { fitTitleSize } from "./literacyFrame";
import { pinyinSets, pinyinThemes, type PinyinSetKey } from "./pinyinData";
import { addToneMark, splitSyllable, stripTone, toneMarks } from "./pinyinSyllables";
import { drawCellText, drawWritingCell, fitTextSize, type WritingCellStyle } from "./writingCell";
import { clampInt, storedSeed, cyclePages } from "./params";
import { startSheetPage } from "../../framework/sheetPage";

export { addToneMark, pinyinSets, pinyinThemes, splitSyllable, toneMarks };

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type PinyinType = "trace" | "tone" | "picture";
export type PinyinHint = "none" | "initial" | "final";
export type PinyinCategory = "all" | "animals" | "food" | "objects" | "actions" | "nature";

export interface PinyinParams {
  type: PinyinType;
  set: PinyinSetKey;
  rows: number;
  cols: number;
  pages: number;
  withAnswer: boolean;
  decorate: boolean;
  childName: string;
  seed: number;
  picturePerPage: 12 | 16;
  pictureHint: PinyinHint;
  pictureCategory: PinyinCategory;
  [key: string]: unknown;
}

export const pinyinDefaults: PinyinParams = {
  type: "trace",
  set: "finals_simple",
  rows: 6,
  cols: 5,
  pages: 1,
  withAnswer: false,
  decorate: true,
  childName: "",
  seed: 1,
  picturePerPage: 16,
  pictureHint: "initial",
  pictureCategory: "all",
};

export const pinyinSetLabels: Readonly<Record<PinyinSetKey, string>> = {
  initials: "声母",
  finals_simple: "单韵母",
  finals_complex: "复韵母",
  wholes: "整体认读",
  common_chars: "常见音节",
};
export const pinyinModeLabels: Readonly<Record<PinyinType, string>> = { trace: "描红练写", tone: "四声标注", picture: "看图写拼音" };
export const pinyinHintLabels: Readonly<Record<PinyinHint, string>> = { none: "全空", initial: "首字母", final: "韵母" };
export const hintNotes: Readonly<Record<PinyinHint, string>> = {
  none: "孩子从零拼写整组拼音 · 高难度",
  initial: "每字预填首字母（l_、xi__、b_）· 一年级标配",
  final: "每字预填韵母（_v、_a、_u）· 反向训练声母辨识",
};
export const pinyinCategories: readonly PinyinCategory[] = ["all", "animals", "food", "objects", "actions", "nature"];
const setKeys = Object.keys(pinyinSets) as PinyinSetKey[];
export const traceSets: readonly PinyinSetKey[] = ["initials", "finals_simple", "finals_complex", "wholes"];

export const pinyinPagesRange = [1, 20] as const;
export const pinyinColsRange = [4, 8] as const;
export function pinyinRowsRange(type: PinyinType): readonly [number, number] {
  return type === "tone" ? [3, 8] : [3, 6];
}

/** Stored params brought into the panel's ranges; unknown keys fall back to the defaults. */
export function normalizePinyinParams(raw: Partial<PinyinParams> | null | undefined): PinyinParams {
  const p = { ...pinyinDefaults, ...(raw ?? {}) };
  const type: PinyinType = p.type === "trace" || p.type === "tone" ? p.type : "picture";
  const [rowMin, rowMax] = pinyinRowsRange(type);
  return {
    ...p,
    type,
    set: setKeys.includes(p.set) ? p.set : pinyinDefaults.set,
    rows: clampInt(p.rows, rowMin, rowMax, pinyinDefaults.rows),
    cols: clampInt(p.cols, pinyinColsRange[0], pinyinColsRange[1], pinyinDefaults.cols),
    pages: clampInt(p.pages, pinyinPagesRange[0], pinyinPagesRange[1], pinyinDefaults.pages),
    withAnswer: p.withAnswer === true,
    decorate: p.decorate !== false,
    childName: typeof p.childName === "string" ? cutChildName(p.childName) : "",
    seed: storedSeed(p.seed),
    picturePerPage: p.picturePerPage === 12 ? 12 : 16,
    pictureHint: p.pictureHint === "none" || p.pictureHint === "final" ? p.pictureHint : "initial",
    pictureCategory: pinyinCategories.includes(p.pictureCategory) ? p.pictureCategory : "all",
  };
}

type PresetSets = Partial<Pick<PinyinParams, "type" | "set" | "rows" | "cols" | "pages" | "picturePerPage" | "pictureHint" | "pictureCategory">>;
const presetRows: readonly { key: string; label: string; hint: string; sets: PresetSets }[] = [
  { key: "trace-finals", label: "单韵母描红", hint: "a o e i u ü · 一页搞定", sets: { type: "trace", set: "finals_simple", rows: 6, cols: 5, pages: 1 } },
  { key: "trace-initials", label: "声母描红", hint: "23 个声母 · 分 4 次练完", sets: { type: "trace", set: "initials", rows: 6, cols: 5, pages: 4 } },
  { key: "trace-complex", label: "复韵母描红", hint: "18 个复韵母 · 分 3 次", sets: { type: "trace", set: "finals_complex", rows: 6, cols: 5, pages: 3 } },
  { key: "trace-wholes", label: "整体认读音节", hint: "16 个 · 分 3 次", sets: { type: "trace", set: "wholes", rows: 6, cols: 5, pages: 3 } },
  { key: "tone-mark", label: "四声标注", hint: "ā á ǎ à · 一次 5 个 base", sets: { type: "tone", set: "common_chars", rows: 5, cols: 4, pages: 2 } },
  {
    key: "picture-initial",
    label: "看图写拼音",
    hint: "16 张图 · 首字母提示 · 一年级标配",
    sets: { type: "picture", picturePerPage: 16, pictureHint: "initial", pictureCategory: "all", pages: 1 },
  },
];

export const pinyinPresets: readonly PresetRow<PinyinParams>[] = presetRows.map((row) => ({
  key: row.key,
  label: row.label,
  hint: row.hint,
  apply: (params) => ({ ...params, ...row.sets }),
}));

export function pinyinPresetIsActive(preset: PresetRow<PinyinParams>, params: PinyinParams): boolean {
  const next = preset.apply(params);
  return (Object.keys(next) as (keyof PinyinParams)[]).every((k) => next[k] === params[k]);
}

// ---------------------------------------------------------------------------
// 2. Content

/** Trace pages that differ: row r of page i shows item (i·rows + r) mod size, so they repeat after this many. */
export function distinctTracePages(setSize: number, rows: number): number {
  return cyclePages(setSize, rows);
}

/** Trace stops at the pages that differ; the other types make the pages asked for. */
export function pinyinPageCount(raw: Partial<PinyinParams>): number {
  const params = normalizePinyinParams(raw);
  if (params.type !== "trace") return Math.max(1, params.pages);
  return Math.min(params.pages, distinctTracePages(pinyinSets[params.set].length, params.rows));
}

export function traceSyllables(set: readonly string[], pageIndex: number, rows: number): string[] {
  return Array.from({ length: rows }, (_, r) => set[(pageIndex * rows + r) % set.length]!);
}

export function pickToneSyllables(syllables: readonly string[], pageIndex: number, seed: number, count: number): string[] {
  return shuffle(syllables, mulberry32(pageSeed(seedOr1(seed), pageIndex))).slice(0, count);
}

export function pickPictureWords(category: PinyinCategory, pageIndex: number, seed: number, count: number): BankEntry[] {
  const rows = category === "all" ? bankWords : bankWords.filter((e) => e.category === category);
  if (rows.length === 0) return [];
  const order = shuffle(rows, mulberry32(pageSeed(seedOr1(seed), pageIndex)));
  return Array.from({ length: count }, (_, k) => order[k % order.length]!);
}

/** One syllable per character of the word: padded with empty syllables or cut. */
export function wordSyllables(entry: BankEntry): string[] {
  const chars = [...(entry.word ?? entry.char)];
  const syllables = entry.pinyin.split(" ");
  return chars.map((_, k) => syllables[k] ?? "");
}

export function pinyinTitle(childName: string, cjk: boolean): string {
  const name = childName.trim();
  if (cjk) return name ? `${name} 的拼音练习` : "拼 音 练 习";
  const ascii = toPrintableAscii(name);
  return ascii ? `${ascii}'s Pinyin` : "Pinyin Practice";
}

export function pinyinSubtitle(params: PinyinParams, cjk: boolean): string {
  if (!cjk) return `${params.type}    ${params.type === "picture" ? params.pictureCategory : params.type === "tone" ? "common_chars" : params.set}`;
  // Picture pages name their word source and tone pages their fixed set, so the line describes the page.
  const second =
    params.type === "picture"
      ? params.pictureCategory === "all"
        ? "全部混选"
        : bankCategoryLabels[params.pictureCategory]
      : params.type === "tone"
        ? pinyinSetLabels.common_chars
        : pinyinSetLabels[params.set];
  return `${pinyinModeLabels[params.type]}    ${second}`;
}

/** Tone-numbered form for Helvetica, which cannot draw most tone marks: "guǐ" → "gui3". */
export function numberedPinyin(syllable: string): string {
  const { plain, tone } = stripTone(syllable);
  return tone > 0 ? `${plain}${tone}` : plain;
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 842 - 110;
const TITLE_PICTURE = 32;
const SUBTITLE_BASELINE = 842 - 138;
const BRAND_BASELINE = 55;
const AREA_LEFT = 50;
const AREA_WIDTH = 495;
const AREA_BOTTOM = 145;
const AREA_HEIGHT = 527;
const dark: RgbFraction = [0.16, 0.16, 0.16];
const pale: RgbFraction = [0.84, 0.78, 0.78];
const answerRed: RgbFraction = [0.86, 0.15, 0.15];
export const traceCellStyle: WritingCellStyle = { outlineWidth: 1, outline: [0.23, 0.23, 0.23], crossWidth: 0.5, cross: [0.86, 0.71, 0.71] };

const footers: Readonly<Record<PinyinType, [string, string]>> = {
  trace: ["认真描，再自己写一写！", "Trace carefully, then write!"],
  tone: ["标对四声，大声读出来！", "Mark the tones and read aloud!"],
  picture: ["看图认字，把拼音补完整！", "Look, read, and fill the pinyin!"],
};

const allMarks = Object.values(toneMarks).flat().join("");

/**
 * A syllable as the font can draw it whole: Helvetica, which has only some of the marks, gets the
 * tone-numbered form for every syllable, so a sheet never mixes the two or prints one with holes.
 */
function syllableText(font: PDFFont, syllable: string): string {
  if (drawableText(font, allMarks) === allMarks && drawableText(font, syllable) === syllable) return syllable;
  const numbered = numberedPinyin(syllable);
  return drawableText(font, numbered) === numbered ? numbered : "";
}

export interface TraceLayout {
  side: number;
  left: number;
  top: number;
}

export function traceLayout(rows: number, cols: number): TraceLayout {
  const side = Math.min(AREA_WIDTH / cols, (AREA_HEIGHT - 6 * (rows - 1)) / rows);
  const height = side * rows + 6 * (rows - 1);
  return { side, left: AREA_LEFT + (AREA_WIDTH - side * cols) / 2, top: AREA_BOTTOM + AREA_HEIGHT - (AREA_HEIGHT - height) / 2 };
}

function drawTracePage(page: PDFPage, font: PDFFont, params: PinyinParams, pageIndex: number): void {
  const syllables = traceSyllables(pinyinSets[params.set], pageIndex, params.rows);
  const { side, left, top } = traceLayout(params.rows, params.cols);
  syllables.forEach((syllable, r) => {
    const y = top - (r + 1) * side - r * 6;
    const text = syllableText(font, syllable);
    for (let k = 0; k < params.cols; k++) {
      const x = left + k * side;
      drawWritingCell(page, x, y, side, traceCellStyle);
      if (k === 0) drawCellText(page, font, text, x, y, side, 0.6 * side, dark, 0.85 * side);
      else if (params.withAnswer) drawCellText(page, font, text, x, y, side, 0.6 * side, pale, 0.85 * side);
    }
  });
}

export interface ToneLayout {
  pitch: number;
  boxHeight: number;
  boxWidth: number;
  top: number;
}

export function toneLayout(rows: number): ToneLayout {
  const pitch = Math.min(50, (AREA_HEIGHT - 8 * (rows - 1)) / rows);
  const block = pitch * rows + 8 * (rows - 1);
  return { pitch, boxHeight: Math.min(0.85 * pitch, 38), boxWidth: (AREA_WIDTH - 60 - 12) / 4, top: AREA_BOTTOM + AREA_HEIGHT - (AREA_HEIGHT - block) / 2 };
}

function drawTonePage(page: PDFPage, font: PDFFont, params: PinyinParams, pageIndex: number): void {
  const syllables = pickToneSyllables(pinyinSets.common_chars, pageIndex, params.seed, params.rows);
  const { pitch, boxHeight: bh, boxWidth: k, top } = toneLayout(params.rows);
  for (let r = 0; r < params.rows; r++) {
    const syllable = syllables[r] ?? "ma";
    const rowTop = top - r * (pitch + 8);
    const boxBottom = rowTop - pitch / 2 - bh / 2;
    const middle = boxBottom + bh / 2;
    const labelSize = fitTextSize(font, syllable, Math.min(20, 0.55 * bh), 56);
    const lw = textWidth(font, syllable, labelSize);
    drawText(page, syllable, AREA_LEFT + (60 - lw) / 2, middle - 0.35 * labelSize, { font, size: labelSize, color: dark });
    for (let t = 1; t <= 4; t++) {
      const x = AREA_LEFT + 60 + 12 + (t - 1) * k + 2;
      const w = k - 4;
      page.drawRectangle({ x, y: boxBottom, width: w, height: bh, borderColor: color([0.35, 0.35, 0.35]), borderWidth: 0.8 });
      const digit = String(t);
      drawText(page, digit, x + (w - textWidth(font, digit, 9)) / 2, boxBottom + bh - 11, { font, size: 9, color: [0.55, 0.55, 0.55] });
      if (params.withAnswer) {
        const text = syllableText(font, addToneMark(syllable, t));
        const size = fitTextSize(font, text, 0.6 * bh, w - 4);
        const h = font.heightAtSize(size);
        drawText(page, text, x + (w - textWidth(font, text, size)) / 2, boxBottom + (bh - h) / 2 - 2, { font, size, color: answerRed });
      } else {
        const size = fitTextSize(font, syllable, 11, w - 4);
        drawText(page, syllable, x + (w - textWidth(font, syllable, size)) / 2, boxBottom + 4, { font, size, color: [0.75, 0.75, 0.75] });
      }
    }
  }
}

const PICTURE_LEFT = 28;
const PICTURE_WIDTH = 539;
const PICTURE_TOP = 672;
const PICTURE_CELL_HEIGHT = 138;
const WORD_SIZE = 14;
const BOX_HEIGHT = 30;

export interface PictureCellLayout {
  cw: number;
  ps: number;
  boxWidth: number;
  boxes: { x: number; y: number }[];
}

/** The four-line boxes of a word of n characters in a cell whose lower-left corner is (x, y). */
export function pictureCellLayout(columns: number, n: number, x = 0, y = 0): PictureCellLayout {
  const cw = PICTURE_WIDTH / columns;
  const ps = Math.min(0.4 * PICTURE_CELL_HEIGHT, 0.5 * cw, 60);
  const boxWidth = Math.min(1.7 * BOX_HEIGHT, (cw - 8 - 5 * (n - 1)) / n);
  const row = n * boxWidth + 5 * (n - 1);
  const boxes = Array.from({ length: n }, (_, k) => ({ x: x + (cw - row) / 2 + k * (boxWidth + 5), y: y + 4 }));
  return { cw, ps, boxWidth, boxes };
}

export interface BoxText {
  text: string;
  size: number;
  x: number;
  baseline: number;
  align: "centre" | "left" | "right";
}

/**
 * What a four-line box holds: the whole syllable in the answer version, else the hint part
 * (initial at the left, final at the right). 0.78·bh, shrunk to the box width − 4; a syllable too
 * long even at 0.55·bh is shrunk further, since it must stay inside its box.
 */
export function boxText(font: PDFFont, syllable: string, hint: PinyinHint, withAnswer: boolean, box: { x: number; y: number }, width: number): BoxText | null {
  const bh = BOX_HEIGHT;
  const { initial, final } = splitSyllable(syllable);
  const part = withAnswer ? syllable : hint === "initial" ? initial : hint === "final" ? final : "";
  const text = syllableText(font, part);
  if (text === "") return null;
  const room = width - 4;
  let size = 0.78 * bh;
  const w = textWidth(font, text, size);
  if (w > room) size = Math.max(0.55 * bh, (size * room) / w);
  if (textWidth(font, text, size) > room) size = fitTextSize(font, text, size, room);
  const tw = textWidth(font, text, size);
  const align = withAnswer ? "centre" : hint === "initial" ? "left" : "right";
  const x = align === "centre" ? box.x + (width - tw) / 2 : align === "left" ? box.x + 2 : box.x + width - 2 - tw;
  return { text, size, x, baseline: box.y + 0.28 * bh + 0.05 * size, align };
}

function drawDashedLine(page: PDFPage, x1: number, x2: number, y: number): void {
  page.drawLine({ start: { x: x1, y }, end: { x: x2, y }, thickness: 0.45, color: color([0.85, 0.45, 0.45]), dashArray: [1.6, 1.4] });
}

async function drawPicturePage(sheet: SheetDocument, page: PDFPage, font: PDFFont, params: PinyinParams, pageIndex: number): Promise<void> {
  const words = pickPictureWords(params.pictureCategory, pageIndex, params.seed, params.picturePerPage);
  const columns = params.picturePerPage === 12 ? 3 : 4;
  const cjk = sheet.fonts.cjk;
  for (let j = 0; j < words.length; j++) {
    const entry = words[j]!;
    const chars = [...(entry.word ?? entry.char)];
    const n = chars.length;
    const cellLeft = PICTURE_LEFT + (j % columns) * (PICTURE_WIDTH / columns);
    const cellTop = PICTURE_TOP - Math.floor(j / columns) * PICTURE_CELL_HEIGHT;
    const layout = pictureCellLayout(columns, n, cellLeft, cellTop - PICTURE_CELL_HEIGHT);
    const { cw, ps } = layout;
    const picture = await sheet.image(entry.emoji);
    if (picture) page.drawImage(picture, { x: cellLeft + (cw - ps) / 2, y: cellTop - 4 - ps, width: ps, height: ps });
    if (cjk) {
      const line = n * WORD_SIZE + 4 * (n - 1);
      const baseline = cellTop - (4 + ps + WORD_SIZE + 4);
      chars.forEach((ch, k) => {
        const slot = cellLeft + (cw - line) / 2 + k * (WORD_SIZE + 4);
        drawText(page, ch, slot + (WORD_SIZE - textWidth(cjk, ch, WORD_SIZE)) / 2, baseline, { font: cjk, size: WORD_SIZE, color: [0.12, 0.12, 0.12] });
      });
    }
    const syllables = wordSyllables(entry);
    layout.boxes.forEach((box, k) => {
      page.drawRectangle({ x: box.x, y: box.y, width: layout.boxWidth, height: BOX_HEIGHT, borderColor: color([0.25, 0.25, 0.25]), borderWidth: 0.55 });
      drawDashedLine(page, box.x, box.x + layout.boxWidth, box.y + 0.28 * BOX_HEIGHT);
      drawDashedLine(page, box.x, box.x + layout.boxWidth, box.y + 0.72 * BOX_HEIGHT);
      const t = boxText(font, syllables[k]!, params.pictureHint, params.withAnswer, box, layout.boxWidth);
      if (t) drawText(page, t.text, t.x, t.baseline, { font, size: t.size, color: params.withAnswer ? answerRed : [0.15, 0.15, 0.15] });
    });
  }
}

export async function generatePinyinPdf(raw: PinyinParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizePinyinParams(raw);
  const sheet = await setupSheetDocument({
    tag: "pinyin",
    params: raw,
    options,
    imageKeys: themeFrameKeys(pinyinThemes),
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[pinyin] embed_emoji_failed emoji=${key}`,
    embedBold: false,
  });
  const { cjk, helvetica } = sheet.fonts;
  const font = cjk ?? helvetica;
  const pages = pinyinPageCount(params);
  const title = pinyinTitle(params.childName, cjk !== null);
  const titleSize = fitTitleSize(font, title, TITLE_PICTURE);
  const [footerCjk, footerEn] = footers[params.type];
  for (let i = 0; i < pages; i++) {
    const theme: PageTheme = pickByHash(themeHash(seedOr1(params.seed), i), pinyinThemes);
    const page = await startSheetPage(sheet, theme, {
      frame: params.decorate,
      title: {
        cjkText: title,
        englishText: title,
        baseline: TITLE_BASELINE,
        pictureSize: TITLE_PICTURE,
        size: titleSize,
        decorate: params.decorate,
      },
      subtitle: {
        left: pinyinSubtitle(params, cjk !== null),
        right: cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`,
        baseline: SUBTITLE_BASELINE,
        decorate: params.decorate,
      },
    });
    if (params.type === "trace") drawTracePage(page, font, params, i);
    else if (params.type === "tone") drawTonePage(page, font, params, i);
    else await drawPicturePage(sheet, page, font, params, i);
    await drawFooterCaption(sheet, page, theme, footerCjk, footerEn, params.decorate);
    drawBrandLines(sheet, page, "Mirelo · Notes for childhood", BRAND_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

export const pinyinPdf: SheetBuilder<PinyinParams> = { code: "pinyin", generatePdf: generatePinyinPdf };
