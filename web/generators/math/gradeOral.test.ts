import { beforeAll, describe, expect, it, vi } from "vitest";
import { PDFDocument, StandardFonts } from "pdf-lib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { mulberry32 } from "../../framework/random";
import { readPdf, type ReadPage, type TextRun } from "../../framework/nodeSupport";
import type { DocFonts } from "../../framework/document";
import {
  buildOralPages,
  gcd,
  gradeOralDefaults,
  gradeOralGenerator,
  makeOralGrade1,
  makeOralGrade6,
  normalizeGradeOralParams,
  oralGridShape,
  oralItemSize,
  oralItemWidth,
  oralThemes,
  randRange,
  reducedFraction,
  round2,
  type Grade,
  type GradeOralParams,
  type OralItem,
  type OralLevel,
  type OralValue,
} from "./gradeOral";
import { useSheetTestHost, testFontsWithFallback } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const { fetched } = useSheetTestHost();

const params = (patch: Partial<GradeOralParams> = {}): GradeOralParams => ({ ...gradeOralDefaults, ...patch });
const generate = async (p: GradeOralParams, options = {}) => readPdf(await gradeOralGenerator.generatePdf(p, options));

// Exact rational arithmetic to check every answer.
type Q = [number, number];
const q = (v: OralValue): Q => (v.t === "frac" ? [v.n, v.d] : [Math.round(v.v * 100), 100]);
const eqQ = (a: Q, b: Q) => a[0] * b[1] === b[0] * a[1];
function check(it: OralItem): boolean {
  const [an, ad] = q(it.a);
  const [bn, bd] = q(it.b);
  const [rn, rd] = q(it.ans);
  const dec = it.a.t === "num" || it.b.t === "num";
  if (it.op === "+") return eqQ([an * bd + bn * ad, ad * bd], [rn, rd]);
  if (it.op === "-") return eqQ([an * bd - bn * ad, ad * bd], [rn, rd]) && rn >= 0;
  if (it.op === "×") {
    // decimal products are rounded to two places
    const exact: Q = [an * bn, ad * bd];
    return dec ? Math.abs(exact[0] / exact[1] - rn / rd) < 0.005 + 1e-9 : eqQ(exact, [rn, rd]);
  }
  if (it.rem > 0) return it.a.t === "num" && it.b.t === "num" && it.ans.t === "num" && it.a.v === it.b.v * it.ans.v + it.rem && it.rem < it.b.v;
  return eqQ([an * bd, ad * bn], [rn, rd]);
}
const isReduced = (v: OralValue) => v.t !== "frac" || (v.n === 0 ? v.d === 1 : gcd(v.n, v.d) === 1);
const allCombos = ([1, 2, 3, 4, 5, 6] as Grade[]).flatMap((g) => (["basic", "standard", "advanced"] as OralLevel[]).map((l) => [g, l] as const));

describe("helpers", () => {
  it("gcd, reducedFraction, round2, randRange", () => {
    expect([gcd(12, 18), gcd(-4, 6), gcd(0, 0), gcd(7, 0)]).toEqual([6, 2, 1, 7]);
    expect(reducedFraction(6, 8)).toEqual({ t: "frac", n: 3, d: 4 });
    expect(reducedFraction(0, 5)).toEqual({ t: "frac", n: 0, d: 1 });
    expect(reducedFraction(4, 4)).toEqual({ t: "frac", n: 1, d: 1 });
    expect([round2(0.1 * 0.3), round2(1.005 * 1000) / 1000, round2(2.675), round2(0.125)]).toEqual([0.03, 1.005, 2.68, 0.13]);
    expect([randRange(() => 0, 3, 9), randRange(() => 0.9999, 3, 9)]).toEqual([3, 9]);
  });
});

describe("items", () => {
  it.each(allCombos)("grade %i %s: every answer is right and reduced", (grade, level) => {
    const items = buildOralPages(params({ grade, level, pages: 20, perPage: 28 })).flat();
    expect(items).toHaveLength(560);
    for (const it of items) {
      expect(check(it), JSON.stringify(it)).toBe(true);
      expect(isReduced(it.ans)).toBe(true);
      for (const v of [it.a, it.b, it.ans]) if (v.t === "num") expect(String(v.v)).toMatch(/^\d+(\.\d{1,2})?$/);
    }
  });

  it("grade 1 stays within its ranges", () => {
    const std = buildOralPages(params({ pages: 10 })).flat();
    for (const it of std) for (const v of [it.a, it.b, it.ans]) expect(v.t === "num" && v.v >= 0 && v.v <= 20).toBe(true);
    const adv = buildOralPages(params({ level: "advanced", pages: 10 })).flat();
    for (const it of adv) {
      const y = it.b.t === "num" ? it.b.v : -1;
      expect(y >= 1 && (y <= 9 || y % 10 === 0)).toBe(true);
      expect(it.ans.t === "num" && it.ans.v <= 99).toBe(true);
    }
  });

  it("grade 2 advanced has remainders below the divisor; grade 6 quotients stay at most 3", () => {
    const g2 = buildOralPages(params({ grade: 2, level: "advanced", pages: 5 })).flat();
    expect(g2.some((it) => it.rem > 0)).toBe(true);
    const g6 = buildOralPages(params({ grade: 6, level: "advanced", pages: 10 })).flat().filter((it) => it.op === "÷");
    expect(g6.length).toBeGreaterThan(0);
    for (const it of g6) expect(it.ans.t === "frac" && it.ans.n <= 3 * it.ans.d).toBe(true);
  });

  it("operand fractions stay as drawn", () => {
    const all = allCombos.flatMap(([grade, level]) => buildOralPages(params({ grade, level, pages: 10, perPage: 28 })).flat());
    expect(all.some((it) => [it.a, it.b].some((v) => v.t === "frac" && gcd(v.n, v.d) > 1))).toBe(true);
  });

  it("draws in the documented order, redrawing on from the stream", () => {
    // u 0.1 (add), x = 11 + int(0.99·79) = 89, p, q, pick 10·q → 89 + 90 > 99: redraw from 0.6 (sub)
    const seq = [0.1, 0.99, 0.5, 0.8, 0.9, 0.6, 0.5, 0.0, 0.0, 0.2];
    const rng = () => seq.shift()!;
    // x = 20 + int(0.5·80) = 60; p = 1; q = 1; y = P[1, 10] at 0.2 → 1
    expect(makeOralGrade1(rng, "advanced")).toEqual({ a: { t: "num", v: 60 }, op: "-", b: { t: "num", v: 1 }, ans: { t: "num", v: 59 }, rem: 0 });
    expect(seq).toHaveLength(0);
    // grade 6 basic draws u0 first, so it differs from standard's product branch
    const basic = makeOralGrade6(mulberry32(3), "basic");
    const rng2 = mulberry32(3);
    rng2();
    expect(basic).toEqual(makeOralGrade6(((first = true) => () => (first ? ((first = false), 0) : rng2()))(), "standard"));
  });

  it("raising pages keeps the earlier pages; seed 0 acts as 1", () => {
    const four = buildOralPages(params());
    expect(buildOralPages(params({ pages: 7 })).slice(0, 4)).toEqual(four);
    expect(buildOralPages(params({ seed: 0 }))).toEqual(four);
    expect(buildOralPages(params({ seed: 9 }))).not.toEqual(four);
  });
});

describe("stored params", () => {
  it.each([
    [{ perPage: 3 }, { perPage: 12 }],
    [{ perPage: 99 }, { perPage: 28 }],
    [{ perPage: 15 }, { perPage: 16 }],
    [{ pages: 0 }, { pages: 1 }],
    [{ pages: 77 }, { pages: 20 }],
    [{ grade: 9 }, { grade: 1 }],
    [{ grade: "3" }, { grade: 1 }],
    [{ level: "expert" }, { level: "standard" }],
    [{ childName: "一二三四五六七八九十甲乙丙" }, { childName: "一二三四五六七八九十甲乙" }],
  ])("%j becomes %j", (stored, want) => {
    expect(normalizeGradeOralParams({ ...gradeOralDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("values the panel makes pass unchanged", () => {
    for (const [grade, level] of allCombos) {
      for (const perPage of [12, 14, 20, 28]) {
        const p = params({ grade, level, perPage, pages: 3, childName: "小明", seed: 5 });
        expect(normalizeGradeOralParams(p)).toEqual(p);
      }
    }
  });
});

describe("layout", () => {
  let fonts: DocFonts;
  let fallback: DocFonts;
  beforeAll(async () => ({ fonts, fallback } = await testFontsWithFallback()));

  it("grid shapes: 4 columns of 5 rows by default, 3 columns for grades 3, 5 and 6", () => {
    expect(oralGridShape(20, 1)).toMatchObject({ cols: 4, rows: 5 });
    expect(oralGridShape(20, 3)).toMatchObject({ cols: 3, rows: 7 });
    expect(oralGridShape(20, 4)).toMatchObject({ cols: 4, rows: 5 });
    expect(oralGridShape(20, 1).rowHeight).toBeCloseTo(104.8, 9);
    expect(oralGridShape(28, 5)).toMatchObject({ cols: 3, rows: 10 });
    expect(oralGridShape(28, 6).rowHeight).toBeCloseTo(52.4, 9);
  });

  it("every item fits its cell; the wide ones are shrunk, ordinary ones stay at 15 pt", () => {
    let shrunk = 0;
    for (const [grade, level] of allCombos) {
      const { colWidth } = oralGridShape(28, grade);
      for (const it of buildOralPages(params({ grade, level, pages: 5, perPage: 28 })).flat()) {
        for (const f of [fonts, fallback]) {
          const size = oralItemSize(it, f, colWidth);
          if (size < 15) shrunk++;
          expect(22 + oralItemWidth(it, f, size)).toBeLessThanOrEqual(colWidth - 4 + 1e-9);
        }
      }
    }
    expect(shrunk).toBeGreaterThan(0);
    // Nothing is printed below 14 pt, four-digit grade-3 sums included.
    for (const [grade, level] of allCombos) {
      for (const seed of [1, 2, 3]) {
        const { colWidth } = oralGridShape(28, grade);
        for (const it of buildOralPages(params({ grade, level, pages: 5, perPage: 28, seed })).flat()) {
          for (const f of [fonts, fallback]) expect(oralItemSize(it, f, colWidth), `grade ${grade} ${JSON.stringify(it)}`).toBeGreaterThanOrEqual(14);
        }
      }
    }
    const small = buildOralPages(params({ pages: 1 }))[0]!;
    expect(small.every((it) => oralItemSize(it, fonts, oralGridShape(20, 1).colWidth) === 15)).toBe(true);
  });
});

/** The runs of each cell on its centre line after "=" (the written answer), and the cell's fraction parts. */
function cells(page: ReadPage, count: number, grade: Grade) {
  const { cols, rowHeight: h, colWidth } = oralGridShape(count, grade);
  return Array.from({ length: count }, (_, j) => {
    const x = 44 + (j % cols) * colWidth;
    const m = 674 - Math.floor(j / cols) * h - h / 2;
    const inCell = page.runs.filter((r) => r.x >= x + 20 && r.x < x + colWidth - 2 && Math.abs(r.y - m) < h / 2);
    const eq = inCell.find((r) => r.str === "=" && Math.abs(r.y - m) < 0.5);
    const after = (pred: (r: TextRun) => boolean) => inCell.filter((r) => eq && r.x > eq.x && pred(r)).sort((a, b) => a.x - b.x).map((r) => r.str).join("").replace(/\s+/g, "");
    return { m, eq, line: after((r) => Math.abs(r.y - m) < 0.5), above: after((r) => r.y > m + 1), below: after((r) => r.y < m - 1) };
  });
}

describe("the sheet read back", () => {
  let helveticaBold: Awaited<ReturnType<PDFDocument["embedFont"]>>;
  beforeAll(async () => {
    helveticaBold = await (await PDFDocument.create()).embedFont(StandardFonts.HelveticaBold);
  });

  it("defaults: four pages of twenty items in a 4 × 5 grid with title and markers", async () => {
    const pages = await generate(params());
    expect(pages).toHaveLength(4);
    pages.forEach((page, i) => {
      expect([page.width, page.height]).toEqual([595, 842]);
      expect(page.text).toContain("口 算 练 习");
      expect(page.text).toContain("一年级 · 标准");
      expect(page.text).toContain(`第 ${i + 1} / 4 关`);
      expect(page.text).toContain("认 真 算 一 算，全 对 给 自 己 一 个");
      const c = cells(page, 20, 1);
      expect(c.every((x) => x.eq && x.line === "")).toBe(true);
      expect(new Set(c.map((x) => x.eq!.y.toFixed(1))).size).toBe(5);
      expect(new Set(c.map((x) => x.eq!.x.toFixed(0))).size).toBeGreaterThanOrEqual(4);
    });
  });

  it.each([
    [1, "standard"],
    [2, "advanced"],
    [3, "advanced"],
    [4, "advanced"],
    [5, "basic"],
    [6, "standard"],
  ] as const)("the answer version of grade %i %s writes each answer after its =", async (grade, level) => {
    const p = params({ grade, level, pages: 2, perPage: 28, withAnswer: true });
    const pages = await generate(p);
    const model = buildOralPages(p);
    pages.forEach((page, i) => {
      cells(page, 28, grade).forEach((c, j) => {
        const it = model[i]![j]!;
        expect(c.eq).toBeDefined();
        if (it.ans.t === "frac") {
          expect([c.above, c.below]).toEqual([String(it.ans.n), String(it.ans.d)]);
        } else expect(c.line).toBe(it.rem > 0 ? `${it.ans.v}…${it.rem}` : String(it.ans.v));
        if (it.rem > 0) {
          // One font for the whole remainder answer: its run is as wide as in Helvetica-Bold.
          const run = page.runs.find((r) => r.str.replace(/\s+/g, "") === `${(it.ans as { v: number }).v}…${it.rem}` && Math.abs(r.y - c.m) < 0.5)!;
          expect(run).toBeDefined();
          expect(run.width).toBeCloseTo(helveticaBold.widthOfTextAtSize(run.str, 15), 0);
        }
      });
    });
  });

  it("same params give the same sheet, and the plain version shows no answers", async () => {
    const strip = (pages: ReadPage[]) => pages.map((p) => p.runs.map((r) => `${r.str}@${r.x.toFixed(2)},${r.y.toFixed(2)}`));
    const p = params({ grade: 6, level: "advanced", pages: 2 });
    const a = await generate(p);
    expect(strip(await generate({ ...p, seed: 0 }))).toEqual(strip(a));
    expect(strip(await generate({ ...p, seed: 4 }))).not.toEqual(strip(a));
    const answered = await generate({ ...p, withAnswer: true });
    expect(answered[0]!.runs.length).toBeGreaterThan(a[0]!.runs.length);
  });

  it("fetches its own themes' pictures once each", async () => {
    await gradeOralGenerator.generatePdf(params({ pages: 3 }));
    const keys = new Set(oralThemes.flatMap((t) => [t.start, t.end, ...t.ambient]));
    expect(fetched).toHaveLength(keys.size);
  });

  it("builds the English fallback: remainders as r, no Chinese anywhere", async () => {
    provideCjkFontBytes(null);
    const p = params({ grade: 2, level: "advanced", childName: "小明", pages: 2, withAnswer: true });
    const pages = await generate(p, { author: "Ms Li", personalization: { name: "小明", date: "2026-06-07" } });
    expect(pages).toHaveLength(2);
    const text = pages[0]!.text;
    expect(text).toContain("Oral Math");
    expect(text).toMatch(/G2 · advanced +\d{4}\.\d{2}\.\d{2}/);
    expect(text).toContain("1/2");
    expect(text).toContain("Try your best!");
    expect(text).toContain("Mirelo");
    expect(text).toContain("Made by Ms Li");
    expect(text).toContain("Kid · 2026-06-07");
    expect(text).not.toMatch(/[\u4e00-\u9fff⭐…]/);
    const model = buildOralPages(p)[0]!;
    const withRem = model.findIndex((it) => it.rem > 0);
    expect(withRem).toBeGreaterThanOrEqual(0);
    const it = model[withRem]!;
    expect(cells(pages[0]!, 20, 2)[withRem]!.line).toBe(`${(it.ans as { v: number }).v}r${it.rem}`);
  });
});
