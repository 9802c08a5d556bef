import { contours } from "d3-contour";
import type { RgbaImage } from "./pixels";

// Cut lines round a sticker. The line is the level set at a fixed distance (in page units) from
// the picture's opaque pixels, traced by marching squares over an exact distance field. Notches
// narrower than twice that distance close by themselves, an offset can make no loops, and the
// line keeps its distance from every opaque pixel however thin or pointed the silhouette is.

export interface Point {
  x: number;
  y: number;
}

export interface Contour {
  /** The first polygon. */
  polygon: Point[];
  /** Closed polygons in picture pixels (edges at whole numbers), origin top-left, y down. */
  polygons: Point[][];
  imgW: number;
  imgH: number;
}

export const foregroundAlpha = 64;
export const minForeground = 50;
/** Simplification may pull the line this far (page points) towards the picture. */
export const simplifyTolerancePt = 0.3;

/** Squared Euclidean distance transform (Felzenszwalb–Huttenlocher) of a 0/1 mask, in pixels². */
export function distanceField(mask: Uint8Array, w: number, h: number): Float64Array {
  const inf = 1e20;
  const f = new Float64Array(Math.max(w, h));
  const d = new Float64Array(Math.max(w, h));
  const v = new Int32Array(Math.max(w, h));
  const z = new Float64Array(Math.max(w, h) + 1);
  const out = new Float64Array(w * h);
  for (let i = 0; i < w * h; i++) out[i] = mask[i] ? 0 : inf;
  const pass = (n: number, get: (i: number) => number, set: (i: number, value: number) => void) => {
    for (let i = 0; i < n; i++) f[i] = get(i);
    let k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (let q = 1; q < n; q++) {
      let s = (f[q]! + q * q - (f[v[k]!]! + v[k]! * v[k]!)) / (2 * q - 2 * v[k]!);
      while (s <= z[k]!) {
        k--;
        s = (f[q]! + q * q - (f[v[k]!]! + v[k]! * v[k]!)) / (2 * q - 2 * v[k]!);
      }
      k++;
      v[k] = q;
      z[k] = s;
      z[k + 1] = inf;
    }
    k = 0;
    for (let q = 0; q < n; q++) {
      while (z[k + 1]! < q) k++;
      d[q] = (q - v[k]!) ** 2 + f[v[k]!]!;
    }
    for (let i = 0; i < n; i++) set(i, d[i]!);
  };
  for (let x = 0; x < w; x++) pass(h, (y) => out[y * w + x]!, (y, val) => (out[y * w + x] = val));
  for (let y = 0; y < h; y++) pass(w, (x) => out[y * w + x]!, (x, val) => (out[y * w + x] = val));
  return out;
}

function perpendicularSq(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len = dx * dx + dy * dy;
  if (len === 0) return (p.x - a.x) ** 2 + (p.y - a.y) ** 2;
  const cross = (p.x - a.x) * dy - (p.y - a.y) * dx;
  return (cross * cross) / len;
}

/** Douglas-Peucker on an open list; the end points stay. */
export function douglasPeucker(points: readonly Point[], tolerance: number): Point[] {
  if (points.length < 3) return points.slice();
  const a = points[0]!;
  const b = points[points.length - 1]!;
  let best = -1;
  let at = 0;
  for (let i = 1; i < points.length - 1; i++) {
    const d = perpendicularSq(points[i]!, a, b);
    if (d > best) {
      best = d;
      at = i;
    }
  }
  if (best > tolerance * tolerance) {
    const left = douglasPeucker(points.slice(0, at + 1), tolerance);
    const right = douglasPeucker(points.slice(at), tolerance);
    return left.concat(right.slice(1));
  }
  return [a, b];
}

/** A closed polygon simplified: split at the point farthest from the first, each half simplified. */
export function simplifyClosed(points: readonly Point[], tolerance: number): Point[] {
  if (points.length < 3) return points.slice();
  const first = points[0]!;
  let far = 0;
  let best = -1;
  points.forEach((p, i) => {
    const d = (p.x - first.x) ** 2 + (p.y - first.y) ** 2;
    if (d > best) {
      best = d;
      far = i;
    }
  });
  const a = douglasPeucker(points.slice(0, far + 1), tolerance);
  const b = douglasPeucker(points.slice(far).concat([first]), tolerance);
  return a.concat(b.slice(1, -1));
}

/** "M x y L x y … Z" with two decimals; empty for no points. */
export function polygonToSvgPath(points: readonly Point[]): string {
  if (points.length === 0) return "";
  const parts = points.map((p, i) => `${i === 0 ? "M" : "L"} ${p.x.toFixed(2)} ${p.y.toFixed(2)}`);
  return `${parts.join(" ")} Z`;
}

/**
 * The cut lines of a picture drawn at `ptPerPx` page points per pixel: closed polygons at least
 * `offsetPt` from every pixel whose alpha exceeds 64; null when the picture shows fewer than 50.
 */
export function cutLinePolygons(image: RgbaImage, ptPerPx: number, offsetPt: number): Contour | null {
  const { width: w, height: h, data } = image;
  let fg = 0;
  for (let i = 0; i < w * h; i++) if (data[i * 4 + 3]! > foregroundAlpha) fg++;
  if (fg < minForeground) return null;
  // distances run between pixel centres: add half a pixel's diagonal and the half pixel linear
  // interpolation can lose where the field is flat
  const d = offsetPt / ptPerPx + 1.2;
  const pad = Math.ceil(d) + 3;
  const gw = w + 2 * pad;
  const gh = h + 2 * pad;
  const mask = new Uint8Array(gw * gh);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) if (data[(y * w + x) * 4 + 3]! > foregroundAlpha) mask[(y + pad) * gw + x + pad] = 1;
  }
  const sq = distanceField(mask, gw, gh);
  const values = new Float64Array(gw * gh);
  for (let i = 0; i < gw * gh; i++) values[i] = d - Math.sqrt(sq[i]!);
  const shapes = contours().size([gw, gh]).thresholds([0])(values as unknown as number[]);
  const tolerance = simplifyTolerancePt / ptPerPx;
  const polygons: Point[][] = [];
  for (const shape of shapes) {
    for (const polygon of shape.coordinates) {
      const ring = polygon[0]!; // the outer ring; what lies in its holes is cut out with it
      const points = ring.slice(0, -1).map(([x, y]) => ({ x: x! - pad, y: y! - pad }));
      const simple = simplifyClosed(points, tolerance);
      if (simple.length >= 3) polygons.push(simple);
    }
  }
  if (polygons.length === 0) return null;
  polygons.sort((a, b) => Math.abs(area(b)) - Math.abs(area(a)));
  return { polygon: polygons[0]!, polygons, imgW: w, imgH: h };
}

export function area(points: readonly Point[]): number {
  let s = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i]!;
    const b = points[(i + 1) % points.length]!;
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}
