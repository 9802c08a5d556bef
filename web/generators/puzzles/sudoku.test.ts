import { describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { flashcardImageUrl } from "../../framework/pictures";
import { readPdf, renderFirstPage, type ReadPage } from "../../framework/nodeSupport";
import {
  basePattern,
  countSudokuSolutions,
  makeSudoku,
  normalizeSudokuParams,
  placeGrid,
  puzzleBoxes,
  sudokuBoxShape,
  sudokuDefaults,
  sudokuGenerator,
  sudokuGivens,
  sudokuLayoutHint,
  sudokuPageCount,
  sudokuThemes,
  type SudokuDifficulty,
  type SudokuParams,
} from "./sudoku";
import { useSheetTestHost } from "../../framework/sheetTestHost";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<SudokuParams> = {}): SudokuParams => ({ ...sudokuDefaults, ...patch });
const generate = async (p: SudokuParams) => readPdf(await sudokuGenerator.generatePdf(p));

/** Every row, column and box holds 1..n exactly once. */
function isValidSolution(grid: number[][], n: number): boolean {
  const { bandH, stackW } = sudokuBoxShape[n]!;
  const full = (xs: number[]) => xs.length === n && [...xs].sort((a, b) => a - b).every((v, i) => v === i + 1);
  const groups: number[][] = [];
  for (let i = 0; i < n; i++) {
    groups.push(grid[i]!, grid.map((row) => row[i]!));
  }
  for (let br = 0; br < n; br += bandH) {
    for (let bc = 0; bc < n; bc += stackW) {
      const box: number[] = [];
      for (let r = br; r < br + bandH; r++) for (let c = bc; c < bc + stackW; c++) box.push(grid[r]![c]!);
      groups.push(box);
    }
  }
  return grid.length === n && groups.every(full);
}

/**
 * Counts solutions by plain backtracking (blank with fewest candidates first), up to a limit,
 * and keeps the first solution found. Written apart from the generator's solver on purpose.
 */
function solveAll(puzzle: number[][], n: number, limit = 2): { count: number; first: number[][] | null } {
  const { bandH, stackW } = sudokuBoxShape[n]!;
  const g = puzzle.map((r) => r.slice());
  const candidates = (r: number, c: number) => {
    const used = new Set<number>();
    for (let k = 0; k < n; k++) used.add(g[r]![k]!).add(g[k]![c]!);
    const r0 = r - (r % bandH);
    const c0 = c - (c % stackW);
    for (let i = r0; i < r0 + bandH; i++) for (let j = c0; j < c0 + stackW; j++) used.add(g[i]![j]!);
    return Array.from({ length: n }, (_, i) => i + 1).filter((d) => !used.has(d));
  };
  let count = 0;
  let first: number[][] | null = null;
  const walk = (): void => {
    if (count >= limit) return;
    let best: [number, number, number[]] | null = null;
    for (let r = 0; r < n; r++) {
      for (let c = 0; c < n; c++) {
        if (g[r]![c] !== 0) continue;
        const ds = candidates(r, c);
        if (!best || ds.length < best[2].length) best = [r, c, ds];
      }
    }
    if (!best) {
      count++;
      first ??= g.map((row) => row.slice());
      return;
    }
    const [r, c, ds] = best;
    for (const d of ds) {
      g[r]![c] = d;
      walk();
      g[r]![c] = 0;
    }
  };
  walk();
  return { count, first };
}

const grid = (rows: string[]) => rows.map((r) => [...r].map((ch) => (ch === "." ? 0 : Number(ch))));

const sizes = [4, 6, 9] as const;
const levels: SudokuDifficulty[] = ["easy", "medium", "hard"];

describe("puzzles", () => {
  it.each(sizes)("the base pattern of %i is a valid grid", (n) => {
    const { bandH, stackW } = sudokuBoxShape[n]!;
    expect(isValidSolution(basePattern(n, bandH, stackW), n)).toBe(true);
  });

  it.each(sizes)("size %i: every solution is complete and valid, every puzzle keeps its givens and is solvable", (n) => {
    for (const difficulty of levels) {
      for (const seed of [1, 2, 99]) {
        for (let q = 0; q < 8; q++) {
          const p = makeSudoku(params({ size: n, difficulty, seed }), q);
          expect(p.size).toBe(n);
          expect(isValidSolution(p.solution, n)).toBe(true);
          const cells = p.puzzle.flat();
          expect(cells).toHaveLength(n * n);
          expect(cells.filter((d) => d !== 0)).toHaveLength(sudokuGivens(n, difficulty));
          p.puzzle.forEach((row, r) => row.forEach((d, c) => d !== 0 && expect(d).toBe(p.solution[r]![c])));
        }
      }
    }
  });

  it.each(sizes)("size %i: over many seeds every puzzle has exactly one solution, the one the key prints", (n) => {
    for (const difficulty of levels) {
      for (let seed = 1; seed <= 25; seed++) {
        for (let q = 0; q < 4; q++) {
          const p = makeSudoku(params({ size: n, difficulty, seed }), q);
          const { count, first } = solveAll(p.puzzle, n, 2);
          expect(count, `${n} ${difficulty} seed ${seed} puzzle ${q + 1}`).toBe(1);
          expect(first).toEqual(p.solution);
          expect(p.puzzle.flat().filter((d) => d !== 0)).toHaveLength(sudokuGivens(n, difficulty));
        }
      }
    }
  });

  it("4×4 hard, seed 1, puzzle 3 no longer prints the two-solution grid", () => {
    // what the digging without a check used to print for this puzzle
    expect(solveAll(grid(["1...", "...1", "3...", "4123"]), 4).count).toBe(2);
    const p = makeSudoku(params({ difficulty: "hard" }), 2);
    expect(p.puzzle.map((r) => r.map((d) => (d === 0 ? "." : d)).join(""))).not.toEqual(["1...", "...1", "3...", "4123"]);
    expect(solveAll(p.puzzle, 4).count).toBe(1);
  });

  it("the counting solver counts and stops at its limit", () => {
    const empty4 = grid(["....", "....", "....", "...."]);
    expect(countSudokuSolutions(empty4, 2, 2, 1000)).toBe(288);
    expect(countSudokuSolutions(empty4, 2, 2, 2)).toBe(2);
    expect(countSudokuSolutions(grid(["1...", "...1", "3...", "4123"]), 2, 2)).toBe(2);
    expect(countSudokuSolutions(grid(["1234", "34..", "2.41", "4..3"]), 2, 2)).toBe(1);
    // givens that clash in a row, a column or a box
    expect(countSudokuSolutions(grid(["11..", "....", "....", "...."]), 2, 2)).toBe(0);
    expect(countSudokuSolutions(grid(["1...", "....", "1...", "...."]), 2, 2)).toBe(0);
    expect(countSudokuSolutions(grid(["1...", ".1..", "....", "...."]), 2, 2)).toBe(0);
    // a blank that no digit fits
    expect(countSudokuSolutions(grid(["123.", "...4", "....", "...."]), 2, 2)).toBe(0);
    const { bandH, stackW } = sudokuBoxShape[6]!;
    expect(countSudokuSolutions(basePattern(6, bandH, stackW), bandH, stackW)).toBe(1);
  });

  it("givens by size and difficulty", () => {
    const table = sizes.map((n) => levels.map((d) => sudokuGivens(n, d)));
    expect(table).toEqual([
      [11, 9, 7],
      [25, 20, 15],
      [57, 45, 34],
    ]);
    expect(16 - sudokuGivens(4, "easy")).toBe(5);
    expect(81 - sudokuGivens(9, "hard")).toBe(47);
  });

  it("seed 1, size 4, easy: puzzle 1 takes 游戏乐园 and its known grids", () => {
    const p = makeSudoku(params(), 0);
    expect(p.theme.title).toBe("游戏乐园");
    expect(p.difficultyLabel).toBe("简单");
    expect(p.solution.map((r) => r.join(""))).toEqual(["1234", "3412", "2341", "4123"]);
    expect(p.puzzle.map((r) => r.map((d) => (d === 0 ? "." : d)).join(""))).toEqual(["1234", "34..", "2.41", "4..3"]);
  });

  it("puzzle q does not depend on perPage or count; seed 0 acts as seed 1", () => {
    const a = makeSudoku(params({ size: 9, count: 10 }), 5);
    expect(makeSudoku(params({ size: 9, perPage: 4, count: 40 }), 5)).toEqual(a);
    expect(makeSudoku(params({ size: 9, seed: 0 }), 5)).toEqual(a);
    expect(makeSudoku(params({ size: 9, seed: 3 }), 5).solution).not.toEqual(a.solution);
  });

  it("has 42 themes whose pictures all exist and whose tints are pastel", () => {
    expect(sudokuThemes).toHaveLength(42);
    expect(sudokuThemes[0]).toMatchObject({ title: "数字工坊", start: "abacus", end: "input-numbers", ambient: ["gear", "sparkles"] });
    expect(sudokuThemes[41]).toMatchObject({ title: "葡萄庄园", start: "grapes", end: "cherries", startBg: [240, 230, 245], endBg: [255, 225, 220] });
    for (const t of sudokuThemes) {
      for (const key of [t.start, t.end, ...t.ambient]) expect(flashcardImageUrl(key), key).toBeDefined();
      for (const c of [...t.startBg, ...t.endBg]) expect(c).toBeGreaterThanOrEqual(200);
    }
  });
});

describe("layout", () => {
  it("boxes for one, two and four puzzles", () => {
    expect(puzzleBoxes(1)).toEqual([{ x: 50, y: 130, w: 495, h: 537 }]);
    expect(puzzleBoxes(2)).toEqual([
      { x: 50, y: 404.5, w: 495, h: 262.5 },
      { x: 50, y: 130, w: 495, h: 262.5 },
    ]);
    expect(puzzleBoxes(4).map((b) => [b.x, b.y, b.w, b.h])).toEqual([
      [50, 404.5, 241.5, 262.5],
      [303.5, 404.5, 241.5, 262.5],
      [50, 130, 241.5, 262.5],
      [303.5, 130, 241.5, 262.5],
    ]);
  });

  it("grids stay inside their boxes, below the label band when several", () => {
    for (const perPage of [1, 2, 4]) {
      for (const box of puzzleBoxes(perPage)) {
        for (const n of sizes) {
          const g = placeGrid(box, n, perPage > 1);
          const side = n * g.unit;
          expect(g.left).toBeGreaterThanOrEqual(box.x - 1e-9);
          expect(g.left + side).toBeLessThanOrEqual(box.x + box.w + 1e-9);
          expect(g.bottom).toBeGreaterThanOrEqual(box.y - 1e-9);
          expect(g.bottom + side).toBeLessThanOrEqual(box.y + box.h - (perPage > 1 ? 14 : 0) + 1e-9);
        }
      }
    }
    expect(placeGrid(puzzleBoxes(1)[0]!, 4, false).unit).toBeCloseTo(495 / 4, 9);
  });

  it("hints by size and perPage", () => {
    expect(sudokuLayoutHint(9, 4)).toContain("建议改回 1 题/页");
    expect(sudokuLayoutHint(9, 2)).toContain("5 岁以下不建议");
    expect(sudokuLayoutHint(6, 4)).toContain("建议 5 岁以上使用");
    expect(sudokuLayoutHint(4, 4)).toBe("每题数独独立编号，可剪开发给孩子");
  });
});

describe("stored params", () => {
  it.each([
    [{ size: 5 }, { size: 4 }],
    [{ size: 100 }, { size: 9 }],
    [{ count: 0 }, { count: 1 }],
    [{ count: 400 }, { count: 40 }],
    [{ perPage: 3 }, { perPage: 2 }],
    [{ perPage: 50 }, { perPage: 4 }],
    [{ difficulty: "insane" }, { difficulty: "easy" }],
    [{ withAnswer: "yes" }, { withAnswer: false }],
  ])("%j becomes %j", (stored, want) => {
    expect(normalizeSudokuParams({ ...sudokuDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("page count follows count and perPage, even from a broken record", () => {
    expect(sudokuPageCount(params({ count: 5, perPage: 2 }))).toBe(3);
    expect(sudokuPageCount(params({ count: 40, perPage: 1 }))).toBe(40);
    expect(sudokuPageCount(params({ count: -2, perPage: 0 }))).toBe(1);
    expect(sudokuPageCount(params({ count: 1000, perPage: 4 }))).toBe(10);
  });
});

/** Digits drawn inside a grid, as rows of strings with "." for empty cells. */
function readGrid(page: ReadPage, box: { x: number; y: number; w: number; h: number }, n: number, several: boolean): string[] {
  const g = placeGrid(box, n, several);
  const rows = Array.from({ length: n }, () => Array<string>(n).fill("."));
  for (const r of page.runs) {
    if (!/^\d$/.test(r.str)) continue;
    const cx = r.x + r.width / 2;
    const col = Math.floor((cx - g.left) / g.unit);
    const row = Math.floor((g.bottom + n * g.unit - r.y) / g.unit);
    if (col >= 0 && col < n && row >= 0 && row < n && r.y > g.bottom) rows[row]![col] = r.str;
  }
  return rows.map((r) => r.join(""));
}

describe("the sheet read back", () => {
  it("defaults: four pages, one puzzle each, with the hint line and its givens", async () => {
    const pages = await generate(params());
    expect(pages).toHaveLength(4);
    pages.forEach((page, i) => {
      const p = makeSudoku(params(), i);
      expect(page.text).toContain("儿童数独");
      expect(page.text.replace(/\s+/g, " ")).toContain(`规格：4×4 难度：简单 主题：${p.theme.title}`);
      expect(page.text).toContain(`第 ${i + 1} / 共 4 题`);
      expect(page.text).toContain("可填数字： 1 ～ 4");
      expect(page.text).toContain("每行 / 每列 / 每个粗框区都要包含 1～4");
      expect(readGrid(page, puzzleBoxes(1)[0]!, 4, false)).toEqual(p.puzzle.map((r) => r.map((d) => (d ? d : ".")).join("")));
    });
  });

  it("count 5 with two per page: three pages, the last with puzzle 5 alone", async () => {
    const p = params({ count: 5, perPage: 2, size: 6, difficulty: "medium" });
    const pages = await generate(p);
    expect(pages).toHaveLength(3);
    expect(pages[1]!.text).toContain("第 3-4 / 共 5 题");
    expect(pages[2]!.text).toContain("第 5 / 共 5 题");
    expect(pages[2]!.text).toContain("第 5 题");
    expect(pages[2]!.text).not.toContain("第 6 题");
    expect(pages[0]!.text).not.toContain("可填数字");
    const boxes = puzzleBoxes(2);
    expect(readGrid(pages[1]!, boxes[0]!, 6, true)).toEqual(makeSudoku(p, 2).puzzle.map((r) => r.map((d) => (d ? d : ".")).join("")));
    expect(readGrid(pages[1]!, boxes[1]!, 6, true)).toEqual(makeSudoku(p, 3).puzzle.map((r) => r.map((d) => (d ? d : ".")).join("")));
    // page themes follow their first puzzle
    expect(pages[2]!.text).toContain(`主题：${makeSudoku(p, 4).theme.title}`);
  });

  it("the answer version shows every solution in full and drops the hint", async () => {
    const p = params({ size: 9, difficulty: "hard", count: 4, perPage: 4, withAnswer: true });
    const [page] = await generate(p);
    expect(page!.text).toContain("答案版（红色为待填数字）");
    puzzleBoxes(4).forEach((box, k) => {
      const want = makeSudoku(p, k).solution.map((r) => r.join(""));
      expect(readGrid(page!, box, 9, true)).toEqual(want);
    });
    const [single] = await generate(params({ withAnswer: true }));
    expect(single!.text).not.toContain("可填数字");
  });

  it("same params, same sheet; English fallback without the CJK font", async () => {
    const strip = (pages: ReadPage[]) => pages.map((p) => p.runs.map((r) => `${r.str}@${r.x.toFixed(2)},${r.y.toFixed(2)}`));
    const a = strip(await generate(params({ count: 2 })));
    expect(strip(await generate(params({ count: 2, seed: 0 })))).toEqual(a);
    provideCjkFontBytes(null);
    const pages = await generate(params({ count: 3, perPage: 2, difficulty: "medium", decorate: false }));
    expect(pages).toHaveLength(2);
    const text = pages[0]!.text;
    for (const t of ["Kids Sudoku", "4x4", "Medium", "Page 1 / 2", "#1", "#2", "Fill 1..4", "Mirelo"]) expect(text).toContain(t);
    expect(text).not.toMatch(/[\u4e00-\u9fff]/);
    expect(readGrid(pages[1]!, puzzleBoxes(2)[0]!, 4, true)).toEqual(
      makeSudoku(params({ difficulty: "medium" }), 2).puzzle.map((r) => r.map((d) => (d ? d : ".")).join("")),
    );
  });
});

describe("colours of the printed digits", () => {
  /** Red and dark ink pixels and the fill of each cell, read from the rendered page. */
  async function cellInks(p: SudokuParams) {
    const raster = await renderFirstPage(await sudokuGenerator.generatePdf(p));
    const n = p.size;
    const g = placeGrid(puzzleBoxes(1)[0]!, n, false);
    const top = g.bottom + n * g.unit;
    return Array.from({ length: n }, (_, r) =>
      Array.from({ length: n }, (_, c) => {
        let red = 0;
        let dark = 0;
        const inset = 0.12 * g.unit;
        for (let x = g.left + c * g.unit + inset; x < g.left + (c + 1) * g.unit - inset; x++) {
          for (let y = top - (r + 1) * g.unit + inset; y < top - r * g.unit - inset; y++) {
            const [R, G, B] = raster.at(x, y);
            if (R > 150 && G < 100 && B < 100) red++;
            if (R < 90 && G < 90 && B < 110) dark++;
          }
        }
        const fill = raster.at(g.left + c * g.unit + 3, top - r * g.unit - 3);
        return { red, dark, cream: fill[0] > 240 && fill[2] < 235 };
      }),
    );
  }

  it.each([
    [4, "easy"],
    [9, "hard"],
  ] as const)("size %i, %s: the answer version prints exactly the blanks red on cream and the givens dark", async (size, difficulty) => {
    const p = params({ size, difficulty, count: 1, decorate: false, withAnswer: true });
    const puzzle = makeSudoku(p, 0).puzzle;
    const inks = await cellInks(p);
    puzzle.forEach((row, r) =>
      row.forEach((given, c) => {
        const cell = inks[r]![c]!;
        const where = `cell ${r},${c}`;
        if (given === 0) {
          expect(cell.red, where).toBeGreaterThan(5);
          expect(cell.dark, where).toBe(0);
          expect(cell.cream, where).toBe(true);
        } else {
          expect(cell.dark, where).toBeGreaterThan(5);
          expect(cell.red, where).toBe(0);
          expect(cell.cream, where).toBe(false);
        }
      }),
    );
    // the puzzle version: the givens dark, the blanks empty, nothing red or cream
    const plain = await cellInks({ ...p, withAnswer: false });
    puzzle.forEach((row, r) =>
      row.forEach((given, c) => {
        const cell = plain[r]![c]!;
        expect(cell.red).toBe(0);
        expect(cell.cream).toBe(false);
        if (given === 0) expect(cell.dark).toBe(0);
        else expect(cell.dark).toBeGreaterThan(5);
      }),
    );
  });
});

describe("uneven page counts", () => {
  it.each([
    [5, 4, 2],
    [5, 2, 3],
    [7, 4, 2],
    [3, 1, 3],
  ])("%i puzzles at %i a page: %i pages, each puzzle printed once, in order", async (count, perPage, pages) => {
    const p = params({ count, perPage, size: 4, difficulty: "medium", decorate: false });
    expect(sudokuGenerator.getPageCount(p)).toBe(pages);
    const read = await generate(p);
    expect(read).toHaveLength(pages);
    const seen: number[] = [];
    read.forEach((page, i) => {
      const labels = [...page.text.matchAll(/第 (\d+) 题/g)].map((m) => Number(m[1]));
      const boxes = puzzleBoxes(perPage);
      const onPage = perPage === 1 ? [i + 1] : labels;
      onPage.forEach((label, k) => {
        expect(readGrid(page, boxes[k]!, 4, perPage > 1)).toEqual(makeSudoku(p, label - 1).puzzle.map((r) => r.map((d) => (d ? d : ".")).join("")));
      });
      // boxes past the last puzzle stay empty
      for (let k = onPage.length; k < boxes.length; k++) expect(readGrid(page, boxes[k]!, 4, true).join("")).toMatch(/^\.+$/);
      seen.push(...onPage);
    });
    expect(seen).toEqual(Array.from({ length: count }, (_, i) => i + 1));
  });
});
