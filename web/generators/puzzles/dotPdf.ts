// The dot sheet's document: params, content and drawing. Its panel and record are in
// dot.tsx, so the document worker loads this without the page's UI.
import { LineCapStyle, type PDFPage } from "pdf-lib";
import type { GenerateOptions, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawFooterCaption,
  drawText,
  finishSheetDocument,
  pageHeight,
  setupSheetDocument,
  type SheetDocument,
} from "../../framework/document";
import { pickByHash, seedOr1 } from "../../framework/random";
import { dotThemes, type DotLevel, type DotTheme } from "./dotData";
import { dotShapes, type DotStroke, type Point } from "./dotFigures";
import { storedSeed } from "../../framework/storedParams";
import { startSheetPage } from "../../framework/sheetPage";

export { dotThemes, svgDotShapes, type DotLevel, type DotTheme } from "./dotData";
export {
  dotShapes,
  normalizePoints,
  samplePathFigure,
  samplePathPoints,
  type DotFigure,
  type DotShape,
  type DotStroke,
  type Point,
} from "./dotFigures";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface DotParams {
  difficulty: DotLevel;
  themeKey: string;
  count: number;
  withAnswer: boolean;
  seed: number;
  [key: string]: unknown;
}

export const dotDefaults: DotParams = {
  difficulty: "easy",
  themeKey: "random",
  count: 7,
  withAnswer: false,
  seed: 1,
};

export const dotLevels: ReadonlyArray<{ value: DotLevel; label: string; range: string }> = [
  { value: "easy", label: "简单", range: "8-15 点" },
  { value: "medium", label: "中等", range: "16-25 点" },
  { value: "hard", label: "困难", range: "26-30 点" },
];
export const dotCountRange = [1, 20] as const;

const themeByKey = new Map(dotThemes.map((t) => [t.key, t]));
const range = (from: number, to: number) => Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => from + i);

/** Stored records may hold what the panel never offers; bring them into its ranges. */
export function normalizeDotParams(raw: Partial<DotParams> | null | undefined): DotParams {
  const p = { ...dotDefaults, ...(raw ?? {}) };
  const count = typeof p.count === "number" && Number.isFinite(p.count) ? Math.round(p.count) : dotDefaults.count;
  return {
    ...p,
    difficulty: dotLevels.some((l) => l.value === p.difficulty) ? p.difficulty : "easy",
    themeKey: typeof p.themeKey === "string" && themeByKey.has(p.themeKey) ? p.themeKey : "random",
    count: Math.min(dotCountRange[1], Math.max(dotCountRange[0], count)),
    withAnswer: p.withAnswer === true,
    seed: storedSeed(p.seed),
  };
}

export function dotPageCount(raw: DotParams): number {
  return Math.max(1, normalizeDotParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content: themes and dot positions (the figures are in dotFigures.ts)

export function dotThemesOf(level: DotLevel): DotTheme[] {
  return dotThemes.filter((t) => t.level === level);
}

export function pickDotTheme(hash: number, level: DotLevel): DotTheme {
  const list = dotThemesOf(level);
  return list.length > 0 ? pickByHash(hash, list) : dotThemes[0]!;
}

/** The theme of every page; a fixed theme key wins over the seed. */
export function dotPageThemes(raw: DotParams): DotTheme[] {
  const p = normalizeDotParams(raw);
  const chosen = p.themeKey !== "random" ? themeByKey.get(p.themeKey) : undefined;
  return range(0, p.count - 1).map((i) => chosen ?? pickDotTheme(seedOr1(p.seed) * 37 + i * 101, p.difficulty));
}

export const DOT_BOX = { x: 60, y: 145, w: 475, h: 527 } as const;
const FIT = 0.85;

/** Scale and centre page-space points (y up) into the dot box. */
export function fitDots(points: readonly Point[]): Point[] {
  if (points.length === 0) return [];
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  const spanX = Math.max(...xs) - minX || 1;
  const spanY = Math.max(...ys) - minY || 1;
  const cx = minX + spanX / 2;
  const cy = minY + spanY / 2;
  const s = Math.min(DOT_BOX.w / spanX, DOT_BOX.h / spanY) * FIT;
  return points.map(([x, y]) => [DOT_BOX.x + DOT_BOX.w / 2 - cx * s + x * s, DOT_BOX.y + DOT_BOX.h / 2 - cy * s + y * s]);
}

export interface DotPage {
  theme: DotTheme;
  /** Dot k is dots[k - 1], in page points. */
  dots: Point[];
  /** The runs of dots the answer line joins. */
  strokes: DotStroke[];
}

export function makeDotPage(raw: DotParams, pageIndex: number): DotPage {
  const theme = dotPageThemes(raw)[pageIndex] ?? dotPageThemes(raw)[0]!;
  const shape = dotShapes[theme.shapeKey];
  const figure = shape ? shape.figure(theme.points) : { points: [], strokes: [] };
  return { theme, dots: fitDots(figure.points.map(([x, y]) => [x, -y])), strokes: figure.strokes };
}

/** The answer line's segments: consecutive dots of each stroke, and back to its first when closed. */
export function answerSegments(dots: readonly Point[], strokes: readonly DotStroke[]): [Point, Point][] {
  const out: [Point, Point][] = [];
  for (const st of strokes) {
    for (let k = 0; k + 1 < st.length; k++) out.push([dots[st.start + k]!, dots[st.start + k + 1]!]);
    if (st.closed && st.length > 2) out.push([dots[st.start + st.length - 1]!, dots[st.start]!]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = pageHeight - 110;
const TITLE_PICTURE = 32;
const SUBTITLE_BASELINE = 704;
const BRAND_BASELINE = 55;
const AUTHOR_BASELINE = 40;
const DOT_RADIUS = 3;
const RESTART_RING = 5.5;
const NUMBER_SIZE = 11;
const LINE_WIDTH = 1.8;
const dotInk: RgbFraction = [0.16, 0.16, 0.16];
const numberInk: RgbFraction = [0.08, 0.24, 0.63];
const answerInk: RgbFraction = [0.86, 0.15, 0.15];

/** Where a number's box stands from its dot, in the order tried: upper right first. */
const NUMBER_OFFSETS: readonly ((w: number) => Point)[] = [
  () => [6, 5],
  (w) => [-6 - w, 5],
  () => [6, -13],
  (w) => [-6 - w, -13],
  () => [7, -4],
  (w) => [-7 - w, -4],
  (w) => [-w / 2, 7],
  (w) => [-w / 2, -15],
];
/** How much nearer its own dot than any other a number's centre must be (pt). */
const NEARER_MARGIN = 1;
/** The ink of an 11 pt number above and below its baseline. */
const NUMBER_RISE = 8.5;
const NUMBER_DROP = 0.5;

interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

function segmentHitsBox([[ax, ay], [bx, by]]: readonly [Point, Point], b: Box): boolean {
  // clip the segment to the box (Liang–Barsky)
  let t0 = 0;
  let t1 = 1;
  const dx = bx - ax;
  const dy = by - ay;
  for (const [p, q] of [[-dx, ax - b.x0], [dx, b.x1 - ax], [-dy, ay - b.y0], [dy, b.y1 - ay]] as const) {
    if (p === 0) {
      if (q < 0) return false;
    } else {
      const t = q / p;
      if (p < 0) t0 = Math.max(t0, t);
      else t1 = Math.min(t1, t);
      if (t0 > t1) return false;
    }
  }
  return true;
}

/**
 * The baseline start of each dot's number: upper right of the dot unless the answer line, another dot
 * or another number would cross it there; then the first place round the dot that is clear, else the
 * one crossed least. The same in both versions, so the answer key's lines never run through a number.
 */
export function numberPlaces(dots: readonly Point[], strokes: readonly DotStroke[], widthOf: (label: string) => number): Point[] {
  const segments = answerSegments(dots, strokes);
  const half = LINE_WIDTH / 2 + 0.5;
  const placed: Box[] = [];
  return dots.map(([x, y], k) => {
    const w = widthOf(String(k + 1));
    let best: Point = [x + 6, y + 5];
    let bestCost = Infinity;
    for (const offset of NUMBER_OFFSETS) {
      const [ox, oy] = offset(w);
      const box: Box = { x0: x + ox, y0: y + oy - NUMBER_DROP, x1: x + ox + w, y1: y + oy + NUMBER_RISE };
      const grown: Box = { x0: box.x0 - half, y0: box.y0 - half, x1: box.x1 + half, y1: box.y1 + half };
      let cost = 0;
      for (const sg of segments) if (segmentHitsBox(sg, grown)) cost += 10;
      dots.forEach(([dx, dy], j) => {
        if (j !== k && dx > box.x0 - DOT_RADIUS && dx < box.x1 + DOT_RADIUS && dy > box.y0 - DOT_RADIUS && dy < box.y1 + DOT_RADIUS) cost += 10;
      });
      for (const o of placed) if (box.x0 < o.x1 && box.x1 > o.x0 && box.y0 < o.y1 && box.y1 > o.y0) cost += 100;
      // A number nearer a neighbouring dot than its own reads as the neighbour's.
      const mx = (box.x0 + box.x1) / 2;
      const my = (box.y0 + box.y1) / 2;
      const own = Math.hypot(mx - x, my - y);
      if (dots.some(([dx, dy], j) => j !== k && Math.hypot(mx - dx, my - dy) <= own + NEARER_MARGIN)) cost += 10;
      if (cost < bestCost) [best, bestCost] = [[x + ox, y + oy], cost];
      if (cost === 0) break;
    }
    placed.push({ x0: best[0], y0: best[1] - NUMBER_DROP, x1: best[0] + w, y1: best[1] + NUMBER_RISE });
    return best;
  });
}

function drawDots(sheet: SheetDocument, page: PDFPage, dots: readonly Point[], strokes: readonly DotStroke[], withAnswer: boolean): void {
  if (withAnswer) {
    for (const [[x, y], [nx, ny]] of answerSegments(dots, strokes)) {
      page.drawLine({ start: { x, y }, end: { x: nx, y: ny }, thickness: LINE_WIDTH, color: color(answerInk), lineCap: LineCapStyle.Round });
    }
  }
  // a figure of several strokes: a ring round the dot where the pencil starts again
  const restarts = new Set(strokes.slice(1).map((st) => st.start));
  const places = numberPlaces(dots, strokes, (label) => sheet.fonts.bold.widthOfTextAtSize(label, NUMBER_SIZE));
  dots.forEach(([x, y], k) => {
    if (restarts.has(k)) page.drawCircle({ x, y, size: RESTART_RING, borderColor: color(dotInk), borderWidth: 0.8 });
    page.drawCircle({ x, y, size: DOT_RADIUS, color: color(dotInk) });
    const [nx, ny] = places[k]!;
    drawText(page, String(k + 1), nx, ny, { font: sheet.fonts.bold, size: NUMBER_SIZE, color: numberInk });
  });
}

// Helvetica has no arrows, so the fallback spells the order out.
const englishSubtitle = "Connect 1 - 2 - 3 ... in order";
// figures of several strokes tell the child where the pencil lifts
const RESTART_HINT = "，圈着的点另起一笔";
const RESTART_HINT_EN = ", start again at a ringed dot";

export async function generateDotPdf(raw: DotParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeDotParams(raw);
  const { withAnswer } = params;
  const imageKeys = dotThemes.flatMap((t) => [t.start, t.end, ...t.ambient]);
  const sheet = await setupSheetDocument({
    tag: "dot",
    params: raw,
    options,
    imageKeys,
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[dot] embed_emoji_failed emoji=${key}`,
  });
  const { cjk } = sheet.fonts;
  const pages = dotPageCount(params);
  for (let i = 0; i < pages; i++) {
    const { theme, dots, strokes } = makeDotPage(params, i);
    const page = await startSheetPage(sheet, theme, {
      frame: true,
      title: {
        cjkText: theme.title,
        englishText: "Connect the Dots",
        baseline: TITLE_BASELINE,
        pictureSize: TITLE_PICTURE,
        decorate: true,
      },
      subtitle: {
        left: cjk
          ? withAnswer
            ? "答案版（红色为参考连线）"
            : `用笔把 1 → 2 → 3 …… 连起来${strokes.length > 1 ? RESTART_HINT : ""}`
          : withAnswer
            ? "Answer (red lines)"
            : `${englishSubtitle}${strokes.length > 1 ? RESTART_HINT_EN : ""}`,
        right: cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`,
        baseline: SUBTITLE_BASELINE,
        decorate: true,
      },
    });
    drawDots(sheet, page, dots, strokes, withAnswer);
    await drawFooterCaption(
      sheet,
      page,
      theme,
      withAnswer ? "答案版（红色为参考连线）" : "猜一猜，连完是什么？",
      withAnswer ? "Answer Key" : "Guess what it is when finished!",
      true,
    );
    drawBrandLines(sheet, page, "Mirelo · Notes for childhood", BRAND_BASELINE, AUTHOR_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

export const dotPdf: SheetBuilder<DotParams> = { code: "dot", generatePdf: generateDotPdf };
