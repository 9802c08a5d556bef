import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { mulberry32, poolWindow, randInt, shuffle } from "../../framework/random";
import {
  buildEyeCountPage,
  eyeCountDefaults,
  eyeCountGenerator,
  eyeCountLimit,
  eyeCountRowLayout,
  normalizeEyeCountParams,
  type EyeCountParams,
} from "./eyeCount";
import { frameTheme } from "./pictureRowSkeleton";
import { drawnEllipses, drawnImages, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<EyeCountParams> = {}): EyeCountParams => ({ ...eyeCountDefaults, ...patch });

describe("eye-count content", () => {
  it.each([
    [6, 5],
    [8, 7],
    [10, 9],
  ])("%i rows up to %i: three different choices around the count, the answer among them", (rows, maxCount) => {
    for (const topic of ["random", "body"]) {
      for (let page = 0; page < 5; page++) {
        const p = params({ rows, maxCount, topic, seed: 5 });
        const c = buildEyeCountPage(p, page);
        expect(c).toHaveLength(rows);
        const theme = frameTheme(5, page, topic);
        expect(c.map((r) => r.slug)).toEqual(poolWindow(theme.pool, rows, 5 * 7919 + page * 131, page));
        for (const r of c) {
          expect(r.count >= 1 && r.count <= maxCount).toBe(true);
          expect(new Set(r.choices).size).toBe(3);
          expect(r.choices[r.answerIndex]).toBe(r.count);
          for (const n of r.choices) {
            expect(n).toBeGreaterThanOrEqual(1);
            expect(Math.abs(n - r.count)).toBeLessThanOrEqual(2);
          }
        }
      }
    }
  });

  it("draws from the page stream in order: count, distractors, choice order", () => {
    const p = params({ seed: 9 });
    const g = mulberry32(9 * 7919 + 2 * 131);
    for (const row of buildEyeCountPage(p, 2)) {
      const x = randInt(g, 1, 7);
      const d = shuffle([x - 2, x - 1, x + 1, x + 2].filter((v) => v >= 1), g);
      expect(row.count).toBe(x);
      expect(row.choices).toEqual(shuffle([x, d[0], d[1]], g));
    }
  });

  it("count 1 offers 1, 2, 3; count 2 two of 1, 3, 4", () => {
    let ones = 0;
    let twos = 0;
    for (let seed = 1; seed < 40; seed++) {
      for (const r of buildEyeCountPage(params({ seed, maxCount: 5 }), 0)) {
        if (r.count === 1) {
          ones++;
          expect([...r.choices].sort()).toEqual([1, 2, 3]);
        }
        if (r.count === 2) {
          twos++;
          expect(r.choices.filter((n) => n !== 2).every((n) => [1, 3, 4].includes(n))).toBe(true);
        }
      }
    }
    expect(ones).toBeGreaterThan(0);
    expect(twos).toBeGreaterThan(0);
  });

  it("is pure; seed 0 acts as seed 1", () => {
    expect(buildEyeCountPage(params({ seed: 0 }), 3)).toEqual(buildEyeCountPage(params({ seed: 1 }), 3));
    expect(buildEyeCountPage(params({ seed: 2 }), 3)).toEqual(buildEyeCountPage(params({ seed: 2 }), 3));
    expect(buildEyeCountPage(params({ seed: 2 }), 3)).not.toEqual(buildEyeCountPage(params({ seed: 3 }), 3));
  });
});

describe("eye-count params", () => {
  it("limit and page count follow the pool", () => {
    expect(eyeCountLimit("random", 8)).toBe(124);
    expect(eyeCountLimit("body", 6)).toBe(3);
    expect(eyeCountGenerator.getPageCount(params())).toBe(4);
    // a stored count above the limit makes the limit's pages
    expect(eyeCountGenerator.getPageCount(params({ topic: "body", rows: 10, count: 9 }))).toBe(2);
  });

  it.each([
    [{ rows: 7, maxCount: 100 }, { rows: 6, maxCount: 9 }],
    [{ rows: 11 }, { rows: 10 }],
    [{ count: 0 }, { count: 1 }],
    [{ count: 1e9 }, { count: 124 }],
    [{ topic: "hand-gestures", rows: 6, count: 50 }, { count: 3 }],
    [{ withAnswer: 1, decorate: false, seed: 2.7 }, { withAnswer: false, decorate: false, seed: 2 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeEyeCountParams({ ...eyeCountDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("eye-count sheet", () => {
  it("every row: as many pictures as the count, three numbers in their circles; the answer circled", async () => {
    const p = params({ topic: "body", rows: 10, count: 9, withAnswer: true, seed: 4 });
    const bytes = await eyeCountGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    const layout = eyeCountRowLayout(10);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("眼 识 数");
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(pages[i]!.text).toContain("答案版（红圈为正确数字）");
      const rows = buildEyeCountPage(p, i);
      const images = drawnImages(ops[i]!).filter((im) => im.y > 110 && im.y < 674 && im.x >= 56);
      const marks = drawnEllipses(ops[i]!, "0.86 0.15 0.15");
      expect(marks).toHaveLength(10);
      rows.forEach((row, r) => {
        const at = layout[r]!;
        expect(images.filter((im) => im.y >= at.y && im.y + im.height <= at.y + at.height + 1e-6 && im.x + im.width <= 56 + at.boxWidth + 1e-6)).toHaveLength(row.count);
        const numbers = pages[i]!.runs
          .filter((run) => /^\d+$/.test(run.str) && Math.abs(run.y - (at.middle - 0.36 * 0.95 * at.radius)) < 0.5)
          .sort((a, b) => a.x - b.x);
        expect(numbers.map((n) => Number(n.str))).toEqual(row.choices);
        numbers.forEach((n, c) => expect(n.x + n.width / 2).toBeCloseTo(at.circles[c]!, 1));
        const mark = marks.find((m) => Math.abs(m.cy - at.middle) < 1e-6)!;
        expect(mark.rx).toBeCloseTo(at.radius + 4, 6);
        expect(mark.width).toBe(1.6);
        const circled = numbers.find((n) => Math.abs(n.x + n.width / 2 - mark.cx) < 0.5)!;
        expect(Number(circled.str)).toBe(row.count);
      });
    }
    const plain = await pageOperators(await eyeCountGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(drawnEllipses(plain[0]!, "0.86 0.15 0.15")).toHaveLength(0);
  });

  it("keeps the circles inside the page and the box left of them", () => {
    for (const rows of [6, 8, 10]) {
      for (const at of eyeCountRowLayout(rows)) {
        expect(at.radius).toBeLessThanOrEqual(15);
        expect(at.circles[2]! + at.radius).toBeCloseTo(595 - 56, 6);
        expect(56 + at.boxWidth).toBeCloseTo(at.blockStart - 18, 6);
        expect(at.radius + 4).toBeLessThanOrEqual(at.height / 2 + 2);
      }
    }
  });

  it("the English fallback builds; same params give the same pages", async () => {
    provideCjkFontBytes(null);
    const a = await eyeCountGenerator.generatePdf(params({ count: 2 }));
    const [page] = await readPdf(a);
    expect(page!.text).toContain("How Many?");
    expect(page!.text).toContain("Count and circle");
    expect(page!.text).toContain("Page 1 / 2");
    expect(page!.text).toContain("Circle the correct number.");
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const b = await eyeCountGenerator.generatePdf(params({ count: 2, seed: 0 }));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(await pageOperators(b))).toEqual(strip(await pageOperators(a)));
  });
});
