import { describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { mulberry32 } from "../../framework/random";
import { readPdf, type ReadPage, type TextRun } from "../../framework/nodeSupport";
import {
  buildVerticalPages,
  columnBlock,
  makeVerticalProblem,
  normalizeVerticalCalcParams,
  randomDigits,
  verticalCalcDefaults,
  verticalCalcGenerator,
  verticalGridShape,
  verticalPresetIsActive,
  verticalPresets,
  verticalThemes,
  type VerticalCalcParams,
  type VerticalProblem,
} from "./verticalCalc";
import { useSheetTestHost } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const { fetched } = useSheetTestHost();

const params = (patch: Partial<VerticalCalcParams> = {}): VerticalCalcParams => ({ ...verticalCalcDefaults, ...patch });
const generate = async (p: VerticalCalcParams, options = {}) => readPdf(await verticalCalcGenerator.generatePdf(p, options));

/** Single digits inside the grid, grouped into the numbers of each cell's rows. */
function cellRows(page: ReadPage, count: number) {
  const { cols, rowHeight, colWidth } = verticalGridShape(count);
  const cells: { upper: TextRun[]; lower: TextRun[]; answer: TextRun[] }[] = Array.from({ length: count }, () => ({ upper: [], lower: [], answer: [] }));
  for (const r of page.runs) {
    if (!/^\d$/.test(r.str) || r.y > 670 || r.y < 120) continue;
    const row = Math.floor((670 - r.y) / rowHeight);
    const col = Math.floor((r.x - 40) / colWidth);
    const j = row * cols + col;
    const top = 670 - row * rowHeight;
    const drop = top - r.y;
    const cell = cells[j];
    if (!cell) continue;
    if (Math.abs(drop - 28) < 0.5) cell.upper.push(r);
    else if (Math.abs(drop - 50) < 0.5) cell.lower.push(r);
    else if (Math.abs(drop - 77) < 0.5) cell.answer.push(r);
  }
  const num = (runs: TextRun[]) => Number(runs.sort((a, b) => a.x - b.x).map((r) => r.str).join(""));
  return cells.map((c) => ({ upper: num(c.upper), lower: num(c.lower), answer: c.answer.length ? num(c.answer) : null, answerDigits: c.answer.length, lastX: Math.max(...c.upper.map((r) => r.x + r.width)), lastLowerX: Math.max(...c.lower.map((r) => r.x + r.width)) }));
}

describe("problems", () => {
  it("randomDigits gives exactly n digits", () => {
    const rng = mulberry32(5);
    for (let k = 0; k < 2000; k++) {
      expect(String(randomDigits(rng, 2))).toHaveLength(2);
      expect(String(randomDigits(rng, 3))).toHaveLength(3);
    }
    expect(randomDigits(() => 0, 3)).toBe(100);
    expect(randomDigits(() => 0.999999, 3)).toBe(999);
  });

  it.each([
    ["+", 2, 20, 198],
    ["+", 3, 200, 1998],
    ["-", 2, 0, 89],
    ["-", 3, 0, 899],
    ["*", 2, 20, 891],
    ["*", 3, 200, 8991],
  ] as const)("%s with %i digits stays within %i..%i and is right", (op, digits, lo, hi) => {
    const all = buildVerticalPages(params({ op, digits, pages: 20, perPage: 15 })).flat();
    expect(all).toHaveLength(300);
    for (const p of all) {
      expect(p.op).toBe(op);
      expect(p.ans).toBe(op === "+" ? p.a + p.b : op === "-" ? p.a - p.b : p.a * p.b);
      expect(p.ans).toBeGreaterThanOrEqual(lo);
      expect(p.ans).toBeLessThanOrEqual(hi);
      expect(String(p.a)).toHaveLength(digits);
      if (op === "*") {
        expect(p.b).toBeGreaterThanOrEqual(2);
        expect(p.b).toBeLessThanOrEqual(9);
      } else expect(String(p.b)).toHaveLength(digits);
      if (op === "-") expect(p.a).toBeGreaterThanOrEqual(p.b);
    }
  });

  it("draws in the documented order", () => {
    const seq = [0.5, 0.25];
    const next = () => seq.shift()!;
    // a = 100 + int(0.5·900) = 550, b = 2 + int(0.25·8) = 4
    expect(makeVerticalProblem(next, "*", 3)).toEqual({ a: 550, b: 4, op: "*", ans: 2200 });
    const sub = [0.1, 0.9];
    // x = 10 + int(0.1·90) = 19, y = 10 + int(0.9·90) = 91: the larger on top
    expect(makeVerticalProblem(() => sub.shift()!, "-", 2)).toEqual({ a: 91, b: 19, op: "-", ans: 72 });
  });

  it("raising pages keeps the earlier pages; seed 0 acts as 1", () => {
    const four = buildVerticalPages(params());
    expect(buildVerticalPages(params({ pages: 9 })).slice(0, 4)).toEqual(four);
    expect(buildVerticalPages(params({ seed: 0 }))).toEqual(four);
    expect(buildVerticalPages(params({ seed: 2 }))).not.toEqual(four);
  });

  it("lays out a 4-digit result as a 90 pt block, equal operands with one box", () => {
    expect(columnBlock({ a: 999, b: 999, op: "+", ans: 1998 }, 40, 515 / 3)).toMatchObject({ block: 90 });
    expect(columnBlock({ a: 45, b: 45, op: "-", ans: 0 }, 40, 100)).toMatchObject({ block: 54 });
    expect(verticalGridShape(12).rowHeight).toBeCloseTo(137.5, 9);
    expect(verticalGridShape(15).rowHeight).toBeCloseTo(110, 9);
    expect(verticalGridShape(6).rowHeight).toBeCloseTo(275, 9);
  });
});

describe("stored params", () => {
  it.each([
    [{ perPage: 1 }, { perPage: 6 }],
    [{ perPage: 99 }, { perPage: 15 }],
    [{ pages: 0 }, { pages: 1 }],
    [{ pages: 500 }, { pages: 20 }],
    [{ op: "/" }, { op: "+" }],
    [{ digits: 7 }, { digits: 3 }],
    [{ childName: "一二三四五六七八九十甲乙丙" }, { childName: "一二三四五六七八九十甲乙" }],
    [{ seed: "3" }, { seed: 1 }],
  ])("%j becomes %j", (stored, want) => {
    expect(normalizeVerticalCalcParams({ ...verticalCalcDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("presets set their fields, keep the rest and pass through unchanged", () => {
    const base = params({ pages: 9, childName: "小荷", decorate: false, seed: 77, withAnswer: true, perPage: 7 });
    for (const preset of verticalPresets) {
      const next = preset.apply(base);
      expect(next).toMatchObject({ pages: 9, childName: "小荷", decorate: false, seed: 77, withAnswer: true, perPage: 12 });
      expect(verticalPresetIsActive(preset, next)).toBe(true);
      expect(normalizeVerticalCalcParams(next)).toEqual(next);
    }
    expect(verticalPresets.find((p) => p.key === "g3-add3")!.apply(base)).toMatchObject({ op: "+", digits: 3 });
    expect(verticalPresets.find((p) => p.key === "g3-mul")!.apply(base)).toMatchObject({ op: "*", digits: 3 });
    expect(verticalPresetIsActive(verticalPresets[2]!, verticalCalcDefaults)).toBe(true);
    expect(verticalPresetIsActive(verticalPresets[0]!, verticalCalcDefaults)).toBe(false);
  });

  it("a broken record still makes the pages getPageCount promises", async () => {
    const broken = { ...verticalCalcDefaults, pages: -3, perPage: 1000, op: "%" } as unknown as VerticalCalcParams;
    expect(verticalCalcGenerator.getPageCount(broken)).toBe(1);
    const pages = await generate(broken);
    expect(pages).toHaveLength(1);
    expect(cellRows(pages[0]!, 15).every((c) => c.upper + c.lower > 0)).toBe(true);
  });
});

describe("the sheet read back", () => {
  it("defaults: four pages of twelve additions, title, subtitle, markers, no answers", async () => {
    const pages = await generate(params());
    const model = buildVerticalPages(params());
    expect(pages).toHaveLength(4);
    pages.forEach((page, i) => {
      expect([page.width, page.height]).toEqual([595, 842]);
      expect(page.text).toContain("竖 式 计 算");
      expect(page.text).toContain("加法竖式 · 3 位数");
      expect(page.text).toContain(`第 ${i + 1} / 4 关`);
      expect(page.text).toContain("对齐数位，一位一位算，全对给自己一个");
      const cells = cellRows(page, 12);
      cells.forEach((c, j) => {
        expect([c.upper, c.lower]).toEqual([model[i]![j]!.a, model[i]![j]!.b]);
        expect(c.answer).toBeNull();
        // right-aligned: both operands end in the same column
        expect(c.lastX).toBeCloseTo(c.lastLowerX, 0);
      });
    });
  });

  it.each(["+", "-", "*"] as const)("the answer version of %s writes every result's digits", async (op) => {
    const p = params({ op, digits: 3, pages: 2, perPage: 15, withAnswer: true });
    const pages = await generate(p);
    const model = buildVerticalPages(p);
    pages.forEach((page, i) => {
      cellRows(page, 15).forEach((c, j) => {
        const q: VerticalProblem = model[i]![j]!;
        expect([c.upper, c.lower, c.answer]).toEqual([q.a, q.b, q.ans]);
        expect(c.answerDigits).toBe(String(q.ans).length);
      });
    });
    if (op === "*") expect(pages[0]!.text).toContain("乘法竖式 · 3 位 × 1 位");
  });

  it("same params give the same sheet; another seed another one", async () => {
    const strip = (pages: ReadPage[]) => pages.map((p) => p.runs.map((r) => `${r.str}@${r.x.toFixed(2)},${r.y.toFixed(2)}`));
    const a = strip(await generate(params({ pages: 2 })));
    expect(strip(await generate(params({ pages: 2, seed: 0 })))).toEqual(a);
    expect(strip(await generate(params({ pages: 2, seed: 5 })))).not.toEqual(a);
  });

  it("fetches only its own themes' pictures, each once", async () => {
    await verticalCalcGenerator.generatePdf(params({ pages: 3 }));
    const keys = new Set(verticalThemes.flatMap((t) => [t.start, t.end, ...t.ambient]));
    expect(fetched).toHaveLength(keys.size);
    expect(new Set(fetched.map((u) => u.split("/").pop()!.replace(/\.png.*$/, "")))).toEqual(keys);
  });

  it("builds the English fallback with a name, an author and a stamp", async () => {
    provideCjkFontBytes(null);
    const pages = await generate(params({ childName: "Tom小", op: "*", digits: 2, pages: 2 }), {
      author: "王老师",
      personalization: { name: "小明", date: "2026-06-07" },
    });
    expect(pages).toHaveLength(2);
    const text = pages[0]!.text;
    expect(text).toContain("Tom's Column Math");
    expect(text).toMatch(/Column × +2 digits × 1 digit/);
    expect(text).toContain("Round 1 / 2");
    expect(text).toContain("Line up the digits");
    expect(text).toContain("Mirelo · Notes for childhood");
    expect(text).toContain("Made by");
    expect(text).toContain("Kid · 2026-06-07");
    expect(text).not.toMatch(/[\u4e00-\u9fff⭐]/);
  });
});
