import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { countTopicRows } from "../../framework/countTopics";
import { mulberry32, poolWindow } from "../../framework/random";
import { frameTheme, nonIdentityPermutation } from "./pictureRowSkeleton";
import {
  bezierPoint,
  buildVisualTracingPage,
  CIRCLE_CENTRE,
  CIRCLE_RADIUS,
  circularLayout,
  linearLayout,
  normalizeVisualTracingParams,
  tangleOf,
  visualTracingDefaults,
  visualTracingGenerator,
  visualTracingLimit,
  type VisualTracingParams,
} from "./visualTracing";
import { drawnLines, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<VisualTracingParams> = {}): VisualTracingParams => ({ ...visualTracingDefaults, ...patch });

describe("visual-tracing content", () => {
  it("takes the window with the page seed, then the match and the curve seeds from the page stream", () => {
    // The first draws stand unless their curves run together; then later draws of the stream do.
    const kept = { first: 0, later: 0 };
    for (const itemCount of [4, 5, 6]) {
      for (const topic of ["random", "space"]) {
        for (let page = 0; page < 4; page++) {
          const seed = 3;
          const ps = seed * 7919 + page * 131;
          const c = buildVisualTracingPage(params({ itemCount, topic, seed }), page);
          const keys = poolWindow(frameTheme(seed, page, topic).pool, itemCount * 2, ps, page);
          expect(c.topSlugs).toEqual(keys.slice(0, itemCount));
          expect(c.botSlugs).toEqual(keys.slice(itemCount));
          const g = mulberry32(ps);
          const match = nonIdentityPermutation(itemCount, g);
          const curveSeeds = Array.from({ length: itemCount }, () => [2 * g() - 1, 2 * g() - 1, 2 * g() - 1]);
          const first = { ...c, match, curveSeeds } as typeof c;
          if (tangleOf(linearLayout(first).curves) === 0) {
            expect(c).toEqual(first);
            kept.first++;
          } else {
            expect(c).not.toEqual(first);
            kept.later++;
          }
          expect(c.match.some((b, t) => b !== t)).toBe(true);
          expect([...c.match].sort()).toEqual(Array.from({ length: itemCount }, (_, k) => k));
          for (const triple of c.curveSeeds) for (const v of triple) expect(v >= -1 && v < 1).toBe(true);
          expect(c.curveSeeds).toHaveLength(itemCount);
        }
      }
    }
    expect(kept.first).toBeGreaterThan(0);
    expect(kept.later).toBeGreaterThan(0);
  });

  it("is pure; seed 0 acts as seed 1", () => {
    expect(buildVisualTracingPage(params({ seed: 0 }), 2)).toEqual(buildVisualTracingPage(params({ seed: 1 }), 2));
    expect(buildVisualTracingPage(params({ seed: 2 }), 2)).not.toEqual(buildVisualTracingPage(params({ seed: 3 }), 2));
  });
});

describe("visual-tracing params", () => {
  it("slider limit: 10 for random, else the pool over two per pair; stored counts make their pages", () => {
    expect(visualTracingLimit("random", 6)).toBe(10);
    const space = countTopicRows.find((t) => t.key === "space")!;
    expect(visualTracingLimit("space", 4)).toBe(Math.ceil(space.pool.length / 8));
    expect(visualTracingGenerator.getPageCount(params())).toBe(4);
    expect(visualTracingGenerator.getPageCount(params({ topic: "space", count: 30 }))).toBe(30);
  });

  it.each([
    [{ itemCount: 9 }, { itemCount: 6 }],
    [{ itemCount: 2 }, { itemCount: 4 }],
    [{ layout: "spiral" }, { layout: "linear" }],
    [{ count: 0 }, { count: 1 }],
    [{ count: 1e9 }, { count: 100 }],
    [{ withAnswer: "y", decorate: false, seed: -2.5 }, { withAnswer: false, decorate: false, seed: -2 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeVisualTracingParams({ ...visualTracingDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("visual-tracing geometry", () => {
  it("linear curves run from each start to its matched end, middles inside the margins", () => {
    for (let seed = 1; seed < 30; seed++) {
      for (const itemCount of [4, 5, 6]) {
        const c = buildVisualTracingPage(params({ seed, itemCount }), 0);
        const l = linearLayout(c);
        const p = 483 / itemCount;
        expect(l.starts[0]!.size).toBe(48);
        c.match.forEach((I, Z) => {
          const [a, b] = l.curves[Z]!;
          // Under the badge (centre 642 − 24 − 12, radius 10), 4 pt clear of it.
          expect(a[0]).toEqual({ x: 56 + Z * p + p / 2, y: 642 - 24 - 12 - 10 - 4 });
          expect(b[3]).toEqual({ x: 56 + I * p + p / 2, y: 175 + 24 + 6 });
          expect(a[3]).toEqual(b[0]);
          expect(l.middles[Z]!.x).toBeGreaterThanOrEqual(56 + 0.3 * p - 1e-9);
          expect(l.middles[Z]!.x).toBeLessThanOrEqual(539 - 0.3 * p + 1e-9);
          expect(l.middles[Z]!.y).toBeCloseTo((592 + 205) / 2, 9);
        });
      }
    }
  });

  it("circular: starts on even points from the bottom, ends on odd ones, middles within 0.85R", () => {
    for (let seed = 1; seed < 30; seed++) {
      const c = buildVisualTracingPage(params({ seed, itemCount: 6, layout: "circular" }), 1);
      const l = circularLayout(c);
      expect(l.starts[0]!.at.x).toBeCloseTo(297.5, 9);
      expect(l.starts[0]!.at.y).toBeCloseTo(398.5 - 175, 9);
      const angle = (q: { x: number; y: number }) => Math.atan2(q.y - CIRCLE_CENTRE.y, q.x - CIRCLE_CENTRE.x);
      expect(angle(l.ends[0]!.at)).toBeCloseTo(-Math.PI / 2 + Math.PI / 6, 9);
      expect(Math.hypot(l.ends[2]!.label.x - 297.5, l.ends[2]!.label.y - 398.5)).toBeCloseTo(210, 9);
      expect(Math.hypot(l.starts[2]!.label.x - 297.5, l.starts[2]!.label.y - 398.5)).toBeCloseTo(212, 9);
      c.match.forEach((a, o) => {
        const [first, second] = l.curves[o]!;
        // From the inner edge of the start picture to the inner edge of the end picture.
        const onRay = (q: { x: number; y: number }, st: { x: number; y: number }) => {
          expect(Math.hypot(q.x - 297.5, q.y - 398.5)).toBeCloseTo(175 - 19 - 4, 9);
          expect(angle(q)).toBeCloseTo(angle(st), 9);
        };
        onRay(first[0], l.starts[o]!.at);
        onRay(second[3], l.ends[a]!.at);
        expect(Math.hypot(l.middles[o]!.x - 297.5, l.middles[o]!.y - 398.5)).toBeLessThanOrEqual(0.85 * CIRCLE_RADIUS + 1e-9);
      });
    }
  });
});

describe("visual-tracing sheet", () => {
  const ink = "0.18 0.2 0.25";

  it.each(["linear", "circular"] as const)("%s: each curve is 72 joined pieces from its start to its end; answer numbers in the boxes", async (layout) => {
    const p = params({ layout, itemCount: 5, count: 2, seed: 12, withAnswer: true });
    const bytes = await visualTracingGenerator.generatePdf(p);
    const text = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    const plainText = await readPdf(await visualTracingGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(text).toHaveLength(2);
    for (let i = 0; i < 2; i++) {
      const c = buildVisualTracingPage(p, i);
      const l = layout === "linear" ? linearLayout(c) : circularLayout(c);
      expect(text[i]!.text).toContain("视 觉 追 踪");
      expect(text[i]!.text).toContain("沿着曲线追踪，写出每个终点对应的起点编号");
      expect(text[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(text[i]!.text).toContain("答案版（红字为正确编号）");
      expect(plainText[i]!.text).toContain("用眼睛沿着曲线慢慢追踪，把对应的起点编号写在格子里！");
      const lines = drawnLines(ops[i]!, ink);
      expect(lines).toHaveLength(5 * 72);
      c.match.forEach((a, o) => {
        const chunk = lines.slice(o * 72, o * 72 + 72);
        expect(chunk[0]!.x1).toBeCloseTo(l.curves[o]![0][0].x, 1);
        expect(chunk[0]!.y1).toBeCloseTo(l.curves[o]![0][0].y, 1);
        expect(chunk[71]!.x2).toBeCloseTo(l.curves[o]![1][3].x, 1);
        expect(Math.hypot(chunk[71]!.x2 - l.ends[a]!.at.x, chunk[71]!.y2 - l.ends[a]!.at.y)).toBeLessThan(l.ends[a]!.size / 2 + 8);
        expect(chunk[71]!.y2).toBeCloseTo(l.curves[o]![1][3].y, 1);
        for (let k = 1; k < 72; k++) {
          expect(chunk[k]!.x1).toBeCloseTo(chunk[k - 1]!.x2, 6);
          expect(chunk[k]!.y1).toBeCloseTo(chunk[k - 1]!.y2, 6);
        }
        const mid = bezierPoint(l.curves[o]![0], 0.5);
        expect(chunk[17]!.x2).toBeCloseTo(mid.x, 1);
        expect(chunk[17]!.y2).toBeCloseTo(mid.y, 1);
      });
      const numberAt = (runs: typeof text[0]["runs"], q: { x: number; y: number }) =>
        runs.filter((r) => /^\d$/.test(r.str) && Math.abs(r.y - (q.y - 4.32)) < 0.5 && Math.abs(r.x + r.width / 2 - q.x) < 0.5).map((r) => Number(r.str));
      l.starts.forEach((st, o) => expect(numberAt(text[i]!.runs, st.label)).toEqual([o + 1]));
      l.ends.forEach((st, z) => {
        expect(numberAt(text[i]!.runs, st.label)).toEqual([c.match.indexOf(z) + 1]);
        expect(numberAt(plainText[i]!.runs, st.label)).toEqual([]);
      });
    }
  });

  it("the English fallback builds; same params give the same pages", async () => {
    provideCjkFontBytes(null);
    const a = await visualTracingGenerator.generatePdf(params({ count: 1 }));
    const [page] = await readPdf(a);
    for (const s of ["Visual Tracing", "Trace and label", "Page 1 / 1", "Trace each line and label.", "Mirelo"]) expect(page!.text).toContain(s);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const b = await visualTracingGenerator.generatePdf(params({ count: 1, seed: 0 }));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(await pageOperators(b))).toEqual(strip(await pageOperators(a)));
  });
});
