// The pinyin-to-word sheet's document: params, content and drawing. Its panel and record are in
// pinyinToWord.tsx, so the document worker loads this without the page's UI.
import type { PDFFont, PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import { color, drawText, finishSheetDocument, setupSheetDocument } from "../../framework/document";
import { mulberry32, pickByHash, seedOr1, shuffle, themeHash } from "../../framework/random";
import { drawableText, textWidth, toPrintableAscii } from "../../framework/text";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { themesOfRows, type ThemeRow } from "../../framework/themeRows";
import { badgeColors, dottedToday } from "../math/arithmeticPdf";
import { fitTitleSize } from "./literacyFrame";
import { gradeWordBanks, type GradeKey, type GradeWord } from "./pinyinToWordData";
import { drawCellText, drawWritingCell, fitTextSize, type WritingCellStyle } from "./writingCell";
import { clampInt, cyclePages } from "./params";
import {
  startWorksheetPage,
  finishWorksheetPage,
  storedWorksheetFields,
  worksheetLayout,
  type PagedWorksheetFields,
} from "../../framework/worksheet";

export { gradeWordBanks };

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface PinyinToWordParams extends PagedWorksheetFields {
  level: GradeKey;
}

export const pinyinToWordDefaults: PinyinToWordParams = {
  level: "g1",
  perPage: 9,
  pages: 3,
  withAnswer: false,
  childName: "",
  decorate: true,
  seed: 1,
};

export const gradeLabels: Readonly<Record<GradeKey, { cn: string; en: string }>> = {
  g1: { cn: "一年级", en: "Grade 1" },
  g2: { cn: "二年级", en: "Grade 2" },
  g3: { cn: "三年级", en: "Grade 3" },
};

const themeRows: readonly ThemeRow[] = [
  ["书海寻宝", "books", "gem-stone", [240, 230, 250], [240, 235, 250], "star", "sparkles"],
  ["识字乐园", "graduation-cap", "open-book", [255, 235, 200], [225, 240, 235], "glowing-star", "sparkles"],
  ["古卷书香", "scroll", "open-book", [250, 240, 225], [245, 235, 220], "sparkles", "star"],
  ["智慧之光", "light-bulb", "sparkles", [255, 238, 195], [240, 235, 250], "glowing-star", "star"],
  ["森林学堂", "fox", "notebook", [255, 225, 205], [220, 240, 215], "leaf-fluttering-in-wind", "herb"],
  ["魔法学院", "magic-wand", "sparkles", [240, 225, 250], [255, 225, 240], "crescent-moon", "star"],
  ["星空夜读", "telescope", "open-book", [220, 225, 248], [240, 235, 222], "comet", "shooting-star"],
  ["书法小馆", "books", "graduation-cap", [250, 240, 225], [240, 230, 250], "sparkles", "glowing-star"],
];
export const pinyinToWordThemes: readonly PageTheme[] = themesOfRows(themeRows);

export const pinyinToWordPerPageRange = [6, 12] as const;
export const pinyinToWordPagesRange = [1, 20] as const;
export const gradeKeys = Object.keys(gradeLabels) as GradeKey[];

/** Stored params brought into the panel's ranges; an unknown grade reads as grade 1. */
export function normalizePinyinToWordParams(raw: Partial<PinyinToWordParams> | null | undefined): PinyinToWordParams {
  const p = { ...pinyinToWordDefaults, ...(raw ?? {}) };
  return {
    ...p,
    level: gradeKeys.includes(p.level) ? p.level : "g1",
    perPage: clampInt(p.perPage, pinyinToWordPerPageRange[0], pinyinToWordPerPageRange[1], pinyinToWordDefaults.perPage),
    pages: clampInt(p.pages, pinyinToWordPagesRange[0], pinyinToWordPagesRange[1], pinyinToWordDefaults.pages),
    ...storedWorksheetFields(p),
  };
}

// ---------------------------------------------------------------------------
// 2. Content

/**
 * Pages start at i·perPage in one running pass over the shuffle, so page i repeats page 0 exactly
 * once i·perPage is a multiple of the bank size; the sheet stops before that.
 */
export function pinyinToWordPageCount(raw: Partial<PinyinToWordParams>): number {
  const params = normalizePinyinToWordParams(raw);
  return Math.min(params.pages, cyclePages(gradeWordBanks[params.level].length, params.perPage));
}

/** The words of every page: one shuffle of the grade's bank, walked by one running counter. */
export function pinyinToWordPages(raw: Partial<PinyinToWordParams>): GradeWord[][] {
  const params = normalizePinyinToWordParams(raw);
  const order = shuffle(gradeWordBanks[params.level], mulberry32(seedOr1(params.seed)));
  let k = 0;
  return Array.from({ length: pinyinToWordPageCount(params) }, () => Array.from({ length: params.perPage }, () => order[k++ % order.length]!));
}

export const todayDotted = dottedToday;

export function pinyinToWordTitle(childName: string, cjk: boolean): string {
  const name = childName.trim();
  if (cjk) return name ? `${name} 的看拼音写词语` : "看 拼 音 写 词 语";
  const ascii = toPrintableAscii(name);
  return ascii ? `${ascii}'s Pinyin to Hanzi` : "Pinyin to Hanzi";
}

export interface RowLayout {
  pitch: number;
  side: number;
  pinyinSize: number;
  answerSize: number;
}

export function rowLayout(k: number): RowLayout {
  const pitch = (670 - 120) / k;
  const side = Math.min(40, pitch - 24);
  return { pitch, side, pinyinSize: Math.min(12, 0.34 * side), answerSize: 0.68 * side };
}

/** Lower-left corners of a word's cells in row j: one cell per character. */
export function rowCells(word: GradeWord, j: number, layout: RowLayout): { x: number; y: number; ch: string }[] {
  const top = ROWS_TOP - j * layout.pitch;
  return [...word.word].map((ch, c) => ({ x: CELLS_LEFT + c * (layout.side + CELL_GAP), y: top - 16 - layout.side, ch }));
}

// ---------------------------------------------------------------------------
// 3. Drawing

const ROWS_TOP = 670;
const CELLS_LEFT = 70;
const CELL_GAP = 6;
const BADGE_X = 48;
const BADGE_RADIUS = 9;
const FOOTER_CJK = "看着拼音，把字端端正正写进田字格";
const FOOTER_PENCIL = " ✏️";
const FOOTER_EN = "Read the pinyin, write the characters!";
const pinyinInk: RgbFraction = [0.32, 0.38, 0.5];
const answerRed: RgbFraction = [0.86, 0.24, 0.24];
export const dictationCellStyle: WritingCellStyle = { outlineWidth: 1.1, outline: [0.23, 0.23, 0.23], crossWidth: 0.6, cross: [0.86, 0.71, 0.71] };

/** The footer caption, with its pencil only when the font can draw it (never an empty box). */
export function dictationFooter(font: PDFFont): string {
  return drawableText(font, FOOTER_PENCIL) === FOOTER_PENCIL ? FOOTER_CJK + FOOTER_PENCIL : FOOTER_CJK;
}

function drawRows(page: PDFPage, fonts: { bold: PDFFont; cjk: PDFFont | null }, words: readonly GradeWord[], withAnswer: boolean): void {
  const layout = rowLayout(words.length);
  const { side } = layout;
  words.forEach((word, j) => {
    const top = ROWS_TOP - j * layout.pitch;
    const cy = top - 16 - side / 2;
    page.drawCircle({ x: BADGE_X, y: cy, size: BADGE_RADIUS, color: color(badgeColors[j % badgeColors.length]!) });
    const label = String(j + 1);
    page.drawText(label, { x: BADGE_X - fonts.bold.widthOfTextAtSize(label, 10) / 2, y: cy - 10 / 3, size: 10, font: fonts.bold, color: color([1, 1, 1]) });
    for (const [c, cell] of rowCells(word, j, layout).entries()) {
      drawWritingCell(page, cell.x, cell.y, side, dictationCellStyle);
      if (!fonts.cjk) continue;
      const syllable = word.py[c] ?? "";
      // A syllable may use the gap beside its cell but never reach the next one.
      const size = fitTextSize(fonts.cjk, syllable, layout.pinyinSize, side + CELL_GAP - 1);
      drawText(page, syllable, cell.x + (side - textWidth(fonts.cjk, syllable, size)) / 2, cell.y + side + 4, { font: fonts.cjk, size, color: pinyinInk });
      if (withAnswer) drawCellText(page, fonts.cjk, cell.ch, cell.x, cell.y, side, layout.answerSize, answerRed);
    }
  });
}

export function pinyinToWordImageKeys(): string[] {
  return themeFrameKeys(pinyinToWordThemes);
}

export async function generatePinyinToWordPdf(raw: PinyinToWordParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizePinyinToWordParams(raw);
  const sheet = await setupSheetDocument({
    tag: "pinyinword",
    params: raw,
    options,
    logOptions: true,
    imageKeys: pinyinToWordImageKeys(),
    embedWarning: (key) => `[pinyinword] embed_emoji_failed slug=${key}`,
  });
  const { cjk, bold } = sheet.fonts;
  const title = pinyinToWordTitle(params.childName, cjk !== null);
  const titleSize = fitTitleSize(cjk ?? bold, title, worksheetLayout.titlePicture);
  const date = todayDotted();
  const grade = gradeLabels[params.level];
  const pages = pinyinToWordPages(params);
  for (let i = 0; i < pages.length; i++) {
    const theme = pickByHash(themeHash(seedOr1(params.seed), i), pinyinToWordThemes);
    const page = await startWorksheetPage(sheet, theme, {
      titleCjk: title,
      titleEnglish: title,
      titleSize,
      left: cjk ? `${grade.cn} · 看拼音写词语    ${date}` : `${grade.en}    ${date}`,
      right: cjk ? `第 ${i + 1} / ${pages.length} 页` : `Page ${i + 1} / ${pages.length}`,
      decorate: params.decorate,
    });
    drawRows(page, { bold, cjk }, pages[i]!, params.withAnswer);
    finishWorksheetPage(sheet, page, theme, cjk ? dictationFooter(cjk) : FOOTER_EN, "Mirelo · Notes for childhood");
  }
  return finishSheetDocument(sheet, options);
}

export const pinyinToWordPdf: SheetBuilder<PinyinToWordParams> = { code: "pinyin-to-word", generatePdf: generatePinyinToWordPdf };
