// The figures of the dot-to-dot sheet: formula, fixed and path figures, each with the strokes
// its answer line draws.
import { svgPathProperties } from "svg-path-properties";
import { svgDotShapes } from "./dotData";

export type Point = readonly [number, number];

/** Centre on the bounding box and scale the longer side to 2 (−1..1). */
export function normalizePoints(points: readonly Point[]): Point[] {
  if (points.length === 0) return [];
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  const w = Math.max(...xs) - minX || 1;
  const h = Math.max(...ys) - minY || 1;
  const cx = minX + w / 2;
  const cy = minY + h / 2;
  const s = 2 / Math.max(w, h);
  return points.map(([x, y]) => [(x - cx) * s, (y - cy) * s]);
}

/** A run of dots joined in order: dots start .. start + length - 1, and back to the first when closed. */
export interface DotStroke {
  start: number;
  length: number;
  closed: boolean;
}

/** A figure's dots with the strokes the answer line draws. */
export interface DotFigure {
  points: Point[];
  strokes: DotStroke[];
}

const oneStroke = (points: Point[]): DotFigure => ({ points, strokes: points.length > 0 ? [{ start: 0, length: points.length, closed: true }] : [] });

/** Subpaths of an absolute path ("M…" up to the next "M"). */
const subpathsOf = (d: string): string[] => d.split(/(?=M)/).map((p) => p.trim()).filter((p) => p.length > 0);
const numbersOf = (p: string): number[] => (p.match(/-?\d*\.?\d+(?:e-?\d+)?/gi) ?? []).map(Number);

/** The corners of a subpath of straight lines only, or null for one with curves or arcs. */
function polygonCorners(p: string): Point[] | null {
  if (!/^[MLZ\d\s.,-]+$/i.test(p)) return null;
  const v = numbersOf(p);
  const pts: Point[] = [];
  for (let i = 0; i + 1 < v.length; i += 2) pts.push([v[i]!, v[i + 1]!]);
  return pts;
}

/**
 * n dots along a path and its strokes (one per subpath; a subpath is closed when it ends in Z or
 * where it began). Dots lie at equal arc length over all subpaths, the last one short of the end;
 * a path of straight lines with exactly n corners in all puts one dot on each corner instead,
 * so that a drawn figure can place every dot.
 * Example: samplePathFigure("M0 0 L10 0 L10 10 Z", 3) gives the three corners, one closed stroke.
 */
export function samplePathFigure(d: string, n: number): DotFigure {
  const none: DotFigure = { points: [], strokes: [] };
  if (!(n >= 2)) return none;
  const subpaths = subpathsOf(d);
  const corners = subpaths.map(polygonCorners);
  if (corners.every((c) => c !== null) && corners.reduce((k, c) => k + c!.length, 0) === n) {
    const strokes: DotStroke[] = [];
    let start = 0;
    corners.forEach((c, i) => {
      strokes.push({ start, length: c!.length, closed: c!.length > 2 && /z\s*$/i.test(subpaths[i]!) });
      start += c!.length;
    });
    return { points: normalizePoints(corners.flat() as Point[]), strokes };
  }
  let parts: { path: InstanceType<typeof svgPathProperties>; length: number; closed: boolean }[];
  let total: number;
  try {
    parts = subpaths.map((p) => {
      const path = new svgPathProperties(p);
      const length = path.getTotalLength();
      const a = path.getPointAtLength(0);
      const b = path.getPointAtLength(length);
      return { path, length, closed: /z\s*$/i.test(p) || Math.hypot(a.x - b.x, a.y - b.y) < 0.5 };
    });
    total = parts.reduce((k, p) => k + p.length, 0);
  } catch {
    parts = [];
    total = NaN;
  }
  if (!Number.isFinite(total) || total <= 0) {
    console.warn("[dot-shapes] path has zero length:", d.slice(0, 40));
    return none;
  }
  const out: Point[] = [];
  const strokes: DotStroke[] = [];
  let part = 0;
  let before = 0;
  let strokePart = -1;
  for (let r = 0; r < n; r++) {
    const at = (r * total) / n;
    while (part < parts.length - 1 && at >= before + parts[part]!.length) before += parts[part++]!.length;
    if (part !== strokePart) {
      strokes.push({ start: r, length: 0, closed: parts[part]!.closed });
      strokePart = part;
    }
    strokes[strokes.length - 1]!.length++;
    const pt = parts[part]!.path.getPointAtLength(at - before);
    out.push([pt.x, pt.y]);
  }
  // a stroke of one or two dots has nothing to close
  for (const st of strokes) if (st.length < 3) st.closed = false;
  return { points: normalizePoints(out), strokes };
}

/** n points at equal arc length over all subpaths, the last one short of the end. */
export function samplePathPoints(d: string, n: number): Point[] {
  return samplePathFigure(d, n).points;
}

const { cos, sin, PI } = Math;
const range = (from: number, to: number) => Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => from + i);

function circle(n: number): Point[] {
  return range(0, n - 1).map((k) => {
    const a = (2 * PI * k) / n - PI / 2;
    return [cos(a), sin(a)];
  });
}

const heartAt = (a: number): Point => [(16 * sin(a) ** 3) / 17, -(13 * cos(a) - 5 * cos(2 * a) - 2 * cos(3 * a) - cos(4 * a)) / 17];

/**
 * The heart curve from its leftmost point (a = -π/2), dots at equal arc length within each
 * quarter (left, dip, right, tip), so the dip and the tip are dots and none crowd them.
 */
function heart(n: number): Point[] {
  const steps = 2000;
  const curve = range(0, steps).map((i) => heartAt(-PI / 2 + (2 * PI * i) / steps));
  const along = [0];
  for (let i = 1; i <= steps; i++) along.push(along[i - 1]! + Math.hypot(curve[i]![0] - curve[i - 1]![0], curve[i]![1] - curve[i - 1]![1]));
  const at = (s: number): Point => {
    let i = along.findIndex((v) => v >= s);
    if (i <= 0) return curve[Math.max(0, i)]!;
    const t = (s - along[i - 1]!) / (along[i]! - along[i - 1]! || 1);
    return [curve[i - 1]![0] + t * (curve[i]![0] - curve[i - 1]![0]), curve[i - 1]![1] + t * (curve[i]![1] - curve[i - 1]![1])];
  };
  // quarter ends: the dip (a = 0), the right side (π/2), the tip (π)
  const mark = [0, along[steps / 4]!, along[steps / 2]!, along[(3 * steps) / 4]!, along[steps]!];
  const upper = mark[1]! - mark[0]!;
  const lower = mark[3]! - mark[2]!;
  const half = Math.floor(n / 2);
  const perUpper = Math.max(1, Math.min(half - 1, Math.round((half * upper) / (upper + lower))));
  const counts = [perUpper, perUpper, half - perUpper, n - half - perUpper];
  const out: Point[] = [];
  counts.forEach((k, q) => {
    for (let j = 0; j < k; j++) out.push(at(mark[q]! + ((mark[q + 1]! - mark[q]!) * j) / k));
  });
  return out;
}

/** A butterfly seen from above: four wings round a slim body, larger above; one dot per angle step. */
function butterfly(n: number): Point[] {
  return range(0, n - 1).map((k) => {
    const a = (2 * PI * k) / n;
    const wing = Math.abs(sin(2 * a)) ** 0.8;
    const r = (0.28 + 0.72 * wing) * (sin(a) < 0 ? 1 : 0.78);
    return [r * cos(a), r * sin(a)];
  });
}

function star(t: number): Point[] {
  return range(0, 2 * t - 1).map((k) => {
    const r = k % 2 === 0 ? 1 : 0.42;
    const th = PI / 2 - (k * PI) / t;
    return [r * cos(th), -r * sin(th)];
  });
}


function crown(s: number): Point[] {
  const pts: Point[] = [[-1, 0.4], [-0.5, 0.4], [0.5, 0.4], [1, 0.4]];
  for (let i = s - 1; i >= 0; i--) {
    pts.push([(2 * i) / (s - 1) - 1, -0.7]);
    if (i > 0) pts.push([(2 * (i - 0.5)) / (s - 1) - 1, -0.1]);
  }
  return pts;
}

const ellipse = (ks: number[], angle: (k: number) => number, rx: number, ry: number, dx = 0, dy = 0): Point[] =>
  ks.map((k) => [rx * cos(angle(k)) + dx, ry * sin(angle(k)) + dy]);

const house: Point[] = [[-0.6, 0.6], [0.6, 0.6], [0.6, -0.1], [0.85, -0.1], [0, -0.85], [-0.85, -0.1], [-0.6, -0.1]];

// Fixed figures, y downwards, each one closed outline that never crosses itself.

// bottom of the body left to right, the tail, the top right to left
const fish: Point[] = [
  ...ellipse(range(0, 8), (k) => PI - (k * PI) / 9, 1, 0.55),
  [1.05, 0.08], [1.4, 0.5], [1.4, -0.5], [1.05, -0.08],
  ...ellipse(range(1, 8), (k) => -(k * PI) / 9, 1, 0.55),
].map(([x, y]) => [x * 0.7, y]);

const cat: Point[] = (() => {
  const ring = ellipse(range(0, 19), (k) => (2 * PI * k) / 20 - PI / 2, 0.85, 0.85);
  return [[-0.55, -0.85], [-0.35, -1], [-0.15, -0.7], [0.15, -0.7], [0.35, -1], [0.55, -0.85], ...ring.slice(1)];
})();

// the head from the right ear round the chin to the left ear, then both ears
const rabbit: Point[] = [
  ...ellipse(range(0, 13), (k) => -PI / 3 + (k * (5 * PI)) / 3 / 13, 0.55, 0.55, 0, 0.25),
  [-0.42, -0.6], [-0.47, -0.95], [-0.3, -1.03], [-0.15, -0.6],
  [0.15, -0.6], [0.3, -1.03], [0.47, -0.95], [0.42, -0.6],
];

// facing right: forked tail, back with a raised wing, head and beak, breast, a leg, belly
const bird: Point[] = [
  [-1, -0.35], [-0.55, -0.08], [-0.3, -0.22], [-0.38, -0.75], [-0.1, -0.62], [-0.05, -0.3], [0.2, -0.35], [0.32, -0.55],
  [0.45, -0.68], [0.62, -0.68], [0.76, -0.58], [0.98, -0.5], [0.8, -0.42], [0.72, -0.3], [0.65, -0.1], [0.55, 0.1],
  [0.35, 0.25], [0.1, 0.33], [0.05, 0.6], [-0.15, 0.33], [-0.4, 0.25], [-0.55, 0.12], [-1, 0.18], [-0.8, -0.08],
];

// side view facing right: the shell's dome, head, front leg, back leg, tail
const turtle: Point[] = [
  ...ellipse(range(0, 13), (k) => PI + (k * PI) / 13, 0.8, 0.68, 0, 0.1),
  [0.92, -0.05], [1.05, -0.2], [1.25, -0.15], [1.28, 0.02], [1.1, 0.12], [0.9, 0.2],
  [0.75, 0.22], [0.72, 0.48], [0.5, 0.48], [0.45, 0.22],
  [-0.35, 0.22], [-0.4, 0.48], [-0.62, 0.48], [-0.68, 0.22], [-1, 0.32],
];

// a puppy's face: round head, floppy ears hanging at its sides, tongue out
const dog: Point[] = [
  [-0.36, -0.66], [-0.18, -0.73], [0, -0.75], [0.18, -0.73], [0.36, -0.66],
  [0.6, -0.6], [0.85, -0.42], [0.95, -0.1], [0.88, 0.22], [0.74, 0.34], [0.7, 0.05], [0.58, -0.22],
  [0.6, 0.1], [0.56, 0.36], [0.38, 0.56], [0.14, 0.68], [0.11, 0.86], [0, 0.96], [-0.11, 0.86], [-0.14, 0.68],
  [-0.38, 0.56], [-0.56, 0.36], [-0.6, 0.1], [-0.58, -0.22], [-0.7, 0.05], [-0.74, 0.34], [-0.88, 0.22], [-0.95, -0.1],
  [-0.85, -0.42], [-0.6, -0.6],
];

// side view: body and cabin above, the wheels as half rounds below
const car: Point[] = [
  [-0.95, 0.25], [-0.95, -0.1], [-0.6, -0.15], [-0.45, -0.55], [0.25, -0.55], [0.5, -0.15], [0.95, -0.1], [0.95, 0.25],
  ...ellipse(range(0, 6), (k) => (k * PI) / 6, 0.25, 0.25, 0.5, 0.25),
  ...ellipse(range(0, 6), (k) => (k * PI) / 6, 0.25, 0.25, -0.5, 0.25),
];

const tree: Point[] = [
  ...range(0, 19).map((k): Point => {
    const a = PI + (PI * k) / 19;
    const r = 0.7 + 0.08 * sin(1.7 * k);
    return [r * cos(a), r * sin(a) - 0.15];
  }),
  [0.18, 0.55], [0.18, 0.95], [-0.18, 0.95], [-0.18, 0.55],
];

// facing right: back with the spout, head, jaw, a flipper, belly, raised tail flukes
const whale: Point[] = [
  [-0.6, -0.05], [-0.3, -0.3], [-0.15, -0.38], [0, -0.42], [0.3, -0.45],
  [0.4, -0.47], [0.38, -0.7], [0.22, -0.85], [0.45, -0.8], [0.68, -0.85], [0.52, -0.7], [0.5, -0.46],
  [0.6, -0.38], [0.85, -0.2], [0.98, 0.05], [0.92, 0.25], [0.82, 0.32], [0.7, 0.38], [0.4, 0.45], [0.3, 0.68],
  [0.18, 0.6], [0.1, 0.45], [-0.05, 0.43], [-0.2, 0.38], [-0.45, 0.25], [-0.7, 0.1], [-1.05, 0.05], [-0.9, -0.2],
  [-1, -0.5], [-0.72, -0.25],
];

export interface DotShape {
  name: string;
  build: (points: number) => Point[];
  /** The dots with the strokes of the answer line. */
  figure: (points: number) => DotFigure;
}

const drawn = (name: string, build: (points: number) => Point[]): DotShape => ({ name, build, figure: (n) => oneStroke(build(n)) });
const fixed = (name: string, pts: readonly Point[]): DotShape => drawn(name, () => pts.slice());

/** Figure key → its name and builder; builders work with y downwards. */
export const dotShapes: Readonly<Record<string, DotShape>> = {
  circle: drawn("圆圈", (n = 20) => circle(n)),
  heart: drawn("爱心", (n = 24) => heart(n)),
  star: drawn("五角星", (t = 5) => star(t)),
  butterfly: drawn("蝴蝶", (n = 24) => butterfly(n)),
  crown: drawn("王冠", (s = 5) => crown(s)),
  house: fixed("小房子", house),
  fish: fixed("小鱼", fish),
  cat: fixed("小猫脸", cat),
  rabbit: fixed("小兔", rabbit),
  bird: fixed("小鸟", bird),
  turtle: fixed("乌龟", turtle),
  dog: fixed("小狗", dog),
  car: fixed("汽车", car),
  tree: fixed("大树", tree),
  whale: fixed("鲸鱼", whale),
  ...Object.fromEntries(
    svgDotShapes.map((s): [string, DotShape] => [s.key, { name: s.name, build: (n) => samplePathPoints(s.d, n), figure: (n) => samplePathFigure(s.d, n) }]),
  ),
};
