import { describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf, type ReadPage } from "../../framework/nodeSupport";
import {
  makeSchulteSet,
  normalizeSchulteParams,
  schulteBand,
  schulteDefaults,
  schulteGenerator,
  schulteInstruction,
  type SchulteParams,
} from "./schulte";
import { useSheetTestHost } from "../../framework/sheetTestHost";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<SchulteParams> = {}): SchulteParams => ({ ...schulteDefaults, ...patch });
const generate = async (p: SchulteParams) => readPdf(await schulteGenerator.generatePdf(p));
const rowsOf = (set: { size: number; cells: number[] }) =>
  Array.from({ length: set.size }, (_, r) => set.cells.slice(r * set.size, (r + 1) * set.size));
/** The numbers drawn inside a grid band, grouped by baseline from the top. */
function gridNumbers(page: ReadPage, bottom: number, top: number): number[][] {
  const runs = page.runs.filter((r) => /^\d+$/.test(r.str.trim()) && r.y > bottom && r.y < top);
  const rows = new Map<string, typeof runs>();
  for (const r of runs) {
    const k = r.y.toFixed(1);
    rows.set(k, [...(rows.get(k) ?? []), r]);
  }
  return [...rows.entries()]
    .sort((a, b) => Number(b[0]) - Number(a[0]))
    .map(([, rs]) => rs.sort((a, b) => a.x - b.x).map((r) => Number(r.str)));
}

describe("sets", () => {
  it("seed 1, size 5: the first row of set 1 reads 15, 10, 20, 7, 22", () => {
    expect(rowsOf(makeSchulteSet(params(), 0))[0]).toEqual([15, 10, 20, 7, 22]);
  });

  it.each([3, 4, 5, 6])("size %i: every set holds 1..n² once, in both modes", (size) => {
    for (let q = 0; q < 12; q++) {
      for (const mode of ["number", "color"] as const) {
        const set = makeSchulteSet(params({ size, mode, seed: 7 }), q);
        expect([...set.cells].sort((a, b) => a - b)).toEqual(Array.from({ length: size * size }, (_, k) => k + 1));
        if (mode === "color") {
          expect(set.colorIdx).toHaveLength(size * size);
          expect(set.colorIdx.every((c) => Number.isInteger(c) && c >= 0 && c < 6)).toBe(true);
        } else expect(set.colorIdx).toEqual([]);
      }
    }
  });

  it("the colour mode keeps the numbers; the tints are not all alike; sets differ by index and seed", () => {
    const plain = makeSchulteSet(params(), 3);
    const tinted = makeSchulteSet(params({ mode: "color" }), 3);
    expect(tinted.cells).toEqual(plain.cells);
    expect(new Set(tinted.colorIdx).size).toBeGreaterThan(1);
    expect(makeSchulteSet(params(), 4).cells).not.toEqual(plain.cells);
    expect(makeSchulteSet(params({ seed: 2 }), 3).cells).not.toEqual(plain.cells);
    expect(makeSchulteSet(params({ seed: 0 }), 3).cells).toEqual(plain.cells);
  });

  it("instruction by size, and one English line", () => {
    expect(schulteInstruction(3, true)).toBe("用手指按 1→9 顺序点读，破 10 秒很棒！");
    expect(schulteInstruction(6, true)).toBe("用手指按 1→36 顺序点读，目标 50 秒内，越练越快！");
    expect(schulteInstruction(7, true)).toBe("用手指按顺序点读，用秒表计时！");
    expect(schulteInstruction(4, false)).toBe("Find 1 to the end in order, time yourself!");
  });
});

describe("bands", () => {
  it.each([
    [2, 48],
    [1, 76],
    [3, (580 / 3 - 50) / 5],
  ])("size 5, %i per page: cells %f pt", (perPage, cell) => {
    const b = schulteBand(5, perPage, 0);
    expect(b.cell).toBeCloseTo(cell, 6);
    expect(b.gridLeft).toBeCloseTo((595 - 5 * cell) / 2, 6);
  });

  it("two per page: bands 290 high, grids inside their bands between header and footer", () => {
    for (const n of [3, 4, 5, 6]) {
      for (const perPage of [1, 2, 3]) {
        for (let j = 0; j < perPage; j++) {
          const b = schulteBand(n, perPage, j);
          const band = 580 / perPage;
          expect(b.top).toBeCloseTo(680 - j * band, 6);
          expect(b.gridBottom + n * b.cell).toBeLessThanOrEqual(b.top - 22 + 1e-9);
          expect(b.gridBottom).toBeGreaterThanOrEqual(b.top - band + 28 - 1e-9);
          expect(n * b.cell).toBeLessThanOrEqual(380 + 1e-9);
        }
      }
    }
    expect(schulteBand(5, 2, 1).top).toBe(390);
  });
});

describe("stored params", () => {
  it.each([
    [{ size: 2 }, { size: 3 }],
    [{ size: 99 }, { size: 6 }],
    [{ perPage: 0 }, { perPage: 1 }],
    [{ perPage: 8 }, { perPage: 3 }],
    [{ pages: 0 }, { pages: 1 }],
    [{ pages: 500 }, { pages: 10 }],
    [{ pages: "x" }, { pages: 4 }],
    [{ mode: "rainbow" }, { mode: "number" }],
  ])("%j becomes %j", (stored, want) => {
    expect(normalizeSchulteParams({ ...schulteDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("a broken record still makes the pages getPageCount says", async () => {
    const broken = { ...schulteDefaults, pages: 40, perPage: 9, size: 12 } as SchulteParams;
    expect(schulteGenerator.getPageCount(broken)).toBe(10);
    expect(schulteGenerator.getPageCount({ ...schulteDefaults, pages: -3 })).toBe(1);
    const pages = await generate({ ...broken, pages: 1 });
    expect(pages).toHaveLength(1);
    expect(gridNumbers(pages[0]!, 100, 680).flat()).toHaveLength(3 * 36);
  });
});

describe("the sheet read back", () => {
  it("defaults: four pages of two sets, labels, instruction and the numbers of each set", async () => {
    const pages = await generate(params());
    expect(pages).toHaveLength(4);
    pages.forEach((page, i) => {
      expect([page.width, page.height]).toEqual([595, 842]);
      expect(page.text).toContain("舒 尔 特 方 格");
      expect(page.text).toContain("用手指按 1→25 顺序点读，25～35 秒达标，破 20 秒超棒！");
      expect(page.text).toContain("用秒表计时，每天记录成绩，专注力越练越强！");
      expect(page.text).toContain(`第 ${2 * i + 1} 组`);
      expect(page.text).toContain(`第 ${2 * i + 2} 组`);
      expect(page.runs.filter((r) => r.str === "用时")).toHaveLength(2);
      for (const j of [0, 1]) {
        const band = schulteBand(5, 2, j);
        const drawn = gridNumbers(page, band.gridBottom, band.gridBottom + 5 * band.cell);
        expect(drawn).toEqual(rowsOf(makeSchulteSet(params(), 2 * i + j)));
      }
    });
    const label = pages[0]!.runs.find((r) => r.str === "第 1 组")!;
    expect(label.y).toBeCloseTo(680 - 16, 0);
  });

  it("page 2 with three per page holds sets 4 to 6 with the numbers those sets always have", async () => {
    const pages = await generate(params({ perPage: 3, pages: 2, size: 4 }));
    const page = pages[1]!;
    expect(["第 4 组", "第 5 组", "第 6 组"].every((t) => page.text.includes(t))).toBe(true);
    expect(page.text).not.toContain("第 3 组");
    for (const j of [0, 1, 2]) {
      const band = schulteBand(4, 3, j);
      const drawn = gridNumbers(page, band.gridBottom, band.gridBottom + 4 * band.cell);
      expect(drawn).toEqual(rowsOf(makeSchulteSet(params({ perPage: 1, size: 4 }), 3 + j)));
    }
  });

  it.each([
    [3, 2],
    [2, 3],
    [1, 3],
    [3, 1],
  ])("%i pages at %i sets a page: every set printed once, in order, on its page", async (pagesWanted, perPage) => {
    const p = params({ pages: pagesWanted, perPage, size: 3, decorate: false });
    expect(schulteGenerator.getPageCount(p)).toBe(pagesWanted);
    const pages = await generate(p);
    expect(pages).toHaveLength(pagesWanted);
    const seen = pages.map((page) => [...page.text.matchAll(/第 (\d+) 组/g)].map((m) => Number(m[1])));
    expect(seen).toEqual(Array.from({ length: pagesWanted }, (_, i) => Array.from({ length: perPage }, (_, j) => i * perPage + j + 1)));
  });

  it("same params give the same sheet; seed 0 is seed 1", async () => {
    const strip = (pages: ReadPage[]) => pages.map((p) => p.runs.map((r) => `${r.str}@${r.x.toFixed(2)},${r.y.toFixed(2)}`));
    const a = strip(await generate(params({ pages: 2, mode: "color" })));
    expect(strip(await generate(params({ pages: 2, mode: "color" })))).toEqual(a);
    expect(strip(await generate(params({ pages: 2, mode: "color", seed: 0 })))).toEqual(a);
    expect(strip(await generate(params({ pages: 2, mode: "color", seed: 5 })))).not.toEqual(a);
  });

  it("English fallback without the CJK font", async () => {
    provideCjkFontBytes(null);
    const pages = await generate(params({ pages: 1, perPage: 3, decorate: false }));
    const text = pages[0]!.text;
    for (const t of ["Schulte Grid", "Find 1 to the end in order", "Set 1", "Set 3", "Time", "Best", "Time yourself every day", "Mirelo"]) {
      expect(text).toContain(t);
    }
    expect(text).not.toMatch(/[\u4e00-\u9fff]/);
  });
});
