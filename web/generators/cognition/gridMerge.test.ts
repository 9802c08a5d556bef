import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { mulberry32, shuffle } from "../../framework/random";
import {
  buildGridMergePage,
  gridMergeDefaults,
  gridMergeGenerator,
  gridMergeLimit,
  gridMergeRowLayout,
  normalizeGridMergeParams,
  type GridMergeParams,
} from "./gridMerge";
import { pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<GridMergeParams> = {}): GridMergeParams => ({ ...gridMergeDefaults, ...patch });

/** Filled squares in the given fill colour: lower-left corner and side. */
function filledSquares(ops: string, rgb: string): { x: number; y: number; side: number }[] {
  const re = new RegExp(`${rgb.replace(/\./g, "\\.")} rg\\n\\S+ w\\n\\[\\] 0 d\\n1 0 0 1 (\\S+) (\\S+) cm\\n1 0 0 1 0 0 cm\\n1 0 0 1 0 0 cm\\n0 0 m\\n0 (\\S+) l\\n`, "g");
  return [...ops.matchAll(re)].map((m) => ({ x: +m[1]!, y: +m[2]!, side: +m[3]! }));
}

describe("grid-merge content", () => {
  it("draws sizes and cells from the page stream in order; merged is a OR b, never all nine", () => {
    for (const rows of [4, 5, 6]) {
      for (const seed of [1, 7, 123]) {
        for (let page = 0; page < 6; page++) {
          const c = buildGridMergePage(params({ rows, seed }), page);
          expect(c).toHaveLength(rows);
          const g = mulberry32(seed * 7919 + page * 131);
          for (const row of c) {
            const na = 2 + Math.floor(g() * 3);
            const nb = 2 + Math.floor(g() * 3);
            const a = shuffle([0, 1, 2, 3, 4, 5, 6, 7, 8], g).slice(0, na);
            const b = shuffle([0, 1, 2, 3, 4, 5, 6, 7, 8], g).slice(0, nb);
            expect(row.a.flatMap((on, i) => (on ? [i] : []))).toEqual([...a].sort((x, y) => x - y));
            expect(row.b.flatMap((on, i) => (on ? [i] : []))).toEqual([...b].sort((x, y) => x - y));
            row.merged.forEach((on, i) => expect(on).toBe(row.a[i]! || row.b[i]!));
            const n = row.merged.filter(Boolean).length;
            expect(n).toBeGreaterThanOrEqual(Math.max(na, nb));
            expect(n).toBeLessThanOrEqual(8);
          }
        }
      }
    }
  });

  it("is pure; seed 0 acts as seed 1; the topic and colour do not change the cells", () => {
    expect(buildGridMergePage(params({ seed: 0 }), 2)).toEqual(buildGridMergePage(params({ seed: 1 }), 2));
    expect(buildGridMergePage(params({ seed: 4, topic: "body", color: "pink" }), 2)).toEqual(buildGridMergePage(params({ seed: 4 }), 2));
    expect(buildGridMergePage(params({ seed: 4 }), 2)).not.toEqual(buildGridMergePage(params({ seed: 5 }), 2));
  });
});

describe("grid-merge params", () => {
  it("slider end is min(20, rows²); a stored count above it still makes its pages", () => {
    expect([4, 5, 6].map(gridMergeLimit)).toEqual([16, 20, 20]);
    expect(gridMergeGenerator.getPageCount(params())).toBe(4);
    expect(gridMergeGenerator.getPageCount(params({ rows: 4, count: 18 }))).toBe(18);
  });

  it.each([
    [{ rows: 7 }, { rows: 6 }],
    [{ rows: "x" }, { rows: 5 }],
    [{ color: "black" }, { color: "orange" }],
    [{ count: 0 }, { count: 1 }],
    [{ count: 1e9 }, { count: 100 }],
    [{ withAnswer: "yes", decorate: false, seed: 3.9 }, { withAnswer: false, decorate: false, seed: 3 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeGridMergeParams({ ...gridMergeDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("grid-merge sheet", () => {
  it("shows a and b in every row, the third grid empty; the answer version fills it with a OR b", async () => {
    const p = params({ rows: 6, count: 2, color: "blue", seed: 3 });
    const fill = "0.31 0.604 0.851";
    const plain = await gridMergeGenerator.generatePdf(p);
    const answer = await gridMergeGenerator.generatePdf({ ...p, withAnswer: true });
    const [plainText, answerText] = [await readPdf(plain), await readPdf(answer)];
    const [plainOps, answerOps] = [await pageOperators(plain), await pageOperators(answer)];
    expect(plainText).toHaveLength(2);
    const layout = gridMergeRowLayout(6);
    for (let i = 0; i < 2; i++) {
      expect(plainText[i]!.text).toContain("方 格 推 理");
      expect(plainText[i]!.text).toContain("把左右两个网格合并起来，在第三个网格涂色");
      expect(plainText[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(plainText[i]!.text).toContain("把左右两个网格的彩格合在一起，在第三个网格涂出来！");
      expect(answerText[i]!.text).toContain("答案版（第三个网格已填合并结果）");
      expect(plainText[i]!.runs.filter((r) => r.str === "+")).toHaveLength(6);
      expect(plainText[i]!.runs.filter((r) => r.str === "=")).toHaveLength(6);
      const rows = buildGridMergePage(p, i);
      for (const [ops, withAnswer] of [[plainOps[i]!, false], [answerOps[i]!, true]] as const) {
        const squares = filledSquares(ops, fill);
        rows.forEach((row, r) => {
          const at = layout[r]!;
          const q = at.side / 3;
          const cellsIn = (gx: number) =>
            squares
              .filter((s) => s.x >= gx - 1e-6 && s.x < gx + at.side && s.y >= at.bottom - 1e-6 && s.y < at.bottom + at.side)
              .map((s) => {
                expect(s.side).toBeCloseTo(q, 6);
                return Math.round((s.x - gx) / q) + 3 * (2 - Math.round((s.y - at.bottom) / q));
              })
              .sort((x, y) => x - y);
          const want = (cells: boolean[]) => cells.flatMap((on, c) => (on ? [c] : []));
          expect(cellsIn(at.grids[0])).toEqual(want(row.a));
          expect(cellsIn(at.grids[1])).toEqual(want(row.b));
          expect(cellsIn(at.grids[2])).toEqual(withAnswer ? want(row.merged) : []);
        });
      }
    }
  });

  it("keeps every row's group centred inside the rows area", () => {
    for (const rows of [4, 5, 6]) {
      const layout = gridMergeRowLayout(rows);
      const h = (564 - 12 * (rows - 1)) / rows;
      layout.forEach((at, r) => {
        expect(at.side).toBeCloseTo(Math.min(0.92 * h, 90), 6);
        expect(at.grids[0] + at.grids[2] + at.side).toBeCloseTo(595, 6);
        expect(at.grids[1] - at.grids[0]).toBeCloseTo(at.side + 32, 6);
        expect(at.bottom).toBeGreaterThanOrEqual(110 - 1e-6);
        expect(at.bottom + at.side).toBeLessThanOrEqual(674 + 1e-6);
        if (r > 0) expect(at.bottom + at.side).toBeLessThan(layout[r - 1]!.bottom);
      });
    }
  });

  it("the English fallback builds; same params give the same pages", async () => {
    provideCjkFontBytes(null);
    const a = await gridMergeGenerator.generatePdf(params({ count: 1 }));
    const [page] = await readPdf(a);
    expect(page!.text).toContain("Grid Merge");
    expect(page!.text).toContain("Merge two grids");
    expect(page!.text).toContain("Page 1 / 1");
    expect(page!.text).toContain("Color the merged grid.");
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const b = await gridMergeGenerator.generatePdf(params({ count: 1, seed: 0 }));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(await pageOperators(b))).toEqual(strip(await pageOperators(a)));
  });
});
