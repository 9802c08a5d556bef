import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { mulberry32 } from "../../framework/random";
import { getGenerator } from "../../sheets/registry";
import { drawingOf } from "./pictureDrawings";
import {
  boardLayouts,
  buildNumberTrailPage,
  jitteredPositions,
  legendSlots,
  normalizeNumberTrailParams,
  numberTrailDefaults,
  numberTrailGenerator,
  numberTrailTopics,
  type NumberTrailParams,
} from "./numberTrail";
import { drawnImages, imageRefs, pageOperators, strokedLines } from "./sheetReadBack";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

useSheetTestHost();

const params = (patch: Partial<NumberTrailParams> = {}): NumberTrailParams => ({ ...numberTrailDefaults, ...patch });
const ink = "0.3 0.32 0.38";

describe("number-trail content", () => {
  it("legend: trailLength different pictures of the page's topic; board seeds by formula", () => {
    for (let seed = 1; seed <= 100; seed++) {
      for (const topic of ["random", ...numberTrailTopics.map((t) => t.key)]) {
        const trailLength = 3 + (seed % 4);
        const c = buildNumberTrailPage(params({ seed, topic, trailLength, boards: 9 }), seed % 5);
        expect(c.legend).toHaveLength(trailLength);
        expect(new Set(c.legend.map(drawingOf)).size).toBe(trailLength);
        for (const k of c.legend) expect(c.theme.pool).toContain(k);
        if (topic !== "random") expect(c.theme.key).toBe(topic);
        const ps = seed * 7919 + (seed % 5) * 131;
        expect(c.boardSeeds).toEqual(Array.from({ length: 9 }, (_, o) => ps * 1009 + o * 37 + 17));
      }
    }
  });

  it("boards: the points of a board stay inside its inner frame and a picture apart", () => {
    for (let seed = 1; seed <= 200; seed++) {
      for (const boards of [4, 6, 9]) {
        for (const trailLength of [3, 4, 5, 6]) {
          const p = params({ seed, boards, trailLength });
          for (const b of boardLayouts(p, buildNumberTrailPage(p, 0).boardSeeds)) {
            expect(b.points).toHaveLength(trailLength);
            for (const [i, q] of b.points.entries()) {
              expect(q.x - b.size / 2).toBeGreaterThanOrEqual(b.x + 7);
              expect(q.x + b.size / 2).toBeLessThanOrEqual(b.x + b.w - 7);
              expect(q.y - b.size / 2).toBeGreaterThanOrEqual(b.y + 7);
              expect(q.y + b.size / 2).toBeLessThanOrEqual(b.y + b.h - 7);
              for (const o of b.points.slice(i + 1)) expect(Math.max(Math.abs(q.x - o.x), Math.abs(q.y - o.y))).toBeGreaterThanOrEqual(b.size);
            }
          }
        }
      }
    }
  });

  it("jittered positions: a wide area with 3 pictures has spare cells, dropped after the shuffle", () => {
    const pts = jitteredPositions({ x: 0, y: 0, w: 300, h: 100 }, 20, 3, mulberry32(4));
    expect(pts).toHaveLength(3);
    // round(√(3 × 3)) = 3 columns, 1 row: one point a column.
    expect(new Set(pts.map((p) => Math.floor(p.x / 100))).size).toBe(3);
    expect(jitteredPositions({ x: 0, y: 0, w: 100, h: 100 }, 20, 6, mulberry32(4))).toHaveLength(6);
  });

  it("is pure; seed 0 acts as seed 1; random picks each page's topic", () => {
    expect(buildNumberTrailPage(params({ seed: 0 }), 3)).toEqual(buildNumberTrailPage(params({ seed: 1 }), 3));
    const themes = new Set(Array.from({ length: 10 }, (_, i) => buildNumberTrailPage(params(), i).theme.key));
    expect(themes.size).toBeGreaterThan(3);
  });

  it.each([
    [{ trailLength: 9, boards: 5 }, { trailLength: 5, boards: 6 }],
    [{ count: 40 }, { count: 10 }],
    [{ count: -1 }, { count: 1 }],
    [{ topic: "no-such-topic", showFirstAsExample: 0 }, { topic: "random", showFirstAsExample: true }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeNumberTrailParams({ ...numberTrailDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("number-trail sheet", () => {
  it("answer version: on every board the solid trail visits the legend's pictures in order", async () => {
    const p = params({ seed: 21, boards: 4, trailLength: 6, count: 2, withAnswer: true });
    const bytes = await numberTrailGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    for (let i = 0; i < 2; i++) {
      const c = buildNumberTrailPage(p, i);
      expect(pages[i]!.text).toContain(c.theme.title);
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(pages[i]!.text).toContain("答案版（灰线为参考连线）");
      const refs = await imageRefs(bytes, i);
      const imgs = drawnImages(ops[i]!);
      const refAt = (x: number, y: number, size: number) =>
        refs.get(imgs.find((im) => Math.abs(im.x - (x - size / 2)) < 0.01 && Math.abs(im.y - (y - size / 2)) < 0.01 && Math.abs(im.width - size) < 0.01)!.name);
      const legendRefs = legendSlots(c.legend).map((s) => refAt(s.x + s.size / 2, s.y + s.size / 2, s.size));
      expect(new Set(legendRefs).size).toBe(6);
      const lines = strokedLines(ops[i]!, ink);
      expect(lines).toHaveLength(4 * 5);
      expect(lines.every((l) => !l.dashed)).toBe(true);
      boardLayouts(p, c.boardSeeds).forEach((b, o) => {
        lines.slice(o * 5, o * 5 + 5).forEach((line, k) => {
          expect(refAt(line.x1, line.y1, b.size)).toBe(legendRefs[k]);
          expect(refAt(line.x2, line.y2, b.size)).toBe(legendRefs[k + 1]);
        });
      });
    }
  });

  it("without answers only the first board carries a dashed example, and only when asked", async () => {
    const withExample = await pageOperators(await numberTrailGenerator.generatePdf(params({ count: 1, trailLength: 4 })));
    const lines = strokedLines(withExample[0]!, ink);
    expect(lines).toHaveLength(3);
    expect(lines.every((l) => l.dashed)).toBe(true);
    const none = await pageOperators(await numberTrailGenerator.generatePdf(params({ count: 1, showFirstAsExample: false })));
    expect(strokedLines(none[0]!, ink)).toHaveLength(0);
  });

  it("logs its preload; is registered; the English fallback builds with printable texts", async () => {
    expect(getGenerator("number-trail")).toBe(numberTrailGenerator);
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    provideCjkFontBytes(null);
    const [page] = await readPdf(await numberTrailGenerator.generatePdf(params({ count: 1 })));
    expect(log.mock.calls.some((c) => /^\[number-trail\] preload_slugs count=\d+$/.test(String(c[0])))).toBe(true);
    const text = page!.text.replace(/\s+/g, " ");
    for (const t of ["Trail", "Connect 1 to 5 in order on each board", "Page 1 / 1", "Follow the order shown in the legend.", "Mirelo · Notes for childhood"]) expect(text).toContain(t);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff→]/);
    log.mockRestore();
  });
});
