import type { PDFImage, PDFPage } from "pdf-lib";
import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { color, themeInk } from "../../framework/document";
import { drawAnswerEllipse, pickCountTopic } from "../../framework/countTopics";
import { mulberry32, shuffle } from "../../framework/random";
import { poolWalk, takeDistinct } from "./pictureDrawings";
import {
  clampChoice,
  clampCount,
  clampTopic,
  drawSkeletonSheet,
  pageSeed,
  rowBoxes,
  seedOr1,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  standardTitle,
  storedCountCap,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface SpotExtraParams extends SheetParams {
  setSize: number;
  rows: number;
}

export const spotExtraDefaults: SpotExtraParams = {
  topic: "random",
  setSize: 5,
  rows: 4,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const spotExtraSetChoices = [4, 5, 6] as const;
export const spotExtraRowChoices = [3, 4] as const;

/** Item topic of a page: another hash than the frame theme's. */
export function spotExtraItemTopic(seed: unknown, page: number, topic: string) {
  return pickCountTopic(seedOr1(seed) * 7919 * 37 + page * 101, topic);
}

export function spotExtraLimit(seed: unknown, topic: string, rows: number, setSize: number): number {
  // A stored topic that no longer exists counts as random, as the document takes it.
  const P = spotExtraItemTopic(seed, 0, clampTopic(topic)).pool.length;
  return Math.max(1, Math.ceil(P / (rows * (setSize + 1))));
}

export function normalizeSpotExtraParams(raw: Partial<SpotExtraParams> | null | undefined): SpotExtraParams {
  const p = { ...spotExtraDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampTopic(p.topic),
    setSize: clampChoice(p.setSize, spotExtraSetChoices, spotExtraDefaults.setSize),
    rows: clampChoice(p.rows, spotExtraRowChoices, spotExtraDefaults.rows),
    count: clampCount(p.count, spotExtraDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

/** The pages the slider offers, so that panel, caption and document agree. */
export function spotExtraPageCount(raw: SpotExtraParams): number {
  const p = normalizeSpotExtraParams(raw);
  return Math.max(1, Math.min(p.count, spotExtraLimit(p.seed, p.topic, p.rows, p.setSize)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface SpotExtraRow {
  left: string[];
  right: string[];
  extraIndex: number;
}

/**
 * The page's rows, top first. A pool with fewer different pictures than a row needs could not
 * fill it; such a row would be left off rather than shown without its extra picture.
 */
export function buildSpotExtraPage(raw: SpotExtraParams, page: number): SpotExtraRow[] {
  const p = normalizeSpotExtraParams(raw);
  const topic = spotExtraItemTopic(p.seed, page, p.topic);
  const per = p.setSize + 1;
  const k = p.rows * per;
  const base = seedOr1(p.seed) * 7919;
  const walk = poolWalk(topic.pool, k, base, page);
  // A small pool runs out before the page's last rows: the walk goes on into the following
  // passes of the pool, so every row the caption counts is drawn.
  const block = Math.floor((page * k) / Math.max(1, topic.pool.length));
  for (let pass = 2; walk.length < k + topic.pool.length && topic.pool.length > 0; pass++) walk.push(...shuffle(topic.pool, mulberry32(base + (block + pass) * 1237)));
  const g = mulberry32(pageSeed(p.seed, page));
  const rows: SpotExtraRow[] = [];
  for (let b = 0; b < p.rows; b++) {
    // The row's share of the window; a key drawn like one already in the row is passed
    // over, so the extra is never a second copy of a left picture.
    const share = takeDistinct(walk.slice(b * per), per);
    if (share.length < per) break;
    const order = shuffle(
      share.map((_, i) => i),
      g,
    );
    const right = order.map((i) => share[i]!);
    rows.push({ left: share.slice(0, p.setSize), right, extraIndex: order.indexOf(p.setSize) });
  }
  return rows;
}

// ---------------------------------------------------------------------------
// 3. Drawing

const ROW_GAP = 12;
export const LEFT_BOX_X = 50;
export const RIGHT_BOX_X = 309.5;
export const BOX_WIDTH = (595 - 100 - 24) / 2;
const INNER = 8;

export interface PictureGroupLayout {
  centres: { x: number; y: number }[];
  size: number;
}

export function pictureGroupLayout(x: number, y: number, width: number, height: number, n: number): PictureGroupLayout {
  const c = n <= 5 ? n : Math.ceil(n / 2);
  const lines = Math.ceil(n / c);
  const cw = (width - 2 * INNER) / c;
  const ch = (height - 2 * INNER) / lines;
  const size = Math.max(18, Math.min(40, 0.78 * Math.min(cw, ch)));
  const top = y + height;
  const centres = Array.from({ length: n }, (_, j) => {
    const line = Math.floor(j / c);
    const m = Math.min(c, n - line * c);
    const shift = ((c - m) * cw) / 2;
    return { x: x + INNER + shift + (j % c) * cw + cw / 2, y: top - INNER - line * ch - ch / 2 };
  });
  return { centres, size };
}

/** Draws the pictures in lines inside the box; a missing picture leaves its place empty. */
export function drawPictureGroup(
  page: PDFPage,
  x: number,
  y: number,
  width: number,
  height: number,
  keys: readonly string[],
  pictures: readonly (PDFImage | null)[],
): PictureGroupLayout {
  const layout = pictureGroupLayout(x, y, width, height, keys.length);
  const s = layout.size;
  layout.centres.forEach((at, j) => {
    const pic = pictures[j];
    if (pic) page.drawImage(pic, { x: at.x - s / 2, y: at.y - s / 2, width: s, height: s });
  });
  return layout;
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "观 察 练 习", english: "Spot Extra" },
  ...standardTitle,
  instruction: { cjk: "右边比左边多了什么？把它圈出来", english: "Circle the extra one" },
  footer: { cjk: "对比一下左右两边，右边多出的物品在哪？把它圈出来！", english: "Circle what's extra on the right." },
  answerFooter: "答案版（红圈为多出的物品）",
};

export async function generateSpotExtraPdf(raw: SpotExtraParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeSpotExtraParams(raw);
  const boxes = rowBoxes(params.rows, ROW_GAP);
  return drawSkeletonSheet("spot-extra", raw, options, params, spotExtraPageCount(params), pageWords, async (page, i, theme, sheet) => {
    const rows = buildSpotExtraPage(params, i);
    const border = { borderColor: color(themeInk(theme, 0.26)), borderWidth: 1 };
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r]!;
      const at = boxes[r]!;
      page.drawRectangle({ x: LEFT_BOX_X, y: at.y, width: BOX_WIDTH, height: at.height, ...border });
      page.drawRectangle({ x: RIGHT_BOX_X, y: at.y, width: BOX_WIDTH, height: at.height, ...border });
      const leftPics = await Promise.all(row.left.map((k) => sheet.image(k)));
      const rightPics = await Promise.all(row.right.map((k) => sheet.image(k)));
      drawPictureGroup(page, LEFT_BOX_X, at.y, BOX_WIDTH, at.height, row.left, leftPics);
      const right = drawPictureGroup(page, RIGHT_BOX_X, at.y, BOX_WIDTH, at.height, row.right, rightPics);
      // The other keys stand on both sides, so with the extra drawn it is still the one extra.
      if (params.withAnswer && rightPics[row.extraIndex]) {
        const c = right.centres[row.extraIndex]!;
        drawAnswerEllipse(page, c.x, c.y, 0.62 * right.size, 0.62 * right.size, 1.6);
      }
    }
  });
}

export const spotExtraPdf: SheetBuilder<SpotExtraParams> = { code: "spot-extra", generatePdf: generateSpotExtraPdf };
