import { LineCapStyle, type PDFFont, type PDFPage } from "pdf-lib";
import type { GenerateOptions, RgbFraction, SheetBuilder } from "../../framework/contract";
import { color, drawText, pageWidth, subtitleGrey, titleInk } from "../../framework/document";
import { answerRed } from "../../framework/countTopics";
import { mulberry32, poolWindow } from "../../framework/random";
import { textWidth } from "../../framework/text";
import {
  clampChoice,
  clampCount,
  clampTopic,
  drawSkeletonSheet,
  frameTheme,
  nonIdentityPermutation,
  pageSeed,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  standardTitle,
  storedCountCap,
  topicPoolSize,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type VisualTracingLayout = "linear" | "circular";

export interface VisualTracingParams extends SheetParams {
  layout: VisualTracingLayout;
  itemCount: number;
}

export const visualTracingDefaults: VisualTracingParams = {
  topic: "random",
  layout: "linear",
  itemCount: 5,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const visualTracingLayoutLabels: Readonly<Record<VisualTracingLayout, string>> = { linear: "上下排", circular: "圆周排" };
export const visualTracingItemChoices = [4, 5, 6] as const;

export function visualTracingLimit(topic: string, itemCount: number): number {
  if (topic === "random") return 10;
  return Math.ceil(topicPoolSize(topic, 0) / (itemCount * 2));
}

export function normalizeVisualTracingParams(raw: Partial<VisualTracingParams> | null | undefined): VisualTracingParams {
  const p = { ...visualTracingDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampTopic(p.topic),
    layout: p.layout === "circular" ? "circular" : "linear",
    itemCount: clampChoice(p.itemCount, visualTracingItemChoices, visualTracingDefaults.itemCount),
    // The stored count makes its pages even above the slider's end.
    count: clampCount(p.count, visualTracingDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

export function visualTracingPageCount(raw: VisualTracingParams): number {
  return Math.max(1, normalizeVisualTracingParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface VisualTracingPage {
  topSlugs: string[];
  botSlugs: string[];
  /** Top index → bottom index. */
  match: number[];
  curveSeeds: [number, number, number][];
}

/** Pairings tried on a page, and curve shapes for each, before the least tangled stands. */
export const MATCH_TRIES = 30;
export const SHAPE_TRIES = 15;

export function buildVisualTracingPage(raw: VisualTracingParams, page: number): VisualTracingPage {
  const params = normalizeVisualTracingParams(raw);
  const n = params.itemCount;
  const seed = pageSeed(params.seed, page);
  const g = mulberry32(seed);
  const topic = frameTheme(params.seed, page, params.topic);
  const keys = poolWindow(topic.pool, n * 2, seed, page);
  const layoutOf = params.layout === "circular" ? circularLayout : linearLayout;
  const slugs = { topSlugs: keys.slice(0, n), botSlugs: keys.slice(n, 2 * n) };
  // Curves may cross, but two that run together and part again leave a child not knowing which
  // one goes on: such shapes are drawn again from the same stream, and when one pairing keeps
  // giving them (neighbours swapped bend alike), the pairing is drawn again too.
  let best: VisualTracingPage | null = null;
  let bestFault = Infinity;
  for (let m = 0; m < MATCH_TRIES && bestFault > 0; m++) {
    const match = nonIdentityPermutation(n, g);
    for (let t = 0; t < SHAPE_TRIES; t++) {
      const curveSeeds = Array.from({ length: n }, () => [2 * g() - 1, 2 * g() - 1, 2 * g() - 1] as [number, number, number]);
      const candidate = { ...slugs, match, curveSeeds };
      const fault = tangleOf(layoutOf(candidate).curves);
      if (fault < bestFault) {
        best = candidate;
        bestFault = fault;
      }
      if (fault === 0) break;
    }
  }
  return best!;
}

// ---------------------------------------------------------------------------
// 3. Geometry (pure, so tests can follow each curve)

export interface Point {
  x: number;
  y: number;
}

export type Bezier = [Point, Point, Point, Point];

const MARGIN = 56;
export const LINEAR_TOP_Y = 642;
export const LINEAR_BOTTOM_Y = 175;
export const CIRCLE_CENTRE: Point = { x: pageWidth / 2, y: (842 - 145 + 100) / 2 };
export const CIRCLE_RADIUS = 175;
const CIRCLE_PICTURE = 38;

export interface Station {
  /** Picture centre. */
  at: Point;
  size: number;
  /** Centre of the number badge (starts) or answer box (ends). */
  label: Point;
}

export interface TracingLayout {
  starts: Station[];
  ends: Station[];
  boxWidth: number;
  boxHeight: number;
  /** Per top item, the two halves of its curve. */
  curves: [Bezier, Bezier][];
  /** Per top item, the middle point of its curve. */
  middles: Point[];
}

const lerp = (a: Point, b: Point, t: number): Point => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });

export const BADGE_RADIUS = 10;
/** Gap between a curve's end and the badge or picture it leaves from. */
const CURVE_CLEARANCE = 4;
/** Curves keep this far inside the page frame (inset 26). */
export const CURVE_LEFT = 26 + 10;
export const CURVE_RIGHT = pageWidth - 26 - 10;
// A cubic curve stays inside the hull of its control points, so keeping them between the
// frame's sides keeps the whole curve there.
const inFrame = (x: number) => Math.min(CURVE_RIGHT, Math.max(CURVE_LEFT, x));

export function linearLayout(content: VisualTracingPage): TracingLayout {
  const n = content.topSlugs.length;
  const p = (pageWidth - 2 * MARGIN) / n;
  const s = Math.min(48, 0.62 * p);
  const x = (z: number) => MARGIN + z * p + p / 2;
  const boxHeight = 22;
  const starts = Array.from({ length: n }, (_, z) => ({ at: { x: x(z), y: LINEAR_TOP_Y }, size: s, label: { x: x(z), y: LINEAR_TOP_Y - s / 2 - 12 } }));
  const ends = Array.from({ length: n }, (_, z) => ({
    at: { x: x(z), y: LINEAR_BOTTOM_Y },
    size: s,
    label: { x: x(z), y: LINEAR_BOTTOM_Y - s / 2 - 12 - boxHeight / 2 },
  }));
  // A curve starts under its number badge (not through the digit) and ends over its picture.
  const y0 = LINEAR_TOP_Y - s / 2 - 12 - BADGE_RADIUS - CURVE_CLEARANCE;
  const y1 = LINEAR_BOTTOM_Y + s / 2 + 6;
  const G = y1 - y0;
  const middles: Point[] = [];
  const curves = content.match.map((I, Z): [Bezier, Bezier] => {
    const [s0, s1, s2] = content.curveSeeds[Z]!;
    const d = (Z + I) % 2 === 0 ? 1 : -1;
    const f = 1.4 * p + 0.6 * p * Math.abs(s0);
    const mx = Math.min(pageWidth - MARGIN - 0.3 * p, Math.max(MARGIN + 0.3 * p, (x(Z) + x(I)) / 2 + d * f + 0.5 * p * s1));
    const mid = y0 + 0.5 * G;
    const M = { x: mx, y: mid };
    middles.push(M);
    return [
      [{ x: x(Z), y: y0 }, { x: inFrame(x(Z) + 0.7 * d * f + 0.3 * p * s0), y: y0 + 0.22 * G }, { x: inFrame(mx + 0.5 * d * p), y: mid - 0.1 * G }, M],
      [M, { x: inFrame(mx - 0.5 * d * p), y: mid + 0.1 * G }, { x: inFrame(x(I) - 0.7 * d * f + 0.3 * p * s2), y: y0 + 0.78 * G }, { x: x(I), y: y1 }],
    ];
  });
  return { starts, ends, boxWidth: 28, boxHeight, curves, middles };
}

export function circularLayout(content: VisualTracingPage): TracingLayout {
  const n = content.topSlugs.length;
  const C = CIRCLE_CENTRE;
  const R = CIRCLE_RADIUS;
  const ray = (k: number, r: number): Point => {
    const a = (2 * Math.PI * k) / (2 * n) - Math.PI / 2;
    return { x: C.x + r * Math.cos(a), y: C.y + r * Math.sin(a) };
  };
  const starts = Array.from({ length: n }, (_, o) => ({ at: ray(2 * o, R), size: CIRCLE_PICTURE, label: ray(2 * o, R + 37) }));
  const ends = Array.from({ length: n }, (_, o) => ({ at: ray(2 * o + 1, R), size: CIRCLE_PICTURE, label: ray(2 * o + 1, R + 35) }));
  const middles: Point[] = [];
  const curves = content.match.map((a, o): [Bezier, Bezier] => {
    const [s0, s1, s2] = content.curveSeeds[o]!;
    // Curves leave from the inner edge of each picture, not from its middle.
    const inner = R - CIRCLE_PICTURE / 2 - CURVE_CLEARANCE;
    const V = ray(2 * o, inner);
    const W = ray(2 * a + 1, inner);
    const ux = W.x - V.x;
    const uy = W.y - V.y;
    const len = Math.hypot(ux, uy) || 1;
    const nx = -uy / len;
    const ny = ux / len;
    const d = (o + a) % 2 === 0 ? 1 : -1;
    const L = R * (0.55 + 0.2 * Math.abs(s0));
    let M = { x: (V.x + W.x) / 2 + d * nx * L + 0.12 * R * s1, y: (V.y + W.y) / 2 + d * ny * L + 0.12 * R * s2 };
    const far = Math.hypot(M.x - C.x, M.y - C.y);
    if (far > 0.85 * R) M = lerp(C, M, (0.85 * R) / far);
    middles.push(M);
    const k = (t: number) => ({ x: t * R * d * nx, y: t * R * d * ny });
    const add = (p: Point, q: Point): Point => ({ x: p.x + q.x, y: p.y + q.y });
    const sub = (p: Point, q: Point): Point => ({ x: p.x - q.x, y: p.y - q.y });
    return [
      [V, add(lerp(V, M, 0.45), k(0.18)), add(M, k(0.1)), M],
      [M, sub(M, k(0.1)), sub(lerp(W, M, 0.45), k(0.18)), W],
    ];
  });
  return { starts, ends, boxWidth: 26, boxHeight: 20, curves, middles };
}

export const BEZIER_SEGMENTS = 36;

/** Two curves closer than this read as one line. */
export const CURVE_APART = 6;
/** The flattest crossing that still reads as a crossing. */
export const CROSSING_ANGLE = (35 * Math.PI) / 180;

/** The points at which a curve's straight pieces meet, as drawn. */
export function curvePoints([first, second]: [Bezier, Bezier]): Point[] {
  const out: Point[] = [];
  for (const half of [first, second]) for (let k = out.length === 0 ? 0 : 1; k <= BEZIER_SEGMENTS; k++) out.push(bezierPoint(half, k / BEZIER_SEGMENTS));
  return out;
}

function segmentDistance(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const l = dx * dx + dy * dy;
  const t = l === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / l));
  return Math.hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

function crosses(a: Point, b: Point, c: Point, d: Point): boolean {
  const side = (p: Point, q: Point, r: Point) => (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

const GRID_CELL = 16;
// Cells on and well beyond the page: x and y cells from -512 to 511 (a
// key shared by two far cells only adds pieces to measure, never hides one).
const cellKey = (cx: number, cy: number) => (cx + 512) * 1024 + (cy + 512);

/**
 * How far the curves run together, in points of length: along each curve, every stretch that
 * stays within CURVE_APART of another curve counts, except what a clean crossing needs
 * (a crossing at CROSSING_ANGLE or steeper keeps them that close for at most
 * 2 × CURVE_APART / sin angle). A stretch that comes that close without crossing counts whole.
 */
export function tangleOf(curves: readonly [Bezier, Bezier][]): number {
  const lines = curves.map(curvePoints);
  // Every piece's box grown by CURVE_APART, filed in a grid of cells: a point is measured only
  // against the pieces whose grown box holds its cell, not against every piece of the other line.
  // This is the inner loop of every shape a page tries.
  const grids = lines.map((l) => {
    const cells = new Map<number, number[]>();
    for (let k = 1; k < l.length; k++) {
      const a = l[k - 1]!;
      const b = l[k]!;
      const cx0 = Math.floor((Math.min(a.x, b.x) - CURVE_APART) / GRID_CELL);
      const cx1 = Math.floor((Math.max(a.x, b.x) + CURVE_APART) / GRID_CELL);
      const cy0 = Math.floor((Math.min(a.y, b.y) - CURVE_APART) / GRID_CELL);
      const cy1 = Math.floor((Math.max(a.y, b.y) + CURVE_APART) / GRID_CELL);
      for (let cx = cx0; cx <= cx1; cx++)
        for (let cy = cy0; cy <= cy1; cy++) {
          const key = cellKey(cx, cy);
          const list = cells.get(key);
          if (list) list.push(k);
          else cells.set(key, [k]);
        }
    }
    return cells;
  });
  const allowed = (2 * CURVE_APART) / Math.sin(CROSSING_ANGLE) + 1;
  let fault = 0;
  for (let i = 0; i < lines.length; i++) {
    for (let j = 0; j < lines.length; j++) {
      if (i === j) continue;
      const A = lines[i]!;
      const B = lines[j]!;
      const cells = grids[j]!;
      const near = A.map((p) => {
        const pieces = cells.get(cellKey(Math.floor(p.x / GRID_CELL), Math.floor(p.y / GRID_CELL)));
        if (!pieces) return false;
        for (const k of pieces) if (segmentDistance(p, B[k - 1]!, B[k]!) < CURVE_APART) return true;
        return false;
      });
      if (!near.includes(true)) continue;
      let k = 0;
      while (k < A.length) {
        if (!near[k]) {
          k++;
          continue;
        }
        let length = 0;
        let e = k;
        while (e + 1 < A.length && near[e + 1]) {
          length += Math.hypot(A[e + 1]!.x - A[e]!.x, A[e + 1]!.y - A[e]!.y);
          e++;
        }
        // The pieces into and out of the stretch count too: a crossing may lie on them.
        let crossed = false;
        for (let q = Math.max(0, k - 1); q < Math.min(A.length - 1, e + 1); q++)
          for (let m = 1; m < B.length; m++) {
            if (!crosses(A[q]!, A[q + 1]!, B[m - 1]!, B[m]!)) continue;
            crossed = true;
            const angle = Math.abs(Math.atan2(A[q + 1]!.y - A[q]!.y, A[q + 1]!.x - A[q]!.x) - Math.atan2(B[m]!.y - B[m - 1]!.y, B[m]!.x - B[m - 1]!.x)) % Math.PI;
            const acute = Math.min(angle, Math.PI - angle);
            if (acute < CROSSING_ANGLE) fault += (CROSSING_ANGLE - acute) * 100;
          }
        if (!crossed) fault += Math.max(length, 1);
        else if (length > allowed) fault += length - allowed;
        k = e + 1;
      }
    }
  }
  return fault;
}
export const curveInk: RgbFraction = [0.18, 0.2, 0.25];

export function bezierPoint([p0, p1, p2, p3]: Bezier, t: number): Point {
  const u = 1 - t;
  const a = u * u * u;
  const b = 3 * u * u * t;
  const c = 3 * u * t * t;
  const e = t * t * t;
  return { x: a * p0.x + b * p1.x + c * p2.x + e * p3.x, y: a * p0.y + b * p1.y + c * p2.y + e * p3.y };
}

/** The cubic curve as 36 straight pieces. */
export function drawBezierPolyline(page: PDFPage, p0: Point, p1: Point, p2: Point, p3: Point): void {
  const curve: Bezier = [p0, p1, p2, p3];
  let prev = p0;
  for (let k = 1; k <= BEZIER_SEGMENTS; k++) {
    const next = bezierPoint(curve, k / BEZIER_SEGMENTS);
    page.drawLine({ start: prev, end: next, thickness: 1, color: color(curveInk), lineCap: LineCapStyle.Round });
    prev = next;
  }
}

// ---------------------------------------------------------------------------
// 4. Drawing

const NUMBER_SIZE = 12;

function drawNumber(page: PDFPage, font: PDFFont, n: number, at: Point, ink: RgbFraction): void {
  const text = String(n);
  drawText(page, text, at.x - textWidth(font, text, NUMBER_SIZE) / 2, at.y - 0.36 * NUMBER_SIZE, { font, size: NUMBER_SIZE, color: ink });
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "视 觉 追 踪", english: "Visual Tracing" },
  ...standardTitle,
  instruction: { cjk: "沿着曲线追踪，写出每个终点对应的起点编号", english: "Trace and label" },
  footer: { cjk: "用眼睛沿着曲线慢慢追踪，把对应的起点编号写在格子里！", english: "Trace each line and label." },
  answerFooter: "答案版（红字为正确编号）",
};

export async function generateVisualTracingPdf(raw: VisualTracingParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeVisualTracingParams(raw);
  return drawSkeletonSheet("visual-tracing", raw, options, params, visualTracingPageCount(params), pageWords, async (page, i, _theme, sheet) => {
    const bold = sheet.fonts.bold;
    const content = buildVisualTracingPage(params, i);
    const layout = params.layout === "circular" ? circularLayout(content) : linearLayout(content);
    const picture = async (slug: string, st: Station) => {
      const img = await sheet.image(slug);
      if (img) page.drawImage(img, { x: st.at.x - st.size / 2, y: st.at.y - st.size / 2, width: st.size, height: st.size });
      return img !== null;
    };
    const startDrawn: boolean[] = [];
    for (let z = 0; z < layout.starts.length; z++) {
      const st = layout.starts[z]!;
      startDrawn.push(await picture(content.topSlugs[z]!, st));
      page.drawCircle({ x: st.label.x, y: st.label.y, size: BADGE_RADIUS, borderColor: color(subtitleGrey), borderWidth: 1 });
      drawNumber(page, bold, z + 1, st.label, titleInk);
    }
    // Which top item ends at each bottom item.
    const startOf = new Map(content.match.map((b, t) => [b, t]));
    for (let z = 0; z < layout.ends.length; z++) {
      const st = layout.ends[z]!;
      const endDrawn = await picture(content.botSlugs[z]!, st);
      page.drawRectangle({
        x: st.label.x - layout.boxWidth / 2,
        y: st.label.y - layout.boxHeight / 2,
        width: layout.boxWidth,
        height: layout.boxHeight,
        borderColor: color(subtitleGrey),
        borderWidth: 1,
      });
      // A path from or to an empty place joins no two pictures: its end gets no number.
      const from = startOf.get(z)!;
      if (params.withAnswer && endDrawn && startDrawn[from]) drawNumber(page, bold, from + 1, st.label, answerRed);
    }
    if (params.layout === "circular") {
      page.drawCircle({ x: CIRCLE_CENTRE.x, y: CIRCLE_CENTRE.y, size: 0.66 * CIRCLE_RADIUS, borderColor: color([0.55, 0.55, 0.6]), borderWidth: 0.6 });
    }
    for (const [first, second] of layout.curves) {
      drawBezierPolyline(page, ...first);
      drawBezierPolyline(page, ...second);
    }
  });
}

export const visualTracingPdf: SheetBuilder<VisualTracingParams> = { code: "visual-tracing", generatePdf: generateVisualTracingPdf };
