// The flashcard sheet's document: params, content and drawing. Its panel and record are in
// flashcard.tsx, so the document worker loads this without the page's UI.
import type { PDFFont, PDFImage, PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, Rgb255, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawCentredText,
  drawRule,
  drawText,
  finishSheetDocument,
  pageWidth,
  setupSheetDocument,
  themeInk,
  titleInk,
  type SheetDocument,
} from "../../framework/document";
import { contentHost, flashcardImageUrl } from "../../framework/pictures";
import { mulberry32, seedOr1, shuffle } from "../../framework/random";
import { drawableText, textWidth } from "../../framework/text";
import { clampInt, oneOf } from "./cardPicker";
import {
  catalogRows,
  colorRows,
  deckRows,
  flashcardThemes,
  letterRows,
  numberRows,
  pictureCardRows,
  shapeRows,
  type ShapeName,
} from "./flashcardData";
import { storedSeed } from "../../framework/storedParams";
import { startSheetPage } from "../../framework/sheetPage";
import { gridSlots, type Slot } from "./literacyFrame";

export { flashcardThemes };

// ---------------------------------------------------------------------------
// 1. Params, cards and decks

export interface FlashcardParams {
  theme: string;
  perPage: number;
  count: number;
  withPinyin: boolean;
  withEnglish: boolean;
  withCutLine: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const flashcardDefaults: FlashcardParams = {
  theme: "letter",
  perPage: 6,
  count: 12,
  withPinyin: true,
  withEnglish: true,
  withCutLine: true,
  decorate: true,
  seed: 1,
};

export type CardVisual =
  | { kind: "cdn"; url: string }
  | { kind: "count"; emoji: string; n: number }
  | { kind: "shape"; shape: ShapeName; rgb: Rgb255 }
  | { kind: "color"; rgb: Rgb255 };

export interface FlashCard {
  primary: string;
  word: string;
  pinyin: string;
  english: string;
  visual: CardVisual;
}

export interface FlashcardCatalogItem {
  zh: string;
  pinyin: string;
  en: string;
  image: string;
}

export interface FlashcardTopic {
  label_zh: string;
  label_en: string;
  items: FlashcardCatalogItem[];
}

/** The catalogue topics with their pictures' full URLs. */
export const flashcardCatalog: Readonly<Record<string, FlashcardTopic>> = Object.fromEntries(
  Object.entries(catalogRows).map(([topic, [zh, en, items]]) => [
    topic,
    {
      label_zh: zh,
      label_en: en,
      items: items.map(([w, pinyin, english, stem]) => ({
        zh: w,
        pinyin,
        en: english,
        image: stem.startsWith("@") ? (flashcardImageUrl(stem.slice(1)) ?? "") : `${contentHost}/mirelo/flashcard/${topic}/${stem}.png`,
      })),
    },
  ]),
);

/** Topics whose decks the sheet builds itself. */
export const codeBuiltTopics = ["alphabet", "numbers", "shapes", "colours"] as const;

export function catalogDecks(): Record<string, FlashCard[]> {
  const out: Record<string, FlashCard[]> = {};
  for (const [topic, t] of Object.entries(flashcardCatalog)) {
    if ((codeBuiltTopics as readonly string[]).includes(topic)) continue;
    out[topic] = t.items.map((i) => ({ primary: "", word: i.zh, pinyin: i.pinyin, english: i.en, visual: { kind: "cdn", url: i.image } }));
  }
  return out;
}

export function pictureCard(key: string, word: string, pinyin: string, english: string): FlashCard {
  return { primary: "", word, pinyin, english, visual: { kind: "cdn", url: flashcardImageUrl(key) ?? "" } };
}

const pictures = (deck: string) => (pictureCardRows[deck] ?? []).map(([w, p, e, key]) => pictureCard(key, w, p, e));

function buildDecks(): Record<string, FlashCard[]> {
  const cat = catalogDecks();
  const own: Record<string, FlashCard[]> = {
    letter: letterRows.map(([primary, w, p, e, key]) => ({ ...pictureCard(key, w, p, e), primary })),
    number: numberRows.map(([w, p, e, emoji], n) => ({ primary: String(n), word: w, pinyin: p, english: e, visual: { kind: "count", emoji, n } })),
    shape: shapeRows.map(([w, p, e, shape, rgb]) => ({ primary: "", word: w, pinyin: p, english: e, visual: { kind: "shape", shape, rgb } })),
    color: colorRows.map(([w, p, e, rgb]) => ({ primary: "", word: w, pinyin: p, english: e, visual: { kind: "color", rgb } })),
  };
  return Object.fromEntries(deckRows.map(([key]) => [key, [...(own[key] ?? []), ...(cat[key] ?? []), ...pictures(key)]]));
}

/** Deck key → its cards, in chip order. */
export const flashcardDecks: Readonly<Record<string, readonly FlashCard[]>> = buildDecks();
export const flashcardDeckKeys: readonly string[] = deckRows.map(([key]) => key);
export const flashcardDeckLabels: Readonly<Record<string, { zh: string; en: string }>> = Object.fromEntries(deckRows.map(([key, zh, en]) => [key, { zh, en }]));
export const orderedDecks = ["letter", "number", "solar-terms", "chinese-zodiac"] as const;
export const flashcardLayouts = [
  { value: 4, label: "4 卡/页", hint: "大卡 · 3-4 岁" },
  { value: 6, label: "6 卡/页", hint: "中卡 · 4-6 岁" },
  { value: 8, label: "8 卡/页", hint: "小卡 · 6-8 岁" },
] as const;
const perPageChoices = flashcardLayouts.map((l) => l.value as number);

export const deckSize = (deck: string) => flashcardDecks[deck]?.length ?? 0;

/** Stored params brought into what the panel offers; a deck that does not exist reads as the letters. */
export function normalizeFlashcardParams(raw: Partial<FlashcardParams> | null | undefined): FlashcardParams {
  const p = { ...flashcardDefaults, ...(raw ?? {}) };
  const theme = oneOf(p.theme, flashcardDeckKeys, "letter");
  return {
    ...p,
    theme,
    perPage: oneOf(p.perPage, perPageChoices, flashcardDefaults.perPage),
    count: clampInt(p.count, 1, deckSize(theme), flashcardDefaults.count),
    withPinyin: p.withPinyin !== false,
    withEnglish: p.withEnglish !== false,
    withCutLine: p.withCutLine !== false,
    decorate: p.decorate !== false,
    seed: storedSeed(p.seed),
  };
}

// ---------------------------------------------------------------------------
// 2. Content

export function flashcardPageCount(raw: Partial<FlashcardParams>): number {
  const p = normalizeFlashcardParams(raw);
  return Math.max(1, Math.ceil(Math.min(p.count, deckSize(p.theme)) / p.perPage));
}

/** The first k cards of the deck: in order for the ordered decks, else of one seeded shuffle. */
export function pickDeckCards(deck: string, count: number, seed: number): FlashCard[] {
  const cards = flashcardDecks[deck] ?? [];
  const k = Math.max(1, Math.min(count, cards.length));
  if ((orderedDecks as readonly string[]).includes(deck)) return cards.slice(0, k);
  return shuffle(cards, mulberry32(Math.trunc(seed) || 1)).slice(0, k);
}

export const cardArea: Slot = { x: 60, y: 120, w: pageWidth - 2 * 60, h: 842 - 170 - 120 };
const GAP = 12;

export function cardSlots(perPage: number, area: Slot = cardArea): Slot[] {
  return gridSlots(area, 2, perPage / 2, GAP);
}

/** Centres of the pictures of a counting card: rows of five from the top, each row centred. */
export function countPositions(n: number, cx: number, cy: number, bw: number, bh: number): { x: number; y: number; side: number }[] {
  if (n <= 0) return [];
  const columns = Math.min(5, n);
  const rows = Math.ceil(n / 5);
  const cw = bw / columns;
  const ch = bh / rows;
  const side = 0.92 * Math.min(cw, ch);
  const out: { x: number; y: number; side: number }[] = [];
  for (let r = 0; r < rows; r++) {
    const inRow = r < rows - 1 ? 5 : n - 5 * (rows - 1);
    const start = cx - (inRow * cw) / 2;
    for (let k = 0; k < inRow; k++) out.push({ x: start + (k + 0.5) * cw, y: cy + (rows * ch) / 2 - (r + 0.5) * ch, side });
  }
  return out;
}

/** What the font draws of a label: emoji and other missing glyphs left out, blanks trimmed. */
export function printableLabel(font: PDFFont, label: string): string {
  return drawableText(font, label).trim();
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 842 - 112;
const SUBTITLE_BASELINE = 842 - 138;
const FOOTER_BASELINE = 75;
const FOOTER_RULE: readonly [number, number] = [217.5, 377.5];
const pinyinGrey: RgbFraction = [0.43, 0.43, 0.43];
const englishGrey: RgbFraction = [0.55, 0.55, 0.55];
const cutGrey: RgbFraction = [0.6, 0.6, 0.6];

export function drawCutLine(page: PDFPage, x: number, y: number, width: number, height: number): void {
  const dash = { thickness: 0.4, color: color(cutGrey), dashArray: [3, 2], dashPhase: 0 };
  page.drawLine({ start: { x, y: y + height }, end: { x: x + width, y: y + height }, ...dash });
  page.drawLine({ start: { x, y }, end: { x: x + width, y }, ...dash });
  page.drawLine({ start: { x, y }, end: { x, y: y + height }, ...dash });
  page.drawLine({ start: { x: x + width, y }, end: { x: x + width, y: y + height }, ...dash });
}

function fillClosedPath(page: PDFPage, points: readonly (readonly [number, number])[], rgb: Rgb255): void {
  if (points.length < 3) return;
  const path = points.map(([px, py], k) => `${k === 0 ? "M" : "L"} ${px} ${-py}`).join(" ") + " Z";
  page.drawSvgPath(path, { x: 0, y: 0, color: color([rgb[0] / 255, rgb[1] / 255, rgb[2] / 255]), borderWidth: 0 });
}

const polygon = (cx: number, cy: number, r: number, n: number) =>
  Array.from({ length: n }, (_, k) => [cx + r * Math.cos(Math.PI / 2 + (2 * Math.PI * k) / n), cy + r * Math.sin(Math.PI / 2 + (2 * Math.PI * k) / n)] as const);

export function drawShape(page: PDFPage, name: ShapeName, rgb: Rgb255, cx: number, cy: number, r: number): void {
  const fill = color([rgb[0] / 255, rgb[1] / 255, rgb[2] / 255]);
  const rect = (w: number, h: number) => page.drawRectangle({ x: cx - w / 2, y: cy - h / 2, width: w, height: h, color: fill });
  switch (name) {
    case "circle":
      return page.drawCircle({ x: cx, y: cy, size: r, color: fill });
    case "oval":
      return page.drawEllipse({ x: cx, y: cy, xScale: 1.3 * r, yScale: 0.85 * r, color: fill });
    case "square":
      return rect(2 * r, 2 * r);
    case "rectangle":
      return rect(2.6 * r, 1.4 * r);
    case "cross":
      rect(0.7 * r, 2 * r);
      return rect(2 * r, 0.7 * r);
    case "triangle":
      return fillClosedPath(page, [[cx, cy + r], [cx - r, cy - r], [cx + r, cy - r]], rgb);
    case "diamond":
      return fillClosedPath(page, [[cx, cy + r], [cx + r, cy], [cx, cy - r], [cx - r, cy]], rgb);
    case "pentagon":
      return fillClosedPath(page, polygon(cx, cy, r, 5), rgb);
    case "hexagon":
      return fillClosedPath(page, polygon(cx, cy, r, 6), rgb);
    case "star":
      return fillClosedPath(
        page,
        Array.from({ length: 10 }, (_, k) => {
          const a = ((90 + k * 36) * Math.PI) / 180;
          const rr = k % 2 === 0 ? r : 0.45 * r;
          return [cx + rr * Math.cos(a), cy + rr * Math.sin(a)] as const;
        }),
        rgb,
      );
    case "trapezoid":
      return fillClosedPath(page, [[cx - 0.65 * r, cy + 0.7 * r], [cx + 0.65 * r, cy + 0.7 * r], [cx + 1.1 * r, cy - 0.7 * r], [cx - 1.1 * r, cy - 0.7 * r]], rgb);
    case "heart":
      page.drawCircle({ x: cx - 0.5 * r, y: cy + 0.15 * r, size: 0.55 * r, color: fill });
      page.drawCircle({ x: cx + 0.5 * r, y: cy + 0.15 * r, size: 0.55 * r, color: fill });
      return fillClosedPath(page, [[cx - r, cy + 0.15 * r], [cx + r, cy + 0.15 * r], [cx, cy - r]], rgb);
  }
}

interface CardDrawOptions {
  showPinyin: boolean;
  showEnglish: boolean;
  showCutLine: boolean;
  themeAccentRgb: RgbFraction;
  cjk: PDFFont | null;
  helv: PDFFont;
  getEmojiImage: (key: string) => Promise<PDFImage | null>;
  getCdnImage: (url: string) => Promise<PDFImage | null>;
}

function drawCountVisual(page: PDFPage, image: PDFImage | null, n: number, cx: number, cy: number, bw: number, bh: number): void {
  if (n <= 0) {
    const r = 0.28 * Math.min(bw, bh);
    for (let k = 0; k < 24; k += 2) {
      const a = (2 * Math.PI * k) / 24;
      const b = (2 * Math.PI * (k + 1)) / 24;
      page.drawLine({ start: { x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) }, end: { x: cx + r * Math.cos(b), y: cy + r * Math.sin(b) }, thickness: 1.2, color: color([0.78, 0.78, 0.82]) });
    }
    return;
  }
  if (!image) return;
  for (const p of countPositions(n, cx, cy, bw, bh)) page.drawImage(image, { x: p.x - p.side / 2, y: p.y - p.side / 2, width: p.side, height: p.side });
}

async function drawCardVisual(page: PDFPage, visual: CardVisual, cx: number, cy: number, bw: number, bh: number, o: CardDrawOptions): Promise<void> {
  const side = Math.min(bw, bh);
  switch (visual.kind) {
    case "cdn": {
      const image = await o.getCdnImage(visual.url);
      if (image) page.drawImage(image, { x: cx - side / 2, y: cy - side / 2, width: side, height: side });
      return;
    }
    case "shape":
      return drawShape(page, visual.shape, visual.rgb, cx, cy, side / 2);
    case "color":
      page.drawRectangle({ x: cx - side / 2, y: cy - side / 2, width: side, height: side, color: color([visual.rgb[0] / 255, visual.rgb[1] / 255, visual.rgb[2] / 255]), borderColor: color([0.2, 0.2, 0.2]), borderWidth: 0.8 });
      return;
    case "count":
      return drawCountVisual(page, visual.n > 0 ? await o.getEmojiImage(visual.emoji) : null, visual.n, cx, cy, bw, bh);
  }
}

async function drawFlashcard(page: PDFPage, card: FlashCard, slot: Slot, o: CardDrawOptions): Promise<void> {
  const { x, y, w, h } = slot;
  const cx = x + w / 2;
  page.drawRectangle({ x, y, width: w, height: h, color: color([1, 1, 1]), borderColor: color(o.themeAccentRgb), borderWidth: 0.8 });
  if (o.showCutLine) drawCutLine(page, x - 2, y - 2, w + 4, h + 4);
  const top = y + 0.95 * h;
  const bottom = y + 0.4 * h;
  const centred = (text: string, baseline: number, font: PDFFont, size: number, ink: RgbFraction) =>
    drawText(page, text, cx - textWidth(font, text, size) / 2, baseline, { font, size, color: ink });
  if (card.primary) {
    const mid = bottom + 0.5 * (top - bottom);
    const s = 0.9 * Math.min(w, top - mid);
    centred(card.primary, (top + mid) / 2 - 0.35 * s, o.cjk ?? o.helv, s, titleInk);
    await drawCardVisual(page, card.visual, cx, (mid + bottom) / 2, 0.92 * w, 0.95 * (mid - bottom), o);
  } else {
    const side = 0.7 * Math.min(w, top - bottom);
    await drawCardVisual(page, card.visual, cx, (top + bottom) / 2, side, side, o);
  }
  const m = Math.min(w, h);
  if (o.cjk) centred(card.word, y + 0.3 * h, o.cjk, 0.085 * m, titleInk);
  else centred(card.english || card.word, y + 0.3 * h, o.helv, 0.085 * m, titleInk);
  // Helvetica cannot encode most tone marks: without the CJK font a pinyin it cannot draw whole is left out.
  const pinyinFont = o.cjk ?? o.helv;
  const pinyinShown = o.showPinyin && card.pinyin !== "" && drawableText(pinyinFont, card.pinyin) === card.pinyin;
  if (pinyinShown) centred(card.pinyin, y + 0.18 * h, pinyinFont, 0.06 * m, pinyinGrey);
  if (o.showEnglish && card.english) centred(card.english, pinyinShown ? y + 0.08 * h : y + 0.18 * h, o.helv, 0.06 * m, englishGrey);
}

async function drawFooter(sheet: SheetDocument, page: PDFPage, theme: PageTheme, decorate: boolean): Promise<void> {
  const { cjk, helvetica } = sheet.fonts;
  const text = cjk ? "认 真 看 ， 用 心 记 ， 你 真 棒" : "Look closely, remember well, you're awesome";
  drawCentredText(page, text, FOOTER_BASELINE, { font: cjk ?? helvetica, size: 11, color: themeInk(theme, 0.4) });
  if (!decorate) return;
  drawRule(page, FOOTER_RULE[0], FOOTER_RULE[1], 92, 2.6, themeInk(theme, 0.3));
  const [a, b] = await Promise.all([sheet.image(theme.ambient[0]), sheet.image(theme.ambient[1])]);
  if (a) page.drawImage(a, { x: FOOTER_RULE[0] - 10 - 14, y: 85, width: 14, height: 14 });
  if (b) page.drawImage(b, { x: FOOTER_RULE[1] + 10, y: 85, width: 14, height: 14 });
}

export async function generateFlashcardPdf(raw: FlashcardParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeFlashcardParams(raw);
  const theme = flashcardThemes[params.theme]!;
  const deck = flashcardDecks[params.theme]!;
  const emojiKeys = new Set([theme.start, theme.end, ...theme.ambient]);
  for (const c of deck) if (c.visual.kind === "count") emojiKeys.add(c.visual.emoji);
  const cdnUrls = new Set(deck.flatMap((c) => (c.visual.kind === "cdn" ? [c.visual.url] : [])));
  const sheet = await setupSheetDocument({
    tag: "flashcard",
    params: raw,
    options,
    imageKeys: emojiKeys,
    embedWarning: (key) => (key.includes("://") ? `[flashcard] embed_cdn_failed url=${key}` : `[flashcard] embed_emoji_failed emoji=${key}`),
  });
  console.log(`[flashcard] preload emojis=${emojiKeys.size} cdn=${cdnUrls.size}`);
  const { cjk, helvetica } = sheet.fonts;
  const cdnCache = new Map<string, Promise<PDFImage | null>>();
  const getCdnImage = (url: string) => {
    let entry = cdnCache.get(url);
    if (!entry) {
      entry = sheet.bytes(url || undefined, url || "flashcard-picture").then((b) => (b ? sheet.embedPng(b, url) : null));
      cdnCache.set(url, entry);
    }
    return entry;
  };
  const draw: CardDrawOptions = {
    showPinyin: params.withPinyin,
    showEnglish: params.withEnglish,
    showCutLine: params.withCutLine,
    themeAccentRgb: themeInk(theme, 0.25),
    cjk,
    helv: helvetica,
    getEmojiImage: sheet.image,
    getCdnImage,
  };
  const label = flashcardDeckLabels[params.theme]!;
  const title = cjk ? printableLabel(cjk, label.zh) : label.en;
  const pages = flashcardPageCount(params);
  const cards = pickDeckCards(params.theme, params.count, seedOr1(params.seed));
  const slots = cardSlots(params.perPage);
  for (let i = 0; i < pages; i++) {
    const onPage = cards.slice(i * params.perPage, i * params.perPage + params.perPage);
    const page = await startSheetPage(sheet, theme, {
      frame: params.decorate,
      title: { cjkText: title, englishText: title, baseline: TITLE_BASELINE, pictureSize: 36, gap: 14, decorate: params.decorate },
      subtitle: {
        left: cjk ? `${onPage.length} 卡/页` : `${onPage.length} cards/page`,
        right: cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`,
        baseline: SUBTITLE_BASELINE,
        decorate: params.decorate,
      },
    });
    for (const [j, card] of onPage.entries()) await drawFlashcard(page, card, slots[j]!, draw);
    await drawFooter(sheet, page, theme, params.decorate);
    drawBrandLines(sheet, page, "Mirelo · Notes for childhood", 50);
  }
  return finishSheetDocument(sheet, options);
}

export const flashcardPdf: SheetBuilder<FlashcardParams> = { code: "flashcard", generatePdf: generateFlashcardPdf };
