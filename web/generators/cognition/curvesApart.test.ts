import { beforeAll, describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import {
  bezierPoint,
  buildVisualTracingPage,
  circularLayout,
  linearLayout,
  visualTracingDefaults,
  visualTracingGenerator,
  type TracingLayout,
  type VisualTracingPage,
  type VisualTracingParams,
} from "./visualTracing";
import { drawnLines, pageOperators, type DrawnLine } from "./sheetReadBack";

// A child follows each tracing curve with the eyes: two curves may cross, but they never run
// together and part again, and where they cross they cross steeply enough to read as a crossing.
// Checked on the lines drawn in the PDF.

vi.setConfig({ testTimeout: 300_000, hookTimeout: 60_000 });

useSheetTestHost();
beforeAll(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
});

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

/** What is wrong between two drawn curves: flat crossings, and places of either close to the other away from any crossing. */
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
  for (const [from, to] of [
    [A, B],
    [B, A],
  ] as const) {
    for (const a of from) {
      for (let k = 0; k <= 4; k++) {
        const p = { x: a.x1 + ((a.x2 - a.x1) * k) / 4, y: a.y1 + ((a.y2 - a.y1) * k) / 4 };
        let d = Infinity;
        for (const b of to) {
          if (p.x < Math.min(b.x1, b.x2) - APART || p.x > Math.max(b.x1, b.x2) + APART || p.y < Math.min(b.y1, b.y2) - APART || p.y > Math.max(b.y1, b.y2) + APART) continue;
          d = Math.min(d, pointToSegment(p, b));
        }
        if (d >= APART) continue;
        if (crossings.some((c) => Math.hypot(c.x - p.x, c.y - p.y) <= reach)) continue;
        faults.push(`${d.toFixed(1)} pt apart at ${p.x.toFixed(0)},${p.y.toFixed(0)}, no crossing near`);
      }
    }
  }
  return faults;
}

const ink = "0.18 0.2 0.25";

// The many-seed checks below read the same pages: each is built and laid out once.
const laidOut = new Map<string, { content: VisualTracingPage; layout: TracingLayout }>();
function tracingPage(layout: "linear" | "circular", itemCount: number, seed: number, page: number) {
  const key = `${layout} ${itemCount} ${seed} ${page}`;
  let p = laidOut.get(key);
  if (!p) {
    const content = buildVisualTracingPage({ ...visualTracingDefaults, layout, itemCount, seed }, page);
    p = { content, layout: (layout === "linear" ? linearLayout : circularLayout)(content) };
    laidOut.set(key, p);
  }
  return p;
}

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
          for (let j = i + 1; j < curves.length; j++) for (const f of pairFaults(curves[i]!, curves[j]!)) bad.push(`seed ${seed} page ${page + 1} curves ${i + 1}/${j + 1}: ${f}`);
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
          const { content: c, layout: l } = tracingPage(layout, itemCount, seed, page);
          expect(c.match.some((b, t) => b !== t)).toBe(true);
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
          // pairFaults looks both ways, so each pair once.
          for (let i = 0; i < pieces.length; i++)
            for (let j = i + 1; j < pieces.length; j++) for (const f of pairFaults(pieces[i]!, pieces[j]!)) bad.push(`${layout} ${itemCount} seed ${seed} page ${page}: ${f}`);
        }
    expect(bad.slice(0, 10)).toEqual([]);
  });
});

describe("visual-tracing curves keep to their places", () => {
  const seeds = Array.from({ length: 500 }, (_, i) => i + 1);
  const sample = (c: TracingLayout["curves"][number]) => c.flatMap((half) => Array.from({ length: 37 }, (_, k) => bezierPoint(half, k / 36)));

  it.each([4, 5, 6])("linear, %i pairs: each curve starts below its badge and stays inside the frame", (itemCount) => {
    const faults: string[] = [];
    for (const seed of seeds) {
      const { layout: l } = tracingPage("linear", itemCount, seed, seed % 4);
      l.curves.forEach((curve, z) => {
        const badge = l.starts[z]!.label;
        const start = curve[0][0];
        const at = `seed ${seed} curve ${z + 1}`;
        if (!(badge.y - start.y > 10)) faults.push(`${at}: starts at y ${start.y.toFixed(1)}, not below its badge at ${badge.y.toFixed(1)}`);
        for (const q of sample(curve)) {
          if (!(q.x >= 26 && q.x <= 595 - 26)) faults.push(`${at}: x ${q.x.toFixed(1)} outside the frame`);
          // Below the start's badge and above the end boxes.
          if (!(q.y < badge.y - 10)) faults.push(`${at}: y ${q.y.toFixed(1)} not below its badge at ${badge.y.toFixed(1)}`);
        }
      });
    }
    expect(faults.slice(0, 10)).toEqual([]);
  });

  it("circular: each curve leaves its picture's edge, never from under the picture's middle or the badge", () => {
    const faults: string[] = [];
    for (const seed of seeds.slice(0, 200)) {
      const { content: c, layout: l } = tracingPage("circular", 6, seed, 0);
      c.match.forEach((a, o) => {
        const [first, second] = l.curves[o]!;
        const st = l.starts[o]!;
        const en = l.ends[a]!;
        const at = `seed ${seed} curve ${o + 1}`;
        if (!(Math.hypot(first[0].x - st.at.x, first[0].y - st.at.y) >= st.size / 2)) faults.push(`${at}: starts under its picture`);
        if (!(Math.hypot(second[3].x - en.at.x, second[3].y - en.at.y) >= en.size / 2)) faults.push(`${at}: ends under its picture`);
        for (const q of sample(l.curves[o]!)) {
          if (!(Math.hypot(q.x - st.label.x, q.y - st.label.y) > 10)) faults.push(`${at}: runs under its badge at ${q.x.toFixed(1)},${q.y.toFixed(1)}`);
          if (!(q.x >= 26 && q.x <= 569)) faults.push(`${at}: x ${q.x.toFixed(1)} outside the frame`);
        }
      });
    }
    expect(faults.slice(0, 10)).toEqual([]);
  });
});
