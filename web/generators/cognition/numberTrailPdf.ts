import { LineCapStyle, type PDFPage } from "pdf-lib";
import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { color, drawText, pageHeight, themeInk } from "../../framework/document";
import { mulberry32, pickByHash, shuffle, type Rng } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { clampCount, pageSeed, pageTopicHash, type SheetParams, sheetSwitches, storedCountCap } from "./pictureRowPage";
import { takeDistinct } from "./pictureDrawings";
import { numberTrailTopics, type NumberTrailTopicRow } from "./numberTrailData";
import { clampOwnTopic, drawThemedSheet, type ThemedSheetText } from "./themedPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface NumberTrailParams extends SheetParams {
  trailLength: number;
  boards: number;
  showFirstAsExample: boolean;
}

export const numberTrailDefaults: NumberTrailParams = {
  topic: "random",
  trailLength: 5,
  boards: 6,
  showFirstAsExample: true,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export { numberTrailTopics };
export const numberTrailTopicLabels: Readonly<Record<string, string>> = Object.fromEntries(numberTrailTopics.map((t) => [t.key, t.label]));
export const trailLengthChoices = [3, 4, 5, 6] as const;
export const trailBoardChoices = [4, 6, 9] as const;
export const numberTrailMaxPages = 10;

const pick = <T extends number>(value: unknown, offered: readonly T[], fallback: T): T =>
  typeof value === "number" && (offered as readonly number[]).includes(value) ? (value as T) : fallback;

export function normalizeNumberTrailParams(raw: Partial<NumberTrailParams> | null | undefined): NumberTrailParams {
  const p = { ...numberTrailDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampOwnTopic(p.topic, numberTrailTopics),
    trailLength: pick(p.trailLength, trailLengthChoices, 5),
    boards: pick(p.boards, trailBoardChoices, 6),
    showFirstAsExample: p.showFirstAsExample !== false,
    count: clampCount(p.count, numberTrailDefaults.count, Math.min(numberTrailMaxPages, storedCountCap)),
    ...sheetSwitches(p),
  };
}

export function numberTrailPageCount(raw: NumberTrailParams): number {
  return Math.max(1, normalizeNumberTrailParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface NumberTrailPage {
  theme: NumberTrailTopicRow;
  /** legend[k] carries the number k + 1. */
  legend: string[];
  boardSeeds: number[];
}

export function numberTrailTheme(seed: unknown, page: number, topic: string): NumberTrailTopicRow {
  if (topic === "random") return pickByHash(pageTopicHash(seed, page), numberTrailTopics);
  return numberTrailTopics.find((t) => t.key === topic) ?? numberTrailTopics[0]!;
}

export function buildNumberTrailPage(raw: NumberTrailParams, page: number): NumberTrailPage {
  const p = normalizeNumberTrailParams(raw);
  const base = pageSeed(p.seed, page);
  const g = mulberry32(base);
  const theme = numberTrailTheme(p.seed, page, p.topic);
  // Two legend pictures drawn alike (dice and game die) would leave the order unclear.
  const legend = takeDistinct(shuffle(theme.pool, g), p.trailLength);
  const boardSeeds = Array.from({ length: p.boards }, (_, o) => base * 1009 + o * 37 + 17);
  return { theme, legend, boardSeeds };
}

export interface Area {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** n picture centres on a jittered grid over the area; neighbours stay a picture apart. */
export function jitteredPositions(area: Area, s: number, n: number, rng: Rng): { x: number; y: number }[] {
  const aspect = area.w / Math.max(1, area.h);
  const c = Math.max(1, Math.floor(Math.sqrt(n * aspect) + 0.5));
  const r = Math.max(1, Math.ceil(n / c));
  const cw = area.w / c;
  const ch = area.h / r;
  const jx = 0.85 * Math.max(0, (cw - s) / 2);
  const jy = 0.85 * Math.max(0, (ch - s) / 2);
  const points: { x: number; y: number }[] = [];
  for (let gr = 0; gr < r; gr++) {
    for (let col = 0; col < c; col++) {
      const x = area.x + (col + 0.5) * cw + (rng() - 0.5) * 2 * jx;
      const y = area.y + (gr + 0.5) * ch + (rng() - 0.5) * 2 * jy;
      points.push({ x, y });
    }
  }
  return shuffle(points, rng).slice(0, n);
}

// ---------------------------------------------------------------------------
// 3. Layout

const TITLE_BASELINE = pageHeight - 110;
const LEGEND = { left: 60, right: 535, bottom: 587, top: pageHeight - 175 };
const BOARDS = { left: 60, right: 535, bottom: 120, top: 567 };
const LEGEND_NUMBER_SIZE = 18;
export const trailInk = [0.3, 0.32, 0.38] as const;

export interface BoardLayout {
  /** Cell left and bottom. */
  x: number;
  y: number;
  w: number;
  h: number;
  size: number;
  points: { x: number; y: number }[];
}

/** Layouts tried on a board before the one with the fewest lines over pictures stands. */
export const TRAIL_TRIES = 200;
/** A trail line keeps this far from every picture it does not join. */
export const TRAIL_CLEARANCE = 2;

function segmentMeetsSquare(a: { x: number; y: number }, b: { x: number; y: number }, c: { x: number; y: number }, half: number): boolean {
  // Clip the segment against the square (Liang-Barsky).
  let t0 = 0;
  let t1 = 1;
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const edges: [number, number][] = [
    [-dx, a.x - (c.x - half)],
    [dx, c.x + half - a.x],
    [-dy, a.y - (c.y - half)],
    [dy, c.y + half - a.y],
  ];
  for (const [q, r] of edges) {
    if (q === 0) {
      if (r < 0) return false;
      continue;
    }
    const t = r / q;
    if (q < 0) t0 = Math.max(t0, t);
    else t1 = Math.min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

/** How many (line, picture) pairs of a trail have a line over a picture it does not join. */
export function trailOverPictures(points: readonly { x: number; y: number }[], size: number): number {
  let count = 0;
  for (let k = 0; k + 1 < points.length; k++) {
    for (let j = 0; j < points.length; j++) {
      if (j === k || j === k + 1) continue;
      if (segmentMeetsSquare(points[k]!, points[k + 1]!, points[j]!, size / 2 + TRAIL_CLEARANCE)) count++;
    }
  }
  return count;
}

export function boardLayouts(p: Pick<NumberTrailParams, "boards" | "trailLength">, boardSeeds: readonly number[]): BoardLayout[] {
  const cols = p.boards === 9 ? 3 : 2;
  const rows = p.boards / cols;
  const w = (BOARDS.right - BOARDS.left) / cols;
  const h = (BOARDS.top - BOARDS.bottom) / rows;
  const cap = p.boards === 4 ? 46 : p.boards === 6 ? 38 : 30;
  const size = Math.min(cap, (w - 16) / Math.max(2.2, 0.55 * p.trailLength), (h - 16) / Math.max(2, 0.42 * p.trailLength));
  return boardSeeds.map((bs, o) => {
    const x = BOARDS.left + (o % cols) * w;
    const y = BOARDS.top - (Math.floor(o / cols) + 1) * h;
    const area = { x: x + 12 + size / 2, y: y + 12 + size / 2, w: w - 24 - size, h: h - 24 - size };
    const rng = mulberry32(bs);
    // A trail line drawn over a third picture looks as if it joined it: such a board is laid
    // out again from the same stream.
    let points = jitteredPositions(area, size, p.trailLength, rng);
    let best = points;
    let bestCount = trailOverPictures(points, size);
    for (let t = 1; t < TRAIL_TRIES && bestCount > 0; t++) {
      points = jitteredPositions(area, size, p.trailLength, rng);
      const count = trailOverPictures(points, size);
      if (count < bestCount) {
        best = points;
        bestCount = count;
      }
    }
    return { x, y, w, h, size, points: best };
  });
}

export interface LegendSlot {
  key: string;
  number: number;
  /** Picture's lower-left corner and side. */
  x: number;
  y: number;
  size: number;
  centre: number;
}

export function legendSlots(legend: readonly string[]): LegendSlot[] {
  const slot = (LEGEND.right - LEGEND.left) / legend.length;
  const size = Math.min(42, 0.55 * slot, 41.6);
  return legend.map((key, k) => {
    const centre = LEGEND.left + (k + 0.5) * slot;
    return { key, number: k + 1, x: centre - size / 2, y: 659 - size, size, centre };
  });
}

function drawTrail(page: PDFPage, points: readonly { x: number; y: number }[], dashed: boolean): void {
  for (let k = 0; k + 1 < points.length; k++) {
    page.drawLine({
      start: points[k]!,
      end: points[k + 1]!,
      thickness: 0.9,
      color: color(trailInk),
      lineCap: LineCapStyle.Round,
      dashArray: dashed ? [3, 2] : undefined,
    });
  }
}

export function numberTrailPreloadKeys(): string[] {
  const keys = new Set<string>();
  for (const t of numberTrailTopics) for (const k of [t.start, t.end, ...t.ambient, ...t.pool]) keys.add(k);
  return [...keys];
}

const pageWords: ThemedSheetText = {
  titleEnglish: "Trail",
  titleSize: 24,
  titlePicture: 32,
  titleBaseline: TITLE_BASELINE,
  footer: "看顶部图例的数字顺序，在每个小框里依次连线吧！",
  footerEnglish: "Follow the order shown in the legend.",
  answerFooter: "答案版（灰线为参考连线）",
};

export async function generateNumberTrailPdf(raw: NumberTrailParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeNumberTrailParams(raw);
  const n = params.trailLength;
  const pageOf = (i: number) => ({
    content: buildNumberTrailPage(params, i),
    left: `按 1 → ${n} 的顺序，在每道题里画线连一连`,
    // The fallback font has no arrow.
    leftEnglish: `Connect 1 to ${n} in order on each board`,
  });
  const setup = { tag: "number-trail", raw, options, imageKeys: numberTrailPreloadKeys() };
  return drawThemedSheet(setup, params, numberTrailPageCount(params), pageWords, pageOf, (sheet) => {
    const numberFont = sheet.fonts.cjk ?? sheet.fonts.bold;
    return async (page, content) => {
      const T = content.theme;
      page.drawRectangle({
        x: LEGEND.left,
        y: LEGEND.bottom,
        width: LEGEND.right - LEGEND.left,
        height: LEGEND.top - LEGEND.bottom,
        borderColor: color(themeInk(T, 0.25)),
        borderWidth: 1,
      });
      const slots = legendSlots(content.legend);
      const slotWidth = (LEGEND.right - LEGEND.left) / n;
      for (let k = 1; k < n; k++) {
        const x = LEGEND.left + k * slotWidth;
        page.drawLine({ start: { x, y: 661 }, end: { x, y: 593 }, thickness: 0.6, color: color(themeInk(T, 0.25)) });
      }
      for (const s of slots) {
        const pic = await sheet.image(s.key);
        if (pic) page.drawImage(pic, { x: s.x, y: s.y, width: s.size, height: s.size });
        const label = String(s.number);
        drawText(page, label, s.centre - textWidth(numberFont, label, LEGEND_NUMBER_SIZE) / 2, 595, { font: numberFont, size: LEGEND_NUMBER_SIZE, color: themeInk(T, 0.4) });
      }
      const boards = boardLayouts(params, content.boardSeeds);
      for (const [o, b] of boards.entries()) {
        page.drawRectangle({ x: b.x + 4, y: b.y + 4, width: b.w - 8, height: b.h - 8, borderColor: color(themeInk(T, 0.3)), borderWidth: 1.2 });
        page.drawRectangle({ x: b.x + 7, y: b.y + 7, width: b.w - 14, height: b.h - 14, borderColor: color(themeInk(T, 0.18)), borderWidth: 0.5 });
        if (params.withAnswer) drawTrail(page, b.points, false);
        else if (o === 0 && params.showFirstAsExample) drawTrail(page, b.points, true);
        for (const [k, pt] of b.points.entries()) {
          const pic = await sheet.image(content.legend[k]!);
          if (pic) page.drawImage(pic, { x: pt.x - b.size / 2, y: pt.y - b.size / 2, width: b.size, height: b.size });
        }
      }
    };
  });
}

export const numberTrailPdf: SheetBuilder<NumberTrailParams> = { code: "number-trail", generatePdf: generateNumberTrailPdf };
