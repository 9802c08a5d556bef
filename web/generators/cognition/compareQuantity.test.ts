import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { countTopicRows } from "../../framework/countTopics";
import { poolWindow } from "../../framework/random";
import {
  buildCompareQuantityPage,
  COMPARE_BOX_WIDTH,
  COMPARE_LEFT_X,
  COMPARE_RIGHT_X,
  compareItemTopic,
  compareQuantityDefaults,
  compareQuantityGenerator,
  compareQuantityLimit,
  normalizeCompareQuantityParams,
  type CompareQuantityParams,
} from "./compareQuantity";
import { frameTheme, rowBoxes } from "./pictureRowSkeleton";
import { drawnImages, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const pictures = useSheetTestHost();

const params = (patch: Partial<CompareQuantityParams> = {}): CompareQuantityParams => ({ ...compareQuantityDefaults, ...patch });

/** Rectangles stroked in answer red: line width, lower-left corner, size. */
function answerRects(ops: string) {
  const re = /0\.86 0\.15 0\.15 RG\n(\S+) w\n\[\] 0 d\n1 0 0 1 (\S+) (\S+) cm\n(?:1 0 0 1 0 0 cm\n)*0 0 m\n0 (\S+) l\n(\S+) \S+ l/g;
  return [...ops.matchAll(re)].map((m) => ({ width: +m[1]!, x: +m[2]!, y: +m[3]!, h: +m[4]!, w: +m[5]! }));
}

describe("compare-quantity content", () => {
  it.each([
    [4, 5],
    [5, 7],
    [6, 9],
  ])("%i rows up to %i: counts differ, answer side follows the mode", (rows, maxCount) => {
    for (const topic of ["random", "fruits"]) {
      for (let page = 0; page < 5; page++) {
        const more = buildCompareQuantityPage(params({ rows, maxCount, topic, seed: 17 }), page);
        const less = buildCompareQuantityPage(params({ rows, maxCount, topic, seed: 17, mode: "less" }), page);
        expect(more.rows).toHaveLength(rows);
        const t = compareItemTopic(17, page, topic);
        const keys = poolWindow(t.pool, rows * 2, 17 * 7919, page);
        more.rows.forEach((row, r) => {
          expect(row.leftCount).not.toBe(row.rightCount);
          for (const n of [row.leftCount, row.rightCount]) expect(n >= 1 && n <= maxCount).toBe(true);
          expect([row.leftSlug, row.rightSlug].sort()).toEqual([keys[2 * r], keys[2 * r + 1]].sort());
          const bigger = row.leftCount > row.rightCount ? "left" : "right";
          expect(row.answerSide).toBe(bigger);
          const l = less.rows[r]!;
          // The mode changes only the answer.
          expect({ ...l, answerSide: "" }).toEqual({ ...row, answerSide: "" });
          expect(l.answerSide).toBe(bigger === "left" ? "right" : "left");
        });
      }
    }
  });

  it("random topic: the rows and the frame are hashed apart; a named topic is both", () => {
    // seed 1 page 1: rows hash 293003 + 101, frame hash (7919 + 131) × 37 + 101
    expect(compareItemTopic(1, 1, "random").key).toBe(countTopicRows[293104 % 29]!.key);
    expect(frameTheme(1, 1, "random").key).toBe(countTopicRows[((7919 + 131) * 37 + 101) % 29]!.key);
    let differ = 0;
    for (let page = 0; page < 8; page++) if (compareItemTopic(3, page, "random").key !== frameTheme(3, page, "random").key) differ++;
    expect(differ).toBeGreaterThan(0);
    expect(compareItemTopic(3, 2, "pets").key).toBe("pets");
    const pool = new Set(compareItemTopic(3, 2, "random").pool);
    for (const row of buildCompareQuantityPage(params({ seed: 3 }), 2).rows) {
      expect(pool.has(row.leftSlug) && pool.has(row.rightSlug)).toBe(true);
    }
  });

  it("is pure and seed 0 acts as seed 1", () => {
    const a = buildCompareQuantityPage(params({ seed: 5 }), 3);
    expect(buildCompareQuantityPage(params({ seed: 5 }), 3)).toEqual(a);
    expect(buildCompareQuantityPage(params({ seed: 6 }), 3)).not.toEqual(a);
    expect(buildCompareQuantityPage(params({ seed: 0 }), 1)).toEqual(buildCompareQuantityPage(params({ seed: 1 }), 1));
  });
});

describe("compare-quantity params", () => {
  it("page limit of the slider, page count from the stored count", () => {
    expect([4, 5, 6].map((r) => compareQuantityLimit("random", r))).toEqual([2, 2, 2]);
    const fruits = countTopicRows.find((t) => t.key === "fruits")!.pool.length;
    expect(compareQuantityLimit("fruits", 4)).toBe(Math.ceil(fruits / 8));
    // The document makes the pages the slider offers: min(count, limit).
    expect(compareQuantityGenerator.getPageCount(params())).toBe(2);
    expect(compareQuantityGenerator.getPageCount(params({ count: 9 }))).toBe(2);
    expect(compareQuantityGenerator.getPageCount(params({ topic: "fruits", rows: 4, count: 4 }))).toBe(4);
    expect(compareQuantityGenerator.getPageCount(params({ topic: "fruits", rows: 4, count: 9 }))).toBe(Math.ceil(fruits / 8));
    expect(compareQuantityGenerator.getPageCount(params({ count: 0 }))).toBe(1);
  });

  it.each([
    [{ mode: "most", rows: 9, maxCount: 2 }, { mode: "more", rows: 6, maxCount: 5 }],
    [{ rows: "4", maxCount: 8 }, { rows: 5, maxCount: 7 }],
    [{ count: 1e9 }, { count: 100 }],
    [{ count: Number.NaN, seed: "x" }, { count: 4, seed: 1 }],
    [{ topic: null, withAnswer: 1, decorate: false }, { topic: "random", withAnswer: false, decorate: false }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeCompareQuantityParams({ ...compareQuantityDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

const boxImages = (ops: string, x0: number, y: number, h: number) =>
  drawnImages(ops).filter(
    (im) => im.x >= x0 - 1e-6 && im.x + im.width <= x0 + COMPARE_BOX_WIDTH + 1e-6 && im.y >= y - 1e-6 && im.y + im.height <= y + h + 1e-6,
  );

describe("compare-quantity sheet", () => {
  it("four pages of fruits, texts, and each box holds its count of pictures", async () => {
    const p = params({ topic: "fruits" });
    const bytes = await compareQuantityGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(4);
    const boxes = rowBoxes(5, 8);
    expect(boxes[0]!.height).toBeCloseTo(106.4, 9);
    for (let i = 0; i < 4; i++) {
      const text = pages[i]!.text;
      for (const s of ["比较多少", "圈出数量多的一组", `第 ${i + 1} / 4 页`, "看一看，圈出数量多的那一组吧！", "纸 短，童 年 长"]) {
        expect(text).toContain(s);
      }
      expect(pages[i]!.runs.find((r) => r.str === "比较多少")!.y).toBeCloseTo(730, 0);
      const c = buildCompareQuantityPage(p, i);
      boxes.forEach((b, r) => {
        const left = boxImages(ops[i]!, COMPARE_LEFT_X, b.y, b.height);
        const right = boxImages(ops[i]!, COMPARE_RIGHT_X, b.y, b.height);
        expect(left).toHaveLength(c.rows[r]!.leftCount);
        expect(right).toHaveLength(c.rows[r]!.rightCount);
        // One centred row on the box's middle line.
        const mid = left[0]!.y + left[0]!.height / 2;
        expect(mid).toBeCloseTo(b.middle, 6);
        const span = left[left.length - 1]!.x + left[0]!.width - left[0]!.x;
        expect(left[0]!.x - COMPARE_LEFT_X).toBeCloseTo(COMPARE_BOX_WIDTH - span - (left[0]!.x - COMPARE_LEFT_X), 6);
      });
      expect(answerRects(ops[i]!)).toHaveLength(0);
    }
  });

  it("answer version in mode less: a red frame 3 pt around the smaller box of every row", async () => {
    const p = params({ withAnswer: true, mode: "less", rows: 6, maxCount: 9, topic: "food", count: 2, seed: 12 });
    const bytes = await compareQuantityGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    const boxes = rowBoxes(6, 8);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("答案版（红框为正确选项）");
      expect(pages[i]!.text).toContain("圈出数量少的一组");
      const rects = answerRects(ops[i]!);
      expect(rects).toHaveLength(6);
      rects.forEach((rect, r) => {
        const b = boxes[r]!;
        expect(rect.width).toBe(1.8);
        expect(rect.y).toBeCloseTo(b.y - 3, 6);
        expect(rect.h).toBeCloseTo(b.height + 6, 6);
        expect(rect.w).toBeCloseTo(COMPARE_BOX_WIDTH + 6, 6);
        const side = Math.abs(rect.x - (COMPARE_LEFT_X - 3)) < 1e-6 ? COMPARE_LEFT_X : COMPARE_RIGHT_X;
        expect([COMPARE_LEFT_X - 3, COMPARE_RIGHT_X - 3]).toContain(rect.x);
        const other = side === COMPARE_LEFT_X ? COMPARE_RIGHT_X : COMPARE_LEFT_X;
        // What a parent checks: the framed box holds fewer pictures.
        expect(boxImages(ops[i]!, side, b.y, b.height).length).toBeLessThan(boxImages(ops[i]!, other, b.y, b.height).length);
      });
    }
  });

  it("same params give the same document; seed 0 gives seed 1's", async () => {
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    const a = await pageOperators(await compareQuantityGenerator.generatePdf(params({ count: 2 })));
    const b = await pageOperators(await compareQuantityGenerator.generatePdf(params({ count: 2, seed: 0 })));
    expect(strip(b)).toEqual(strip(a));
  });

  it("a missing picture leaves its box empty; the English fallback builds", async () => {
    const p = params({ topic: "hand-gestures", count: 1, rows: 4 });
    const c = buildCompareQuantityPage(p, 0);
    pictures.missing.add(c.rows[0]!.leftSlug);
    provideCjkFontBytes(null);
    const bytes = await compareQuantityGenerator.generatePdf(p, { author: "王老师" });
    const [page] = await readPdf(bytes);
    for (const s of ["Compare", "Circle the side", "Page 1 / 1", "Circle the correct side.", "Mirelo"]) expect(page!.text).toContain(s);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const [ops] = await pageOperators(bytes);
    const top = rowBoxes(4, 8)[0]!;
    expect(boxImages(ops!, COMPARE_LEFT_X, top.y, top.height)).toHaveLength(0);
    expect(boxImages(ops!, COMPARE_RIGHT_X, top.y, top.height)).toHaveLength(c.rows[0]!.rightCount);
  });
});
