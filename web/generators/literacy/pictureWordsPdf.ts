// The picture-words sheet's document: params, content and drawing. Its panel and record are in
// pictureWords.tsx, so the document worker loads this without the page's UI.
import type { PDFFont, PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawFooterCaption,
  drawText,
  finishSheetDocument,
  setupSheetDocument,
  titleInk,
  type SheetDocument,
} from "../../framework/document";
import { textWidth } from "../../framework/text";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { cardRangeText, cardsOfPage, clampInt, oneOf, pickShuffledCards } from "./cardPicker";
import { bankCategories, bankCategoryThemes, bankText, characterBank, type BankEntry } from "./characterBank";
import { drawWritingCell, type WritingCellStyle } from "./writingCell";
import { storedSeed } from "../../framework/storedParams";
import { startSheetPage } from "../../framework/sheetPage";
import { cardBox, gridSlots, type Slot } from "./literacyFrame";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type PictureWordsLevel = "all" | "easy" | "medium" | "hard";

export interface PictureWordsParams {
  category: string;
  level: PictureWordsLevel;
  perPage: number;
  showPinyin: boolean;
  showGrid: boolean;
  count: number;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const pictureWordsDefaults: PictureWordsParams = {
  category: "all",
  level: "all",
  perPage: 4,
  showPinyin: true,
  showGrid: true,
  count: 8,
  decorate: true,
  seed: 1,
};

export const pictureWordsLayoutLabels: Readonly<Record<1 | 4 | 9, { label: string; hint: string }>> = {
  1: { label: "1 卡/页", hint: "大卡片精读" },
  4: { label: "4 卡/页", hint: "练习版" },
  9: { label: "9 卡/页", hint: "Flashcard" },
};
export const pictureWordsLevelLabels: Readonly<Record<PictureWordsLevel, { label: string; hint: string; en: string }>> = {
  all: { label: "全部", hint: "全部", en: "All levels" },
  easy: { label: "简单", hint: "≤5 笔", en: "Easy" },
  medium: { label: "中等", hint: "6-9 笔", en: "Medium" },
  hard: { label: "复杂", hint: "10+ 笔", en: "Hard" },
};
export const levelKeys = Object.keys(pictureWordsLevelLabels) as PictureWordsLevel[];
export const levelFilters: Readonly<Record<PictureWordsLevel, (level: number) => boolean>> = {
  all: () => true,
  easy: (l) => l === 1,
  medium: (l) => l === 2,
  hard: (l) => l === 3,
};
export const perPageChoices = [1, 4, 9] as const;
/** A stored count beyond this is read as this many cards. */
export const pictureWordsMaxCount = 600;

/** Stored params brought into what the panel offers: perPage 1, 4 or 9, a count of at least 1, a known level. */
export function normalizePictureWordsParams(raw: Partial<PictureWordsParams> | null | undefined): PictureWordsParams {
  const p = { ...pictureWordsDefaults, ...(raw ?? {}) };
  return {
    ...p,
    category: typeof p.category === "string" ? p.category : "all",
    level: oneOf(p.level, levelKeys, "all"),
    perPage: oneOf(p.perPage, perPageChoices as readonly number[], pictureWordsDefaults.perPage),
    showPinyin: p.showPinyin !== false,
    showGrid: p.showGrid !== false,
    count: clampInt(p.count, 1, pictureWordsMaxCount, pictureWordsDefaults.count),
    decorate: p.decorate !== false,
    seed: storedSeed(p.seed),
  };
}

// ---------------------------------------------------------------------------
// 2. Content

const inCategory = (category: string) => (e: BankEntry) => category === "all" || e.category === category;

export function countBankRows(category: string, level: string): number {
  const pass = levelFilters[oneOf(level, levelKeys, "all")];
  return characterBank.filter((e) => inCategory(category)(e) && pass(e.level)).length;
}

export function pictureWordsPageCount(raw: Partial<PictureWordsParams>): number {
  const p = normalizePictureWordsParams(raw);
  return Math.max(1, Math.ceil(p.count / p.perPage));
}

/** The document's cards: category and level, else the category alone, else the whole bank; one shuffle. */
export function pickBankCards(raw: Partial<PictureWordsParams>): BankEntry[] {
  const p = normalizePictureWordsParams(raw);
  let rows = characterBank.filter((e) => inCategory(p.category)(e) && levelFilters[p.level](e.level));
  if (rows.length === 0) rows = characterBank.filter(inCategory(p.category));
  if (rows.length === 0) rows = characterBank.slice();
  return pickShuffledCards(rows, p.count, p.seed);
}

export function pageCards(raw: Partial<PictureWordsParams>, cards: readonly BankEntry[], page: number): { cards: BankEntry[]; theme: PageTheme } {
  const p = normalizePictureWordsParams(raw);
  const onPage = cardsOfPage(cards, p.perPage, page);
  return { cards: onPage, theme: bankCategoryThemes[onPage[0]?.category ?? "animals"] };
}

const SLOT_GAP = 12;

export function pictureWordsSlots(perPage: number, box: Slot = cardBox): Slot[] {
  const n = perPage === 9 ? 3 : perPage === 4 ? 2 : 1;
  return gridSlots(box, n, n, SLOT_GAP);
}

/** The footer says only what the page draws: cut lines with 4 or 9 cards, tracing cells only when they are there. */
export function pictureWordsFooter(perPage: number, showGrid: boolean): { cjk: string; en: string } {
  if (perPage !== 1) return { cjk: "沿虚线剪开，做你的识字 flashcard 吧！", en: "Cut along the dashed lines." };
  if (showGrid) return { cjk: "跟着读一读，再用田字格描一描", en: "Read aloud and trace." };
  return { cjk: "看图读一读，记住这个字", en: "Read aloud." };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 842 - 112;
const SUBTITLE_BASELINE = 842 - 138;
const sizeTable: Readonly<Record<1 | 4 | 9, readonly [number, number, number]>> = { 1: [104, 88, 72], 4: [44, 38, 32], 9: [30, 26, 22] };
interface CardLayout {
  cap: number;
  fw: number;
  fh: number;
  pinyin: number;
  margin: number;
  gapPicture: number;
  gapPinyin: number;
}
const layouts: Readonly<Record<1 | 4 | 9, CardLayout>> = {
  1: { cap: 230, fw: 0.48, fh: 0.43, pinyin: 28, margin: 20, gapPicture: 16, gapPinyin: 14 },
  4: { cap: 124, fw: 0.54, fh: 0.48, pinyin: 15, margin: 16, gapPicture: 8, gapPinyin: 5 },
  9: { cap: 72, fw: 0.48, fh: 0.43, pinyin: 12, margin: 9, gapPicture: 4, gapPinyin: 2 },
};
const CELL = 60;
const CELL_PITCH = 74;
const CELL_COUNT = 4;
const pinyinGrey: RgbFraction = [0.43, 0.43, 0.43];
const hintGrey: RgbFraction = [0.55, 0.55, 0.6];
const paleInk: RgbFraction = [0.85, 0.85, 0.85];
const cutGrey: RgbFraction = [0.65, 0.65, 0.65];
export const tracingCellStyle: WritingCellStyle = { outlineWidth: 0.6, outline: [0.5, 0.5, 0.5], crossWidth: 0.4, cross: [0.7, 0.7, 0.7], dash: [3, 2], armInsets: [0, 0] };

const layoutOf = (perPage: number): 1 | 4 | 9 => (perPage === 1 ? 1 : perPage === 9 ? 9 : 4);

/** Size class N of a text: its characters, at most 3, at least 1. */
export function sizeClass(text: string): 1 | 2 | 3 {
  return Math.max(1, Math.min(3, [...text].length)) as 1 | 2 | 3;
}

/** The text size of a card: the table's, shrunk so the text is at most 0.88 of the card wide. */
export function cardTextSize(font: PDFFont | null, text: string, perPage: number, cardWidth: number): number {
  const k = sizeTable[layoutOf(perPage)][sizeClass(text) - 1];
  if (!font) return k;
  const w = textWidth(font, text, k);
  return w > 0.88 * cardWidth ? (k * 0.88 * cardWidth) / w : k;
}

export interface PinyinPlacement {
  size: number;
  /** One entry per piece drawn: its text and centre. */
  pieces: { text: string; cx: number }[];
}

/**
 * Syllables over their characters when there is one per character (N > 1) and each fits its share;
 * else the whole line centred, shrunk to 0.92 of the card width when it is longer.
 */
export function placePinyin(font: PDFFont, pinyin: string, text: string, textSize: number, perPage: number, cx: number, cardWidth: number): PinyinPlacement {
  const base = layouts[layoutOf(perPage)].pinyin;
  const n = sizeClass(text);
  const syllables = pinyin.includes(" ") ? pinyin.split(/\s+/).filter(Boolean) : [pinyin];
  const full = textWidth(font, pinyin, base);
  const size = full > 0.92 * cardWidth ? (base * 0.92 * cardWidth) / full : base;
  if (syllables.length === n && n > 1) {
    const tw = textWidth(font, text, textSize);
    const part = tw / n;
    if (syllables.every((s) => textWidth(font, s, size) <= part)) {
      return { size, pieces: syllables.map((s, k) => ({ text: s, cx: cx - tw / 2 + (k + 0.5) * part })) };
    }
  }
  return { size, pieces: [{ text: pinyin, cx }] };
}

/** The lower-left corners of the four tracing cells and the characters they show (up to four). */
export function tracingCells(text: string, cx: number, bottom: number): { x: number; y: number; ch?: string }[] {
  const chars = [...text];
  return Array.from({ length: CELL_COUNT }, (_, k) => ({ x: cx - 141 + k * CELL_PITCH, y: bottom, ch: chars[k] }));
}

async function drawWordCard(sheet: SheetDocument, page: PDFPage, row: BankEntry, slot: Slot, o: { perPage: number; showPinyin: boolean; showGrid: boolean }): Promise<void> {
  const { cjk } = sheet.fonts;
  const layout = layouts[layoutOf(o.perPage)];
  const text = bankText(row);
  const cx = slot.x + slot.w / 2;
  const L = Math.min(layout.cap, slot.w * layout.fw, slot.h * layout.fh);
  const K = cardTextSize(cjk, text, o.perPage, slot.w);
  const contentHeight = L + layout.gapPicture + (o.showPinyin ? layout.pinyin + layout.gapPinyin : 0) + 0.9 * K;
  let top = o.perPage === 1 ? slot.y + slot.h - layout.margin : slot.y + (slot.h + contentHeight) / 2;
  const picture = await sheet.image(row.emoji);
  if (picture) page.drawImage(picture, { x: cx - L / 2, y: top - L, width: L, height: L });
  else if (cjk) {
    const s = 0.7 * L;
    drawText(page, "图", cx - textWidth(cjk, "图", s) / 2, top - 0.85 * L, { font: cjk, size: s, color: [0.7, 0.7, 0.7] });
  }
  top -= L + layout.gapPicture;
  if (!cjk) return;
  if (o.showPinyin) {
    const placed = placePinyin(cjk, row.pinyin, text, K, o.perPage, cx, slot.w);
    for (const piece of placed.pieces) {
      drawText(page, piece.text, piece.cx - textWidth(cjk, piece.text, placed.size) / 2, top - layout.pinyin, { font: cjk, size: placed.size, color: pinyinGrey });
    }
    top -= layout.pinyin + layout.gapPinyin;
  }
  drawText(page, text, cx - textWidth(cjk, text, K) / 2, top - 0.85 * K, { font: cjk, size: K, color: titleInk });
  top -= o.perPage === 1 ? K + 16 : K + 4;
  if (o.perPage !== 1) return;
  if (row.hint) {
    drawText(page, row.hint, cx - textWidth(cjk, row.hint, 13) / 2, top - 13, { font: cjk, size: 13, color: hintGrey });
    top -= 21;
  }
  if (!o.showGrid) return;
  const size = 0.78 * CELL;
  for (const cell of tracingCells(text, cx, top - 62)) {
    drawWritingCell(page, cell.x, cell.y, CELL, tracingCellStyle);
    if (cell.ch) drawText(page, cell.ch, cell.x + (CELL - textWidth(cjk, cell.ch, size)) / 2, cell.y + (CELL - 0.85 * size) / 2, { font: cjk, size, color: paleInk });
  }
}

/** Dashed cut lines round the box and through the middle of every gap between the slots. */
function drawCutGrid(page: PDFPage, box: Slot, n: number): void {
  const line = (x1: number, y1: number, x2: number, y2: number) =>
    page.drawLine({ start: { x: x1, y: y1 }, end: { x: x2, y: y2 }, thickness: 0.5, color: color(cutGrey), dashArray: [4, 3] });
  const w = (box.w - SLOT_GAP * (n - 1)) / n;
  const h = (box.h - SLOT_GAP * (n - 1)) / n;
  line(box.x, box.y, box.x + box.w, box.y);
  line(box.x, box.y + box.h, box.x + box.w, box.y + box.h);
  line(box.x, box.y, box.x, box.y + box.h);
  line(box.x + box.w, box.y, box.x + box.w, box.y + box.h);
  for (let k = 1; k < n; k++) {
    const x = box.x + k * w + (k - 1) * SLOT_GAP + SLOT_GAP / 2;
    const y = box.y + k * h + (k - 1) * SLOT_GAP + SLOT_GAP / 2;
    line(x, box.y, x, box.y + box.h);
    line(box.x, y, box.x + box.w, y);
  }
}

export function pictureWordsImageKeys(cards: readonly BankEntry[]): string[] {
  return [...cards.map((c) => c.emoji), ...themeFrameKeys(bankCategories.map((c) => bankCategoryThemes[c]))];
}

export async function generatePictureWordsPdf(raw: PictureWordsParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizePictureWordsParams(raw);
  const cards = pickBankCards(params);
  const sheet = await setupSheetDocument({
    tag: "picture-words",
    params: raw,
    options,
    imageKeys: pictureWordsImageKeys(cards),
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[picture-words] embed_emoji_failed emoji=${key}`,
  });
  const { cjk } = sheet.fonts;
  const pages = pictureWordsPageCount(params);
  const level = pictureWordsLevelLabels[params.level];
  const slots = pictureWordsSlots(params.perPage);
  const footer = pictureWordsFooter(params.perPage, params.showGrid);
  for (let i = 0; i < pages; i++) {
    const { cards: onPage, theme } = pageCards(params, cards, i);
    const page = await startSheetPage(sheet, theme, {
      frame: params.decorate,
      title: { cjkText: theme.title, englishText: "Picture Words", baseline: TITLE_BASELINE, pictureSize: 36, gap: 14, decorate: params.decorate },
      subtitle: {
        left: cjk ? `难度：${level.label}    每页 ${params.perPage} 卡    共 ${params.count} 卡` : `${level.en} · ${params.perPage}/page · total ${params.count}`,
        right: cjk ? cardRangeText(i * params.perPage + 1, onPage.length, params.count) : `Page ${i + 1} / ${pages}`,
        baseline: SUBTITLE_BASELINE,
        decorate: params.decorate,
      },
    });
    if (params.perPage !== 1) drawCutGrid(page, cardBox, params.perPage === 9 ? 3 : 2);
    for (const [j, row] of onPage.entries()) await drawWordCard(sheet, page, row, slots[j]!, params);
    await drawFooterCaption(sheet, page, theme, footer.cjk, footer.en, params.decorate);
    drawBrandLines(sheet, page, "Mirelo", 50);
  }
  return finishSheetDocument(sheet, options);
}

export const pictureWordsPdf: SheetBuilder<PictureWordsParams> = { code: "picture-words", generatePdf: generatePictureWordsPdf };
