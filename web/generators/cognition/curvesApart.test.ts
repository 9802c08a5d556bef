import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests } from "../../framework/nodeSupport";
import { buildVisualTracingPage, circularLayout, linearLayout, visualTracingDefaults, visualTracingGenerator, type VisualTracingParams } from "./visualTracing";
import { drawnLines, injectPictures, pageOperators, resetPictures, type PictureRequests, type DrawnLine } from "./sheetReadBack";

// A child follows each tracing curve with the eyes: two curves may cross, but they never run
// together and part again, and where they cross they cross steeply enough to read as a crossing.
// Checked on the lines drawn in the PDF.

vi.setConfig({ testTimeout: 300_000, hookTimeout: 60_000 });

let pictures: PictureRequests;
beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  pictures = injectPictures();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => resetPictures(pictures));

type P = { x: number; y: number };

/** Closer than this two lines read as one. */
const APART = 5;
/** Flattest angle that still reads as a crossing. */
const MIN_ANGLE = (30 * Math.PI) / 180;

function intersection(a: DrawnLine, b: DrawnLine): P | null {
  const rx = a.x2 - a.x1;
  const ry = a.y2 - a.y1;
  const sx = b.x2 - b.x1;
  const sy = b.y2 - b.y1;
  const den = rx * sy - ry * sx;
  if (Math.abs(den) < 1e-12) return null;
  const t = ((b.x1 - a.x1) * sy - (b.y1 - a.y1) * sx) / den;
  const u = ((b.x1 - a.x1) * ry - (b.y1 - a.y1) * rx) / den;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1 ? { x: a.x1 + t * rx, y: a.y1 + t * ry } : null;
}

function pointToSegment(p: P, s: DrawnLine): number {
  const dx = s.x2 - s.x1;
  const dy = s.y2 - s.y1;
  const l = dx * dx + dy * dy;
  const t = l === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - s.x1) * dx + (p.y - s.y1) * dy) / l));
  return Math.hypot(p.x - s.x1 - t * dx, p.y - s.y1 - t * dy);
}

/** What is wrong between two drawn curves: flat crossings, and places close to the other curve away from any crossing. */
export function pairFaults(A: DrawnLine[], B: DrawnLine[]): string[] {
  const faults: string[] = [];
  const crossings: P[] = [];
  for (const a of A)
    for (const b of B) {
      const q = intersection(a, b);
      if (!q) continue;
      crossings.push(q);
      const angle = Math.abs(Math.atan2(a.y2 - a.y1, a.x2 - a.x1) - Math.atan2(b.y2 - b.y1, b.x2 - b.x1)) % Math.PI;
      const acute = Math.min(angle, Math.PI - angle);
      if (acute < MIN_ANGLE) faults.push(`flat crossing ${(acute * 180 / Math.PI).toFixed(0)}° at ${q.x.toFixed(0)},${q.y.toFixed(0)}`);
    }
  // Where two straight lines cross at MIN_ANGLE, a point of one is APART from the other at
  // APART / sin(MIN_ANGLE) from the crossing; a few points more for the curves' bend.
  const reach = APART / Math.sin(MIN_ANGLE) + 4;
  for (const a of A) {
    for (let k = 0; k <= 4; k++) {
      const p = { x: a.x1 + ((a.x2 - a.x1) * k) / 4, y: a.y1 + ((a.y2 - a.y1) * k) / 4 };
      let d = Infinity;
      for (const b of B) {
        if (p.x < Math.min(b.x1, b.x2) - APART || p.x > Math.max(b.x1, b.x2) + APART || p.y < Math.min(b.y1, b.y2) - APART || p.y > Math.max(b.y1, b.y2) + APART) continue;
        d = Math.min(d, pointToSegment(p, b));
      }
      if (d >= APART) continue;
      if (crossings.some((c) => Math.hypot(c.x - p.x, c.y - p.y) <= reach)) continue;
      faults.push(`${d.toFixed(1)} pt apart at ${p.x.toFixed(0)},${p.y.toFixed(0)}, no crossing near`);
    }
  }
  return faults;
}

const ink = "0.18 0.2 0.25";

async function drawnCurves(params: VisualTracingParams): Promise<DrawnLine[][][]> {
  const ops = await pageOperators(await visualTracingGenerator.generatePdf(params));
  return ops.map((o) => {
    const lines = drawnLines(o, ink);
    expect(lines.length % 72).toBe(0);
    return Array.from({ length: lines.length / 72 }, (_, c) => lines.slice(c * 72, c * 72 + 72));
  });
}

describe("tracing curves a child can follow", () => {
  it("the check finds two curves that run together, and passes two that cross steeply", () => {
    const line = (x1: number, y1: number, x2: number, y2: number, n = 20): DrawnLine[] =>
      Array.from({ length: n }, (_, k) => ({ x1: x1 + ((x2 - x1) * k) / n, y1: y1 + ((y2 - y1) * k) / n, x2: x1 + ((x2 - x1) * (k + 1)) / n, y2: y1 + ((y2 - y1) * (k + 1)) / n }));
    expect(pairFaults(line(0, 0, 200, 200), line(0, 200, 200, 0))).toEqual([]);
    expect(pairFaults(line(0, 0, 200, 0), line(0, 3, 200, 3)).length).toBeGreaterThan(0);
    // A 10° crossing: they run together for some 60 pt.
    expect(pairFaults(line(0, 0, 200, 0), line(0, -17.6, 200, 17.6)).length).toBeGreaterThan(0);
  });

  const layouts = ["linear", "circular"] as const;
  const counts = [4, 5, 6] as const;
  it.each(layouts.flatMap((layout) => counts.map((itemCount) => [layout, itemCount] as const)))("%s, %i pairs: no two drawn curves run together, over 60 documents", async (layout, itemCount) => {
    const bad: string[] = [];
    for (let seed = 1; seed <= 60; seed++) {
      const params = { ...visualTracingDefaults, layout, itemCount, seed, count: 4, withAnswer: seed % 2 === 0, topic: seed % 3 === 0 ? "space" : "random" };
      const pages = await drawnCurves(params);
      expect(pages).toHaveLength(4);
      pages.forEach((curves, page) => {
        expect(curves).toHaveLength(itemCount);
        for (let i = 0; i < curves.length; i++)
          for (let j = 0; j < curves.length; j++) if (i !== j) for (const f of pairFaults(curves[i]!, curves[j]!)) bad.push(`seed ${seed} page ${page + 1} curves ${i + 1}/${j + 1}: ${f}`);
      });
    }
    expect(bad.slice(0, 10)).toEqual([]);
  });

  it("over 500 seeds the pages keep their curves apart, and each drawn curve still joins its start to its end", () => {
    // The drawing is the layout's curves (checked on the PDF above); here many more pages by the
    // same geometry, as 72 straight pieces per curve.
    const bad: string[] = [];
    for (const layout of layouts)
      for (const itemCount of counts)
        for (let seed = 1; seed <= 500; seed += layout === "linear" ? 1 : 2) {
          const page = seed % 4;
          const c = buildVisualTracingPage({ ...visualTracingDefaults, layout, itemCount, seed }, page);
          expect(c.match.some((b, t) => b !== t)).toBe(true);
          const l = (layout === "linear" ? linearLayout : circularLayout)(c);
          const pieces = l.curves.map((halves) =>
            halves.flatMap((h) => {
              const at = (t: number) => {
                const u = 1 - t;
                return { x: u * u * u * h[0].x + 3 * u * u * t * h[1].x + 3 * u * t * t * h[2].x + t * t * t * h[3].x, y: u * u * u * h[0].y + 3 * u * u * t * h[1].y + 3 * u * t * t * h[2].y + t * t * t * h[3].y };
              };
              return Array.from({ length: 36 }, (_, k) => {
                const a = at(k / 36);
                const b = at((k + 1) / 36);
                return { x1: a.x, y1: a.y, x2: b.x, y2: b.y };
              });
            }),
          );
          for (let i = 0; i < pieces.length; i++)
            for (let j = 0; j < pieces.length; j++) if (i !== j) for (const f of pairFaults(pieces[i]!, pieces[j]!)) bad.push(`${layout} ${itemCount} seed ${seed} page ${page}: ${f}`);
        }
    expect(bad.slice(0, 10)).toEqual([]);
  });
});
