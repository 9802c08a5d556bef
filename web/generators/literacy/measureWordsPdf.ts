// The measure-words sheet's document: params, content and drawing. Its panel and record are in
// measureWords.tsx, so the document worker loads this without the page's UI.
import type { PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  addSheetPage,
  color,
  drawBrandLines,
  drawFooterCaption,
  drawPageFrame,
  drawRule,
  drawSubtitleRow,
  drawText,
  finishSheetDocument,
  pageWidth,
  setupSheetDocument,
  themeInk,
  type SheetDocument,
} from "../../framework/document";
import { pickByHash, seedOr1, themeHash } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { cardRangeText, cardsOfPage, clampInt, oneOf, pickShuffledCards } from "./cardPicker";
import { measureWordTable, measureWordsThemes } from "./measureWordsData";
import { storedSeed } from "../../framework/storedParams";
import { cardBox, gridSlots, type Slot } from "./literacyFrame";

export { measureWordsThemes };

// ---------------------------------------------------------------------------
// 1. Params, defaults and the card table

export interface MeasureWordsParams {
  group: string;
  perPage: number;
  count: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const measureWordsDefaults: MeasureWordsParams = { group: "all", perPage: 6, count: 12, withAnswer: false, decorate: true, seed: 1 };

export interface MeasureWordCard {
  word: string;
  primary: string;
  slug: string;
  group: string;
}

export const measureWordCards: readonly MeasureWordCard[] = measureWordTable.flatMap(([primary, cards]) =>
  cards.map(([word, slug]) => ({ word, primary, slug, group: primary })),
);
export const measureWordGroups: readonly string[] = measureWordTable.map(([primary]) => primary);

export const measureWordsLayouts = [
  { value: 6, label: "6 卡/页", hint: "2×3 大格", columns: 2, rows: 3 },
  { value: 8, label: "8 卡/页", hint: "2×4 中格", columns: 2, rows: 4 },
  { value: 12, label: "12 卡/页", hint: "3×4 小格", columns: 3, rows: 4 },
] as const;
const perPageChoices = measureWordsLayouts.map((l) => l.value as number);
/** A stored count beyond this is read as this many cards (about a dozen pages of every card). */
export const measureWordsMaxCount = 600;

export function measureWordRows(group: string): MeasureWordCard[] {
  return group === "all" ? measureWordCards.slice() : measureWordCards.filter((c) => c.group === group);
}

/** Stored params brought into what the panel offers; an unknown group reads as "all". */
export function normalizeMeasureWordsParams(raw: Partial<MeasureWordsParams> | null | undefined): MeasureWordsParams {
  const p = { ...measureWordsDefaults, ...(raw ?? {}) };
  return {
    ...p,
    group: p.group === "all" || measureWordGroups.includes(p.group) ? p.group : "all",
    perPage: oneOf(p.perPage, perPageChoices, measureWordsDefaults.perPage),
    count: clampInt(p.count, 1, measureWordsMaxCount, measureWordsDefaults.count),
    withAnswer: p.withAnswer === true,
    decorate: p.decorate !== false,
    seed: storedSeed(p.seed),
  };
}

// ---------------------------------------------------------------------------
// 2. Content

export function measureWordsPageCount(raw: Partial<MeasureWordsParams>): number {
  const p = normalizeMeasureWordsParams(raw);
  return Math.max(1, Math.ceil(p.count / p.perPage));
}

export function pickMeasureWordCards(raw: Partial<MeasureWordsParams>): MeasureWordCard[] {
  const p = normalizeMeasureWordsParams(raw);
  const rows = measureWordRows(p.group);
  return pickShuffledCards(rows.length > 0 ? rows : measureWordCards, p.count, p.seed);
}

export function measureWordsTheme(seed: unknown, page: number): PageTheme {
  return pickByHash(themeHash(seedOr1(seed), page), measureWordsThemes);
}

const SLOT_GAP = 14;

export function measureWordsSlots(perPage: number, box: Slot = cardBox): Slot[] {
  const layout = measureWordsLayouts.find((l) => l.value === perPage) ?? measureWordsLayouts[0];
  return gridSlots(box, layout.columns, layout.rows, SLOT_GAP);
}

/** The phrase's three pieces: "一（", the blank or the measure word, "）" and the noun. */
export function measureWordPhrase(card: MeasureWordCard, answer: boolean): [string, string, string] {
  return ["一（", answer ? card.primary : "\u3000\u3000\u3000", `）${card.word}`];
}

export function phraseBaseSize(slotWidth: number): number {
  return slotWidth < 130 ? 14 : slotWidth < 180 ? 18 : 22;
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 842 - 112;
const TITLE_PICTURE = 36;
const TITLE_GAP = 14;
const TITLE_SIZE = 26;
const TAG_SIZE = 14;
const SUBTITLE_BASELINE = 842 - 142;
const titleRed: RgbFraction = [0.86, 0.15, 0.15];
const phraseInk: RgbFraction = [0.18, 0.2, 0.25];
const placeholderGrey: RgbFraction = [0.75, 0.75, 0.75];

async function drawTitle(sheet: SheetDocument, page: PDFPage, theme: PageTheme, answer: boolean, decorate: boolean): Promise<void> {
  const { cjk, bold, helvetica } = sheet.fonts;
  const title = cjk ? "量词练习卡片" : "Measure Words";
  const titleFont = cjk ?? bold;
  const tag = cjk ? (answer ? "（答案版）" : "（训练版）") : answer ? "(Answers)" : "(Practice)";
  const tagFont = cjk ?? helvetica;
  const tagInk: RgbFraction = answer ? [0.18, 0.45, 0.85] : [0.4, 0.6, 0.85];
  const [start, end] = await Promise.all([sheet.image(theme.start), sheet.image(theme.end)]);
  const tw = textWidth(titleFont, title, TITLE_SIZE);
  const gw = textWidth(tagFont, tag, TAG_SIZE);
  const total = (start ? TITLE_PICTURE + TITLE_GAP : 0) + tw + 6 + gw + (end ? TITLE_GAP + TITLE_PICTURE : 0);
  let x = (pageWidth - total) / 2;
  const y = TITLE_BASELINE;
  if (start) {
    page.drawImage(start, { x, y: y - 10.8, width: TITLE_PICTURE, height: TITLE_PICTURE });
    x += TITLE_PICTURE + TITLE_GAP;
  }
  const titleX = x;
  drawText(page, title, x, y, { font: titleFont, size: TITLE_SIZE, color: titleRed });
  x += tw + 6;
  drawText(page, tag, x, y + 1, { font: tagFont, size: TAG_SIZE, color: tagInk });
  x += gw;
  if (end) page.drawImage(end, { x: x + TITLE_GAP, y: y - 10.8, width: TITLE_PICTURE, height: TITLE_PICTURE });
  if (decorate) drawRule(page, titleX, x, y - 6, 2.6, themeInk(theme, 0.3));
}

async function drawMeasureWordCard(sheet: SheetDocument, page: PDFPage, card: MeasureWordCard, slot: Slot, answer: boolean, theme: PageTheme): Promise<void> {
  const { x, y, w, h } = slot;
  const { cjk } = sheet.fonts;
  page.drawRectangle({ x, y, width: w, height: h, color: color([1, 1, 1]), borderColor: color(themeInk(theme, 0.3)), borderWidth: 1 });
  const tb = Math.min(0.3 * h, 46);
  page.drawLine({ start: { x: x + 6, y: y + tb }, end: { x: x + w - 6, y: y + tb }, thickness: 0.6, color: color([0.6, 0.6, 0.6]) });
  const s = Math.min(w - 20, h - tb - 20);
  const px = x + (w - s) / 2;
  const py = y + tb + 10 + (h - tb - 20 - s) / 2;
  const picture = await sheet.image(card.slug);
  if (picture) page.drawImage(picture, { x: px, y: py, width: s, height: s });
  else if (cjk) {
    const size = 0.5 * s;
    drawText(page, "图", px + (s - textWidth(cjk, "图", size)) / 2, py + s / 2 - 0.35 * size, { font: cjk, size, color: placeholderGrey });
  }
  if (!cjk) return;
  const pieces = measureWordPhrase(card, answer);
  let size = phraseBaseSize(w);
  const full = textWidth(cjk, pieces.join(""), size);
  if (full > w - 12) size = (size * (w - 12)) / full;
  const widths = pieces.map((t) => textWidth(cjk, t, size));
  let tx = x + (w - widths.reduce((a, b) => a + b, 0)) / 2;
  const baseline = y + tb / 2 - 0.35 * size;
  pieces.forEach((t, k) => {
    drawText(page, t, tx, baseline, { font: cjk, size, color: answer && k === 1 ? themeInk(theme, 0.45) : phraseInk });
    tx += widths[k]!;
  });
}

export async function generateMeasureWordsPdf(raw: MeasureWordsParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeMeasureWordsParams(raw);
  const answer = options.withAnswer ?? params.withAnswer;
  const cards = pickMeasureWordCards(params);
  const sheet = await setupSheetDocument({
    tag: "measure-words",
    params: raw,
    options,
    imageKeys: [...cards.map((c) => c.slug), ...themeFrameKeys(measureWordsThemes)],
    embedWarning: (key) => `[measure-words] embed_failed slug=${key}`,
  });
  const { cjk } = sheet.fonts;
  const pages = measureWordsPageCount(params);
  const scope = params.group === "all" ? `全部 ${measureWordGroups.length} 族混合` : `量词族：${params.group}`;
  const slots = measureWordsSlots(params.perPage);
  for (let i = 0; i < pages; i++) {
    const theme = measureWordsTheme(params.seed, i);
    const onPage = cardsOfPage(cards, params.perPage, i);
    const page = addSheetPage(sheet);
    if (params.decorate) await drawPageFrame(sheet, page, theme);
    await drawTitle(sheet, page, theme, answer, params.decorate);
    await drawSubtitleRow(sheet, page, theme, {
      left: cjk ? `${scope}    每页 ${params.perPage} 卡    共 ${params.count} 卡` : `${params.perPage}/page · total ${params.count}`,
      right: cjk ? cardRangeText(i * params.perPage + 1, onPage.length, params.count) : `Page ${i + 1} / ${pages}`,
      baseline: SUBTITLE_BASELINE,
      decorate: params.decorate,
    });
    for (const [j, card] of onPage.entries()) await drawMeasureWordCard(sheet, page, card, slots[j]!, answer, theme);
    await drawFooterCaption(
      sheet,
      page,
      theme,
      answer ? "对照检查，鼓励多说一句完整的句子" : "看一看，想一想，把量词填进括号里",
      answer ? "Check the answers." : "Fill in the measure word.",
      params.decorate,
    );
    drawBrandLines(sheet, page, "Mirelo", 50);
  }
  return finishSheetDocument(sheet, options);
}

export const measureWordsPdf: SheetBuilder<MeasureWordsParams> = { code: "measure-words", generatePdf: generateMeasureWordsPdf };
