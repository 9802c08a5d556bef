import { describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf, renderFirstPage, type ReadPage } from "../../framework/nodeSupport";
import {
  makeStroopGrid,
  normalizeStroopParams,
  stroopCells,
  stroopDefaults,
  stroopGenerator,
  stroopInks,
  stroopTargetCount,
  type StroopGridKey,
  type StroopParams,
} from "./stroop";
import { useSheetTestHost } from "../../framework/sheetTestHost";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<StroopParams> = {}): StroopParams => ({ ...stroopDefaults, ...patch });
const generate = async (p: StroopParams) => readPdf(await stroopGenerator.generatePdf(p));
const tally = (xs: number[]) => xs.reduce<Record<number, number>>((m, x) => ({ ...m, [x]: (m[x] ?? 0) + 1 }), {});
const names = stroopInks.map((i) => i.name);

describe("grids", () => {
  it("seed 1, page 1, 5x6, 4 inks: the target is ink 2 (绿)", () => {
    expect(makeStroopGrid(params(), 0).target).toBe(2);
  });

  it.each([
    ["4x5", 3, 6, [7, 7]],
    ["5x6", 4, 10, [7, 7, 6]],
    ["6x7", 5, 13, [8, 7, 7, 7]],
  ] as const)("%s with %i inks: %i targets, the others split %j", (grid, colorCount, targets, split) => {
    for (let page = 0; page < 10; page++) {
      const g = makeStroopGrid(params({ grid: grid as StroopGridKey, colorCount }), page);
      const counts = tally(g.ink);
      expect(counts[g.target]).toBe(targets);
      const others = Array.from({ length: colorCount }, (_, x) => x).filter((x) => x !== g.target);
      expect(others.map((x) => counts[x] ?? 0)).toEqual(split);
      expect(g.ink.every((x) => x >= 0 && x < colorCount)).toBe(true);
    }
  });

  it("target counts for 20, 30 and 42 cells, never all or nearly all", () => {
    expect([20, 30, 42].map(stroopTargetCount)).toEqual([6, 10, 13]);
    expect(stroopTargetCount(4)).toBe(2);
  });

  it("words match their ink only by the first draw, about three in ten", () => {
    let same = 0;
    let cells = 0;
    for (let page = 0; page < 40; page++) {
      const g = makeStroopGrid(params({ grid: "6x7", colorCount: 5 }), page);
      expect(g.word).toHaveLength(42);
      g.word.forEach((w, k) => {
        expect(w).toBeGreaterThanOrEqual(0);
        expect(w).toBeLessThan(5);
        if (w === g.ink[k]) same++;
      });
      cells += 42;
    }
    expect(same / cells).toBeGreaterThan(0.24);
    expect(same / cells).toBeLessThan(0.36);
  });

  it("the block mode makes no word draws and keeps the word mode's target and inks", () => {
    for (let page = 0; page < 5; page++) {
      const w = makeStroopGrid(params(), page);
      const b = makeStroopGrid(params({ mode: "block" }), page);
      expect(b.word).toEqual([]);
      expect([b.target, b.ink]).toEqual([w.target, w.ink]);
    }
    expect(makeStroopGrid(params({ seed: 0 }), 2)).toEqual(makeStroopGrid(params(), 2));
  });

  it("cell sizes: 6x7 gives 79.17 pt, 4x5 gives 112 pt, grids centred in the area", () => {
    expect(stroopCells(7, 6).cell).toBeCloseTo(79.1667, 3);
    expect(stroopCells(5, 4)).toEqual({ cell: 112, left: 73.5, top: 670 });
    const c = stroopCells(6, 5);
    expect(c.left + 5 * c.cell / 2).toBeCloseTo(297.5, 9);
    expect(c.top - 3 * c.cell).toBeCloseTo(390, 9);
  });
});

describe("stored params", () => {
  it.each([
    [{ grid: "9x9" }, { grid: "5x6" }],
    [{ colorCount: 1 }, { colorCount: 3 }],
    [{ colorCount: 12 }, { colorCount: 5 }],
    [{ pages: 0 }, { pages: 1 }],
    [{ pages: 99 }, { pages: 10 }],
    [{ mode: "x" }, { mode: "word" }],
  ])("%j becomes %j", (stored, want) => {
    expect(normalizeStroopParams({ ...stroopDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("a broken record still makes a sheet of getPageCount pages", async () => {
    const broken = { ...stroopDefaults, grid: "7x7", colorCount: 9, pages: 0 } as unknown as StroopParams;
    expect(stroopGenerator.getPageCount(broken)).toBe(1);
    const pages = await generate(broken);
    expect(pages).toHaveLength(1);
    expect(pages[0]!.runs.filter((r) => names.includes(r.str) && r.y < 670)).toHaveLength(30);
  });
});

/** The words in the grid area, in reading order. */
const gridWords = (page: ReadPage) =>
  page.runs
    .filter((r) => r.y > 110 && r.y < 670 && r.str.trim() !== "")
    .sort((a, b) => b.y - a.y || a.x - b.x)
    .map((r) => r.str);

describe("the sheet read back", () => {
  it("defaults: four pages, the instruction and the words of each grid", async () => {
    const pages = await generate(params());
    expect(pages).toHaveLength(4);
    pages.forEach((page, i) => {
      const g = makeStroopGrid(params(), i);
      expect(page.text).toContain("颜 色 挑 战");
      expect(page.text.replace(/\s+/g, "")).toContain(`圈出墨色是${names[g.target]}的字·第${i + 1}/4页`);
      expect(page.text).toContain("别被字义骗了 —— 只看墨色，把目标全圈出来！");
      expect(gridWords(page)).toEqual(g.word.map((w) => names[w]));
    });
  });

  it("the answer version rings exactly the target cells in red", async () => {
    const p = params({ grid: "4x5", colorCount: 3, mode: "block", pages: 1, decorate: false });
    const plain = await renderFirstPage(await stroopGenerator.generatePdf(p));
    const answer = await renderFirstPage(await stroopGenerator.generatePdf({ ...p, withAnswer: true }));
    const g = makeStroopGrid(p, 0);
    const { cell, left, top } = stroopCells(g.rows, g.cols);
    const red = ([r, gr, b]: number[]) => r! > 180 && gr! < 90 && b! < 90;
    g.ink.forEach((ink, k) => {
      // the ring's left edge, outside the dot
      const x = left + (k % g.cols) * cell + cell / 2 - 0.42 * cell;
      const y = top - (Math.floor(k / g.cols) + 0.5) * cell;
      const hit = [-1, 0, 1].some((d) => red(answer.at(x + d, y)));
      expect(hit, `cell ${k}`).toBe(ink === g.target);
      expect([-1, 0, 1].some((d) => red(plain.at(x + d, y)))).toBe(false);
    });
    const [text] = await generate({ ...p, withAnswer: true });
    expect(text!.text).toContain("答案版（红圈为应圈选的目标墨色格）");
    expect(text!.text.replace(/\s+/g, "")).toContain("圈出色的格子");
  });

  it("same params, same sheet; English fallback with letters", async () => {
    const strip = (pages: ReadPage[]) => pages.map((p) => p.runs.map((r) => `${r.str}@${r.x.toFixed(2)},${r.y.toFixed(2)}`));
    const a = strip(await generate(params({ pages: 2 })));
    expect(strip(await generate(params({ pages: 2 })))).toEqual(a);
    expect(strip(await generate(params({ pages: 2, seed: 3 })))).not.toEqual(a);
    provideCjkFontBytes(null);
    const pages = await generate(params({ pages: 2 }));
    const g = makeStroopGrid(params(), 1);
    const text = pages[1]!.text;
    for (const t of ["Color Challenge", "Circle all", " ones", "P2/2", "Go by ink color, not the word!", "Mirelo"]) expect(text).toContain(t);
    expect(text).toContain(stroopInks[g.target]!.letter);
    expect(text).not.toMatch(/[\u4e00-\u9fff]/);
    expect(gridWords(pages[1]!)).toEqual(g.word.map((w) => stroopInks[w]!.letter));
    // block mode shows dots, so its footer says nothing of words
    const [block] = await generate(params({ pages: 1, mode: "block" }));
    expect(block!.text).toContain("Circle every dot of the target color!");
    expect(block!.text).not.toMatch(/word/i);
  });
});
