import type { PDFImage, PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, SheetBuilder } from "../../framework/contract";
import { color, drawText, pageHeight, paperColor, themeInk, titleInk, type DocFonts } from "../../framework/document";
import { mulberry32, pickByHash, shuffle } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { clampCount, pageSeed, pageTopicHash, seedOr1, type SheetParams, sheetSwitches, storedCountCap } from "./pictureRowPage";
import { distinctPoolWindow, drawingOf, takeApart, takeDistinct } from "./pictureDrawings";
import { wholeLooks } from "./pictureLookData";
import { looksAlike } from "./pictureLooks";
import { whoHidItHolders, whoHidItTopics, type WhoHidItTopicRow } from "./peekabooData";
import { clampOwnTopic, drawThemedSheet, type ThemedSheetText } from "./themedPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type WhoHidItParams = SheetParams;

export const whoHidItDefaults: WhoHidItParams = {
  topic: "random",
  count: 2,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export { whoHidItHolders, whoHidItTopics };
export const whoHidItTopicLabels: Readonly<Record<string, string>> = Object.fromEntries(whoHidItTopics.map((t) => [t.key, t.label]));
export const whoHidItPuzzles = 4;
const RANDOM_LIMIT = 10;

export function whoHidItLimit(topic: string): number {
  if (topic === "random") return RANDOM_LIMIT;
  const row = whoHidItTopics.find((t) => t.key === topic);
  return Math.max(1, Math.ceil((row?.targetPool.length ?? whoHidItPuzzles) / whoHidItPuzzles));
}

export function normalizeWhoHidItParams(raw: Partial<WhoHidItParams> | null | undefined): WhoHidItParams {
  const p = { ...whoHidItDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampOwnTopic(p.topic, whoHidItTopics),
    count: clampCount(p.count, whoHidItDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

/** The pages the slider offers, so that panel, caption and document agree. */
export function whoHidItPageCount(raw: WhoHidItParams): number {
  const p = normalizeWhoHidItParams(raw);
  return Math.max(1, Math.min(p.count, whoHidItLimit(p.topic)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface WhoHidItPuzzle {
  target: string;
  /** Three holder animals. */
  holders: string[];
  /** The holder that holds the target. */
  hiderIdx: number;
  /** The target at hiderIdx, decoys elsewhere. */
  items: string[];
}

export interface WhoHidItPage {
  theme: WhoHidItTopicRow;
  puzzles: WhoHidItPuzzle[];
}

export function whoHidItTheme(seed: unknown, page: number, topic: string): WhoHidItTopicRow {
  if (topic === "random") return pickByHash(pageTopicHash(seed, page), whoHidItTopics);
  return whoHidItTopics.find((t) => t.key === topic) ?? whoHidItTopics[0]!;
}

/**
 * Four puzzles. Among the wild animals and the sea creatures some targets are holder animals
 * themselves: a holder never shows the target's picture (or an item's), so the only place the
 * target stands is behind its hider, and the decoys never look like the target.
 */
const holdersApart = (a: string, b: string) => !(wholeLooks[a] && wholeLooks[b] && looksAlike(wholeLooks[a], wholeLooks[b]));

export function buildWhoHidItPage(raw: WhoHidItParams, page: number): WhoHidItPage {
  const p = normalizeWhoHidItParams(raw);
  const g = mulberry32(pageSeed(p.seed, page));
  const theme = whoHidItTheme(p.seed, page, p.topic);
  const pool = theme.targetPool;
  const targets =
    p.topic === "random" ? takeDistinct(shuffle(pool, g), whoHidItPuzzles) : distinctPoolWindow(pool, whoHidItPuzzles, seedOr1(p.seed) * 7919, page);
  const puzzles: WhoHidItPuzzle[] = [];
  for (let o = 0; o < whoHidItPuzzles; o++) {
    const target = targets[o % targets.length]!;
    const targetDrawing = drawingOf(target);
    const holderOrder = shuffle(whoHidItHolders, g);
    const hiderIdx = Math.floor(g() * 3);
    const decoys = takeDistinct(
      shuffle(
        pool.filter((k) => drawingOf(k) !== targetDrawing),
        g,
      ),
      2,
    );
    const items = [...decoys];
    items.splice(hiderIdx, 0, target);
    const shown = new Set(items.map(drawingOf));
    // Three holders a child tells apart: never one picture twice (two keys may draw alike).
    const holders = takeApart(
      holderOrder.filter((h) => !shown.has(drawingOf(h))),
      3,
      holdersApart,
    );
    puzzles.push({ target, holders, hiderIdx, items });
  }
  return { theme, puzzles };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = pageHeight - 112;
const CELL_W = 246.5;
const CELL_H = 269;
export const ITEM_SIZE = 44;
export const HOLDER_SIZE = 60;
/**
 * The share of an item hidden behind the cover and its holder. Its top 60 % shows above the
 * holder's head: with less, a bird or a flower showed only a tip that could not be recognised.
 */
const COVER_SHARE = 0.4;
const QUESTION_SIZE = 13;
const QUESTION_PICTURE = 22;
const CIRCLE_R = 9;
const tickGreen = [0.18, 0.62, 0.36] as const;

export interface Cell {
  left: number;
  top: number;
}

export function whoHidItCells(): Cell[] {
  return Array.from({ length: whoHidItPuzzles }, (_, o) => ({ left: 44 + (o % 2) * 260.5, top: pageHeight - 160 - Math.floor(o / 2) * 283 }));
}

export interface SlotPlace {
  x: number;
  /** The cell's middle line, where the holder's centre stands. */
  middle: number;
  /** Lower-left corner of the item picture. */
  itemX: number;
  itemY: number;
  /** Cover rectangle over the item's lower part. */
  cover: { x: number; y: number; width: number; height: number };
  circle: { x: number; y: number };
}

/** The three slots of a cell. The item rises above its holder so that its top part can be seen. */
export function whoHidItSlots(cell: Cell): SlotPlace[] {
  const width = (CELL_W - 24) / 3;
  const middle = cell.top - CELL_H / 2;
  return [0, 1, 2].map((k) => {
    const x = cell.left + 12 + width * (k + 0.5);
    const itemY = middle + HOLDER_SIZE / 2 - COVER_SHARE * ITEM_SIZE + 4;
    return {
      x,
      middle,
      itemX: x - ITEM_SIZE / 2,
      itemY,
      cover: { x: x - 24, y: itemY, width: 48, height: COVER_SHARE * ITEM_SIZE },
      circle: { x, y: middle - 62 },
    };
  });
}

export interface PuzzleStyle {
  theme: PageTheme;
  decorate: boolean;
  withAnswer: boolean;
  fonts: DocFonts;
}

export async function drawWhoHidItPuzzle(page: PDFPage, puzzle: WhoHidItPuzzle, cell: Cell, style: PuzzleStyle, picture: (key: string) => Promise<PDFImage | null>): Promise<void> {
  const { theme, decorate, withAnswer, fonts } = style;
  if (decorate) page.drawRectangle({ x: cell.left, y: cell.top - CELL_H, width: CELL_W, height: CELL_H, borderColor: color(themeInk(theme, 0.3)), borderWidth: 1.6 });
  const font = fonts.cjk ?? fonts.helvetica;
  const ask = fonts.cjk ? "谁藏了" : "Who hid";
  const mark = fonts.cjk ? "？" : "?";
  const wa = textWidth(font, ask, QUESTION_SIZE);
  const wm = textWidth(font, mark, QUESTION_SIZE);
  const total = wa + 6 + QUESTION_PICTURE + 6 + wm;
  const x0 = cell.left + (CELL_W - total) / 2;
  const baseline = cell.top - 22;
  drawText(page, ask, x0, baseline, { font, size: QUESTION_SIZE, color: titleInk });
  const target = await picture(puzzle.target);
  if (target) page.drawImage(target, { x: x0 + wa + 6, y: baseline - 0.3 * QUESTION_PICTURE, width: QUESTION_PICTURE, height: QUESTION_PICTURE });
  drawText(page, mark, x0 + wa + 6 + QUESTION_PICTURE + 6, baseline, { font, size: QUESTION_SIZE, color: titleInk });
  const [r, g, b] = decorate ? paperColor(theme) : [255, 255, 255];
  const background = [r / 255, g / 255, b / 255] as const;
  for (const [k, s] of whoHidItSlots(cell).entries()) {
    const item = await picture(puzzle.items[k]!);
    if (item) page.drawImage(item, { x: s.itemX, y: s.itemY, width: ITEM_SIZE, height: ITEM_SIZE });
    page.drawRectangle({ ...s.cover, color: color(background) });
    const holder = puzzle.holders[k] ? await picture(puzzle.holders[k]!) : null;
    if (holder) page.drawImage(holder, { x: s.x - HOLDER_SIZE / 2, y: s.middle - HOLDER_SIZE / 2, width: HOLDER_SIZE, height: HOLDER_SIZE });
    page.drawCircle({ x: s.circle.x, y: s.circle.y, size: CIRCLE_R, borderColor: color(themeInk(theme, 0.35)), borderWidth: 1.4 });
    if (withAnswer && k === puzzle.hiderIdx) page.drawCircle({ x: s.circle.x, y: s.circle.y, size: 7, color: color(tickGreen) });
  }
}

export function whoHidItPreloadKeys(): string[] {
  const keys = new Set<string>();
  for (const t of whoHidItTopics) for (const k of [t.start, t.end, ...t.ambient, ...t.targetPool]) keys.add(k);
  for (const k of whoHidItHolders) keys.add(k);
  return [...keys];
}

const pageWords: ThemedSheetText = {
  titleEnglish: "Who Hid It?",
  titleSize: 24,
  titlePicture: 32,
  titleBaseline: TITLE_BASELINE,
  footer: "在藏了小东西的小动物下方圆圈里打勾吧 ✓",
  footerEnglish: "Circle the animal that hid the item.",
  answerFooter: "答案版（正确小动物下方圆圈已涂实）",
};

export async function generateWhoHidItPdf(raw: WhoHidItParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeWhoHidItParams(raw);
  const cells = whoHidItCells();
  const pageOf = (i: number) => ({
    content: buildWhoHidItPage(params, i),
    left: "把藏起来的小东西找出来，圈出正确的小动物",
    leftEnglish: "Find the hidden item, circle the right animal",
  });
  const setup = { tag: "who-hid-it", raw, options, imageKeys: whoHidItPreloadKeys() };
  return drawThemedSheet(setup, params, whoHidItPageCount(params), pageWords, pageOf, (sheet) => async (page, content) => {
    const style = { theme: content.theme, decorate: params.decorate, withAnswer: params.withAnswer, fonts: sheet.fonts };
    for (const [o, puzzle] of content.puzzles.entries()) await drawWhoHidItPuzzle(page, puzzle, cells[o]!, style, sheet.image);
  });
}

export const whoHidItPdf: SheetBuilder<WhoHidItParams> = { code: "who-hid-it", generatePdf: generateWhoHidItPdf };
