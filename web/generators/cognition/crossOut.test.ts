import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { pickCountTopic } from "../../framework/countTopics";
import { mulberry32, poolWindow, shuffle } from "../../framework/random";
import { allDrawnApart, distinctPoolWindow } from "./pictureDrawings";
import {
  buildCrossOutPage,
  cellCentre,
  crossOutDefaults,
  crossOutGenerator,
  crossOutGridLayout,
  crossOutLimit,
  crossOutTargetCount,
  normalizeCrossOutParams,
  type CrossOutParams,
} from "./crossOut";
import { frameTheme } from "./pictureRowSkeleton";
import { drawnImages, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<CrossOutParams> = {}): CrossOutParams => ({ ...crossOutDefaults, ...patch });

/** Red slashes: start and end of each stroked red line. */
function slashes(ops: string): { x1: number; y1: number; x2: number; y2: number; w: number }[] {
  const re = /0\.86 0\.15 0\.15 RG\n(\S+) w\n(?:[^\n]*\n)*?(\S+) (\S+) m\n(\S+) (\S+) l\nS/g;
  return [...ops.matchAll(re)].map((m) => ({ w: +m[1]!, x1: +m[2]!, y1: +m[3]!, x2: +m[4]!, y2: +m[5]! }));
}

describe("cross-out content", () => {
  it.each([
    ["5x6", 1, 3, 5, 6, 11],
    ["6x7", 1, 4, 6, 7, 15],
    ["7x8", 1, 5, 7, 8, 20],
    ["5x6", 2, 3, 5, 6, 15],
    ["6x7", 2, 4, 6, 7, 21],
    ["7x8", 2, 5, 7, 8, 28],
  ])("%s with %i target kind(s) of %i: the grid holds the right number of each kind", (grid, targetKinds, kinds, cols, rows, targets) => {
    const p = params({ grid, targetKinds, kinds, seed: 4 });
    for (let page = 0; page < 3; page++) {
      const c = buildCrossOutPage(p, page);
      expect(c.cols).toBe(cols);
      expect(c.rows).toBe(rows);
      expect(c.grid).toHaveLength(rows);
      for (const r of c.grid) expect(r).toHaveLength(cols);
      const cells = c.grid.flat();
      expect(crossOutTargetCount(cols * rows, targetKinds)).toBe(targets);
      expect(cells.filter((k) => k < targetKinds)).toHaveLength(targets);
      for (let t = 0; t < targetKinds; t++) expect(cells.filter((k) => k === t)).toHaveLength(Math.ceil((targets - t) / targetKinds));
      const theme = frameTheme(4, page, "random");
      const plain = poolWindow(theme.pool, kinds, 4 * 7919, page);
      expect(c.slugs).toEqual(distinctPoolWindow(theme.pool, kinds, 4 * 7919, page));
      if (allDrawnApart(plain)) expect(c.slugs).toEqual(plain);
      // the grid is the list shuffled once by the page stream
      const list = [...Array(targets).keys()].map((j) => j % targetKinds);
      for (let j = 0; j < cols * rows - targets; j++) list.push(targetKinds + (j % (kinds - targetKinds)));
      expect(cells).toEqual(shuffle(list, mulberry32(4 * 7919 + page * 131)));
    }
  });

  it("is pure; seed 0 acts as seed 1", () => {
    expect(buildCrossOutPage(params({ seed: 0 }), 2)).toEqual(buildCrossOutPage(params({ seed: 1 }), 2));
    expect(buildCrossOutPage(params({ seed: 3 }), 2)).not.toEqual(buildCrossOutPage(params({ seed: 4 }), 2));
  });
});

describe("cross-out params", () => {
  it("limit uses the topic of (seed||1) × 7919, not the pages' hash", () => {
    for (const seed of [1, 2, 9]) {
      expect(crossOutLimit(seed, "random", 4)).toBe(Math.ceil(pickCountTopic(seed * 7919, "random").pool.length / 4));
    }
    expect(crossOutLimit(1, "fruits", 5)).toBe(9);
    expect(crossOutGenerator.getPageCount(params({ count: 12 }))).toBe(12);
  });

  it.each([
    [{ grid: "9x9", kinds: 8, targetKinds: 3 }, { grid: "6x7", kinds: 5, targetKinds: 2 }],
    [{ grid: 5, kinds: "a" }, { grid: "6x7", kinds: 4 }],
    [{ count: 0 }, { count: 1 }],
    [{ count: 5000 }, { count: 100 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeCrossOutParams({ ...crossOutDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("cross-out sheet", () => {
  it("grid cells centred in the band; every target slashed in the answer version, nothing else", async () => {
    const p = params({ grid: "7x8", targetKinds: 2, kinds: 5, count: 2, withAnswer: true, seed: 3 });
    const bytes = await crossOutGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    const layout = crossOutGridLayout(7, 8);
    expect(layout.cell).toBe(70);
    expect(layout.x0).toBeCloseTo((595 - 490) / 2, 6);
    expect(layout.top).toBe(670);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("划 消 乐");
      expect(pages[i]!.text).toContain("用 \\ 划掉所有的");
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(pages[i]!.text).toContain("答案版（红色斜线为应划消位置）");
      const c = buildCrossOutPage(p, i);
      const images = drawnImages(ops[i]!);
      // two target pictures in the subtitle row, 18 pt, bottom at 699
      expect(images.filter((im) => im.width === 18 && im.y === 699)).toHaveLength(2);
      const cellPics = images.filter((im) => Math.abs(im.width - 0.74 * 70) < 1e-6);
      expect(cellPics).toHaveLength(56);
      const marks = slashes(ops[i]!);
      expect(marks).toHaveLength(28);
      const want = c.grid.flatMap((row, r) => row.flatMap((k, col) => (k < 2 ? [cellCentre(layout, r, col)] : [])));
      for (const m of marks) {
        expect(m.w).toBe(1.6);
        const mid = { x: (m.x1 + m.x2) / 2, y: (m.y1 + m.y2) / 2 };
        expect(want.some((w) => Math.abs(w.x - mid.x) < 1e-6 && Math.abs(w.y - mid.y) < 1e-6)).toBe(true);
        expect(m.x2 - m.x1).toBeCloseTo(2 * 0.37 * 70, 6);
      }
    }
    const plain = await pageOperators(await crossOutGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(slashes(plain[0]!)).toHaveLength(0);
  });

  it("the English fallback builds; same params give the same pages", async () => {
    provideCjkFontBytes(null);
    const a = await crossOutGenerator.generatePdf(params({ count: 2 }));
    const [page] = await readPdf(a);
    for (const t of ["Cross Out", "Cross out all", "Page 1 / 2", "Cross out the targets."]) expect(page!.text).toContain(t);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const b = await crossOutGenerator.generatePdf(params({ count: 2, seed: 0 }));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(await pageOperators(b))).toEqual(strip(await pageOperators(a)));
  });
});
