// The number-bonds sheet's document: params, content and drawing. Its panel and record are in
// numberBonds.tsx, so the document worker loads this without the page's UI.
import { LineCapStyle, type PDFFont, type PDFImage, type PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, SheetBuilder } from "../../framework/contract";
import { color, drawText, finishSheetDocument, themeInk, titleInk } from "../../framework/document";
import { answerRed, pickCountTopic } from "../../framework/countTopics";
import type { CountTopicRow } from "../../framework/countTopicsData";
import { mulberry32, poolWindow, randInt, seedOr1 } from "../../framework/random";
import { textWidth } from "../../framework/text";
import {
  clampChoice,
  clampCount,
  clampSeed,
  clampTopic,
  finishSkeletonPage,
  ROWS_HEIGHT,
  ROWS_TOP,
  setupSkeletonDocument,
  smallestPoolSize,
  startSkeletonPage,
  storedCountCap,
  topicPoolSize,
  type SkeletonPage,
} from "../cognition/pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type BondMode = "pictorial" | "numeric";

export interface NumberBondsParams {
  topic: string;
  mode: BondMode;
  range: number;
  itemsPerPage: number;
  count: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const numberBondsDefaults: NumberBondsParams = {
  topic: "random",
  mode: "pictorial",
  range: 10,
  itemsPerPage: 4,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const bondRangeChoices = [10, 20] as const;
export const bondItemChoices = [4, 6] as const;

export const bondModeLabels: Record<BondMode, string> = {
  pictorial: "看图把数字填进框里",
  numeric: "把空缺的数字填进框里",
};

export function numberBondsLimit(topic: string, itemsPerPage: number): number {
  return Math.ceil(topicPoolSize(topic, smallestPoolSize) / itemsPerPage);
}

export function normalizeNumberBondsParams(raw: Partial<NumberBondsParams> | null | undefined): NumberBondsParams {
  const p = { ...numberBondsDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const itemsPerPage = clampChoice(p.itemsPerPage, bondItemChoices, numberBondsDefaults.itemsPerPage);
  return {
    ...p,
    topic,
    mode: p.mode === "numeric" ? "numeric" : "pictorial",
    range: clampChoice(p.range, bondRangeChoices, numberBondsDefaults.range),
    itemsPerPage,
    // The document makes as many pages as stored, even past the slider's limit.
    count: clampCount(p.count, numberBondsDefaults.count, Math.max(storedCountCap, numberBondsLimit(topic, itemsPerPage))),
    withAnswer: p.withAnswer === true,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
}

/**
 * The pages the panel shows: a stored count above the slider's limit stays in the params,
 * but the document makes as many pages as the slider and its caption say.
 */
export function numberBondsPageCount(raw: NumberBondsParams): number {
  const p = normalizeNumberBondsParams(raw);
  return Math.max(1, Math.min(p.count, numberBondsLimit(p.topic, p.itemsPerPage)));
}

/** What the bonds of a page hold: pictorial bonds stay within 10 whatever the stored range. */
export function bondRangeLabel(p: Pick<NumberBondsParams, "mode" | "range">): string {
  return p.mode === "numeric" && p.range === 20 ? "11–20" : "10 以内";
}

// ---------------------------------------------------------------------------
// 2. Content

export interface BondItem {
  total: number;
  partLeft: number;
  partRight: number;
  /** Pictorial mode only. */
  slug?: string;
  /** The numbers printed in the question version; null is a blank. */
  shown: { top: number | null; left: number | null; right: number | null };
}

export interface BondsPage {
  items: BondItem[];
  /** The item topic, which is also the page's frame theme. */
  theme: CountTopicRow;
}

export function planBondsPage(raw: NumberBondsParams, page: number): BondsPage {
  const params = normalizeNumberBondsParams(raw);
  const k = params.itemsPerPage;
  const base = seedOr1(params.seed) * 7919;
  const rng = mulberry32(base + page * 131);
  const theme = pickCountTopic(base * 37 + page * 101, params.topic);
  // Taken in both modes; the window's shuffles have streams of their own.
  const window = poolWindow(theme.pool, k, base, page);
  const numeric = params.mode === "numeric";
  const lo = numeric && params.range === 20 ? 11 : 3;
  const hi = numeric ? params.range : 10;
  const items: BondItem[] = [];
  for (let i = 0; i < k; i++) {
    const total = randInt(rng, lo, hi);
    const partLeft = randInt(rng, 1, total - 1);
    const partRight = total - partLeft;
    if (!numeric) {
      items.push({ total, partLeft, partRight, slug: window[i % window.length], shown: { top: null, left: null, right: null } });
      continue;
    }
    const leftShown = rng() < 0.5;
    items.push({
      total,
      partLeft,
      partRight,
      shown: { top: total, left: leftShown ? partLeft : null, right: leftShown ? null : partRight },
    });
  }
  return { items, theme };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 730;
const TITLE_SIZE = 26;
const TITLE_PICTURE = 36;
const SIDE_MARGIN = 50;
const COLUMN_GAP = 16;
const ROW_GAP = 18;
export const BOND_CELL_WIDTH = (595 - 2 * SIDE_MARGIN - COLUMN_GAP) / 2;

export interface BondCell {
  x: number;
  /** Bottom edge. */
  y: number;
  width: number;
  height: number;
}

/** Two columns, top row first, filling the rows area. */
export function bondCells(itemsPerPage: number): BondCell[] {
  const rows = itemsPerPage / 2;
  const height = (ROWS_HEIGHT - ROW_GAP * (rows - 1)) / rows;
  return Array.from({ length: itemsPerPage }, (_, q) => {
    const column = q % 2;
    const row = Math.floor(q / 2);
    return {
      x: SIDE_MARGIN + column * (BOND_CELL_WIDTH + COLUMN_GAP),
      y: ROWS_TOP - height - row * (height + ROW_GAP),
      width: BOND_CELL_WIDTH,
      height,
    };
  });
}

export interface BondBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface BondGeometry {
  /** Height of the diagram below the picture row. */
  diagram: number;
  pictureRow: { x: number; y: number; size: number; gap: number } | null;
  top: BondBox;
  left: BondBox;
  right: BondBox;
}

export function bondGeometry(x: number, y: number, w: number, h: number, total: number, mode: BondMode, withPicture: boolean): BondGeometry {
  const cx = x + w / 2;
  const s = h > 220 ? 36 : 26;
  const diagram = mode === "pictorial" ? h - s - 6 : h;
  let pictureRow: BondGeometry["pictureRow"] = null;
  if (mode === "pictorial" && withPicture) {
    const gap = Math.max(16, 0.55 * s);
    const size = Math.max(14, Math.min(s, (w - 16 - gap) / total));
    pictureRow = { x: cx - (size * total + gap) / 2, y: y + diagram + 6, size, gap };
  }
  const tw = Math.min(64, 0.3 * w);
  const th = Math.min(42, 0.34 * diagram);
  const bw = Math.min(58, 0.26 * w);
  const bh = Math.min(40, 0.32 * diagram);
  const d = Math.min(0.22 * w, 56);
  return {
    diagram,
    pictureRow,
    top: { x: cx - tw / 2, y: y + diagram - th - 4, width: tw, height: th },
    left: { x: cx - d - bw / 2, y: y + 4, width: bw, height: bh },
    right: { x: cx + d - bw / 2, y: y + 4, width: bw, height: bh },
  };
}

export function drawBond(
  page: PDFPage,
  x: number,
  y: number,
  w: number,
  h: number,
  item: BondItem,
  font: PDFFont,
  theme: PageTheme,
  picture: PDFImage | null,
  withAnswer: boolean,
  mode: BondMode,
): void {
  const ink = color(themeInk(theme, 0.28));
  const geo = bondGeometry(x, y, w, h, item.total, mode, picture !== null);
  const row = geo.pictureRow;
  if (row && picture) {
    for (let i = 0; i < item.total; i++) {
      const px = row.x + i * row.size + (i >= item.partLeft ? row.gap : 0);
      page.drawImage(picture, { x: px, y: row.y, width: row.size, height: row.size });
    }
  }
  const { top, left, right } = geo;
  for (const b of [left, right]) {
    page.drawLine({
      start: { x: top.x + top.width / 2, y: top.y },
      end: { x: b.x + b.width / 2, y: b.y + b.height },
      thickness: 1.2,
      color: ink,
      lineCap: LineCapStyle.Round,
    });
  }
  for (const b of [top, left, right]) {
    page.drawRectangle({ ...b, color: color([1, 1, 1]), borderColor: ink, borderWidth: 1.4 });
  }
  const slots: [BondBox, number | null, number, number][] = [
    [top, item.shown.top, item.total, Math.min(24, 0.62 * top.height)],
    [left, item.shown.left, item.partLeft, Math.min(22, 0.62 * left.height)],
    [right, item.shown.right, item.partRight, Math.min(22, 0.62 * right.height)],
  ];
  for (const [box, shown, value, size] of slots) {
    if (shown === null && !withAnswer) continue;
    const text = String(shown ?? value);
    drawText(page, text, box.x + (box.width - textWidth(font, text, size)) / 2, box.y + (box.height - 0.72 * size) / 2, {
      font,
      size,
      color: shown === null ? answerRed : titleInk,
    });
  }
}

function footerText(params: NumberBondsParams): string {
  if (params.withAnswer) return "答案版（红字为正确答案）";
  if (params.mode === "pictorial") return "数一数，把数字填到空格里吧！";
  return params.range === 20 ? "拆一拆，凑成 10 的好朋友藏在哪里？" : "想一想，缺的那个数是几？";
}

export async function generateNumberBondsPdf(raw: NumberBondsParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeNumberBondsParams(raw);
  const sheet = await setupSkeletonDocument("number-bonds", raw, options);
  const pages = numberBondsPageCount(params);
  const cells = bondCells(params.itemsPerPage);
  const rangeLabel = bondRangeLabel(params);
  for (let i = 0; i < pages; i++) {
    const plan = planBondsPage(params, i);
    const theme = plan.theme;
    const layout: SkeletonPage = {
      title: { cjk: "数的分解与组合", english: "Number Bonds" },
      titleSize: TITLE_SIZE,
      titlePicture: TITLE_PICTURE,
      titleBaseline: TITLE_BASELINE,
      instruction: { cjk: `${rangeLabel} · ${bondModeLabels[params.mode]}`, english: "Number bonds" },
      pageIndex: i,
      pageCount: pages,
      footer: { cjk: footerText(params), english: params.withAnswer ? "Answer key" : "Fill in the bonds." },
      decorate: params.decorate,
    };
    const page = await startSkeletonPage(sheet, theme, layout);
    for (let q = 0; q < plan.items.length; q++) {
      const item = plan.items[q]!;
      const cell = cells[q]!;
      const picture = params.mode === "pictorial" && item.slug ? await sheet.image(item.slug) : null;
      drawBond(page, cell.x, cell.y, cell.width, cell.height, item, sheet.fonts.bold, theme, picture, params.withAnswer, params.mode);
    }
    await finishSkeletonPage(sheet, page, theme, layout);
  }
  return finishSheetDocument(sheet, options);
}

export const numberBondsPdf: SheetBuilder<NumberBondsParams> = { code: "number-bonds", generatePdf: generateNumberBondsPdf };
