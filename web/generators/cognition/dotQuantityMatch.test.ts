import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { poolWindow } from "../../framework/random";
import {
  buildDotQuantityMatchPage,
  diceSize,
  dotQuantityMatchDefaults,
  dotQuantityMatchGenerator,
  dotQuantityMatchLimit,
  normalizeDotQuantityMatchParams,
  type DotQuantityMatchParams,
} from "./dotQuantityMatch";
import { frameTheme, rowBoxes } from "./pictureRowSkeleton";
import { drawnImages, drawnLines, filledCircles, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<DotQuantityMatchParams> = {}): DotQuantityMatchParams => ({ ...dotQuantityMatchDefaults, ...patch });

describe("dot-quantity-match content", () => {
  it.each([
    [4, 6],
    [5, 6],
    [6, 6],
    [6, 9],
  ])("%i rows up to %i: distinct counts, each box joined to the pattern with as many dots", (rows, maxCount) => {
    for (const topic of ["random", "toys"]) {
      for (let page = 0; page < 5; page++) {
        const c = buildDotQuantityMatchPage(params({ rows, maxCount, topic, seed: 21 }), page);
        expect(new Set(c.leftCounts).size).toBe(rows);
        for (const n of c.leftCounts) expect(n >= 1 && n <= maxCount).toBe(true);
        expect([...c.rightCounts].sort()).toEqual([...c.leftCounts].sort());
        c.match.forEach((b, j) => expect(c.rightCounts[b]).toBe(c.leftCounts[j]));
        expect(c.match).not.toEqual([...Array(rows).keys()]);
        const theme = frameTheme(21, page, topic);
        expect(c.leftSlugs).toEqual(poolWindow(theme.pool, rows, 21 * 7919, page));
      }
    }
  });

  it("with a named topic the pages run through the pool before repeating", () => {
    const p = params({ topic: "toys", rows: 5 });
    const seen = [0, 1, 2, 3, 4, 5].flatMap((i) => buildDotQuantityMatchPage(p, i).leftSlugs);
    expect(new Set(seen).size).toBe(30);
  });

  it("is pure; seed 0 acts as seed 1", () => {
    expect(buildDotQuantityMatchPage(params({ seed: 0 }), 2)).toEqual(buildDotQuantityMatchPage(params({ seed: 1 }), 2));
    expect(buildDotQuantityMatchPage(params({ seed: 3 }), 2)).not.toEqual(buildDotQuantityMatchPage(params({ seed: 1 }), 2));
  });
});

describe("dot-quantity-match params", () => {
  it("limit and page count", () => {
    expect(dotQuantityMatchLimit("random", 5)).toBe(198);
    expect(dotQuantityMatchLimit("toys", 4)).toBe(8);
    // the stored count is made even past the limit
    expect(dotQuantityMatchGenerator.getPageCount(params({ topic: "hand-gestures", rows: 6, count: 7 }))).toBe(7);
    expect(dotQuantityMatchGenerator.getPageCount(params({ count: 0 }))).toBe(1);
  });

  it.each([
    [{ maxCount: 7 }, { maxCount: 6 }],
    [{ maxCount: 8 }, { maxCount: 9 }],
    [{ maxCount: 3, rows: 1 }, { maxCount: 6, rows: 4 }],
    [{ count: 1e7 }, { count: 198 }],
    [{ count: "3" }, { count: 4 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeDotQuantityMatchParams({ ...dotQuantityMatchDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("dot-quantity-match sheet", () => {
  it("pictures and dots per row as the content says; the answer lines join equal quantities", async () => {
    const p = params({ rows: 6, maxCount: 9, withAnswer: true, count: 2, seed: 6 });
    const bytes = await dotQuantityMatchGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    const boxes = rowBoxes(6, 8);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("点 数 对 应");
      expect(pages[i]!.text).toContain("把数量和点数一样多的连起来");
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(pages[i]!.text).toContain("答案版（灰线为参考连线）");
      const c = buildDotQuantityMatchPage(p, i);
      const images = drawnImages(ops[i]!).filter((im) => im.x >= 60 && im.x + im.width <= 235 + 1e-6 && im.y > 110 && im.y < 674);
      const dots = filledCircles(ops[i]!, "0.12 0.16 0.22");
      const inRow = (r: number, y: number, h = 0) => y >= boxes[r]!.y && y + h <= boxes[r]!.y + boxes[r]!.height + 1e-6;
      const pics = (r: number) => images.filter((im) => inRow(r, im.y, im.height)).length;
      const dotsIn = (r: number) => dots.filter((d) => inRow(r, d.cy) && Math.abs(d.cx - 485) <= diceSize(boxes[r]!.height) / 2).length;
      expect(dots).toHaveLength(c.rightCounts.reduce((a, b) => a + b, 0));
      boxes.forEach((_, r) => {
        expect(pics(r)).toBe(c.leftCounts[r]);
        expect(dotsIn(r)).toBe(c.rightCounts[r]);
      });
      const lines = drawnLines(ops[i]!, "0.38 0.4 0.45");
      expect(lines).toHaveLength(6);
      const rowOf = (y: number) => boxes.findIndex((b) => Math.abs(b.middle - y) < 1e-6);
      for (const line of lines) {
        expect([line.x1, line.x2]).toEqual([245, 425]);
        expect(dotsIn(rowOf(line.y2))).toBe(pics(rowOf(line.y1)));
      }
    }
  });

  it("the English fallback builds; no lines without the answer; same params, same pages", async () => {
    provideCjkFontBytes(null);
    const bytes = await dotQuantityMatchGenerator.generatePdf(params({ count: 1 }));
    const [page] = await readPdf(bytes);
    expect(page!.text).toContain("Match Dots");
    expect(page!.text).toContain("Connect to dot pattern");
    expect(page!.text).toContain("Connect items to dot patterns.");
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const ops = await pageOperators(bytes);
    expect(drawnLines(ops[0]!, "0.38 0.4 0.45")).toHaveLength(0);
    const again = await pageOperators(await dotQuantityMatchGenerator.generatePdf(params({ count: 1, seed: 0 })));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(again)).toEqual(strip(ops));
  });
});
