import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { countTopicRows, pickCountTopic } from "../../framework/countTopics";
import { mulberry32, poolWindow } from "../../framework/random";
import {
  buildMatchByQuantityPage,
  matchByQuantityDefaults,
  matchByQuantityGenerator,
  matchByQuantityLimit,
  normalizeMatchByQuantityParams,
  type MatchByQuantityParams,
} from "./matchByQuantity";
import {
  clampChoice,
  frameTheme,
  nonIdentityPermutation,
  pageTopicHash,
  pictureSize,
  rowBoxes,
  smallestPoolSize,
} from "./pictureRowSkeleton";
import { drawnImages, drawnLines, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const pictures = useSheetTestHost();

const params = (patch: Partial<MatchByQuantityParams> = {}): MatchByQuantityParams => ({ ...matchByQuantityDefaults, ...patch });

describe("skeleton terms", () => {
  it("hashes with exact integers and picks the frame theme from them", () => {
    // seed 1, page 0: 7919 × 37 = 293003; 293003 mod 29 = 14 → clothing
    expect(pageTopicHash(1, 0)).toBe(293003);
    expect(frameTheme(1, 0, "random").key).toBe(countTopicRows[293003 % 29]!.key);
    expect(pageTopicHash(60000, 3)).toBe((60000 * 7919 + 3 * 131) * 37 + 303);
    expect(pageTopicHash(0, 2)).toBe(pageTopicHash(1, 2));
    expect(frameTheme(5, 1, "pets").key).toBe("pets");
    expect(() => frameTheme(1, 0, "no-such-topic")).toThrow();
  });

  it("stacks the rows in the rows area, top row first", () => {
    for (const [rows, gap] of [[4, 8], [5, 6], [6, 4], [10, 4]] as const) {
      const boxes = rowBoxes(rows, gap);
      expect(boxes[0]!.y + boxes[0]!.height).toBeCloseTo(674, 9);
      expect(boxes[rows - 1]!.y).toBeCloseTo(110, 9);
      for (let r = 1; r < rows; r++) expect(boxes[r - 1]!.y - (boxes[r]!.y + boxes[r]!.height)).toBeCloseTo(gap, 9);
    }
    expect(rowBoxes(5, 8)[0]!.height).toBeCloseTo(106.4, 9);
  });

  it("sizes pictures by height and width, clamped", () => {
    expect(pictureSize(225.5, 106.4, 3, { ink: [0, 0, 0] })).toBe(38);
    expect(pictureSize(225.5, 106.4, 9, { ink: [0, 0, 0] })).toBeCloseTo((225.5 - 12) / 9, 9);
    expect(pictureSize(175, 60, 30, { ink: [0, 0, 0], heightShare: 0.78, maxSize: 34 })).toBe(14);
    expect(pictureSize(175, 30, 1, { ink: [0, 0, 0], heightShare: 0.78, maxSize: 34 })).toBeCloseTo(23.4, 9);
    expect(pictureSize(175, 30, 0, { ink: [0, 0, 0], heightShare: 0.78, maxSize: 34 })).toBeCloseTo(23.4, 9);
  });

  it("retries identity shuffles at most 13 times", () => {
    let calls = 0;
    // A stream that always answers 0.999… shuffles every list into the identity.
    const stuck = () => {
      calls++;
      return 0.9999999;
    };
    expect(nonIdentityPermutation(4, stuck)).toEqual([0, 1, 2, 3]);
    expect(calls).toBe(13 * 3);
    const p = nonIdentityPermutation(5, mulberry32(7));
    expect([...p].sort()).toEqual([0, 1, 2, 3, 4]);
    expect(p).not.toEqual([0, 1, 2, 3, 4]);
  });

  it("clamps chip values to the nearest offered one", () => {
    expect(clampChoice(5, [4, 5, 6], 5)).toBe(5);
    expect(clampChoice(100, [4, 5, 6], 5)).toBe(6);
    expect(clampChoice(-3, [4, 5, 6], 5)).toBe(4);
    expect(clampChoice("6", [4, 5, 6], 5)).toBe(5);
    expect(clampChoice(Number.NaN, [5, 7, 9], 7)).toBe(7);
  });
});

describe("match-by-quantity content", () => {
  it.each([
    [4, 5],
    [5, 7],
    [6, 9],
    [4, 9],
  ])("%i rows up to %i: distinct counts, every left row joined to its equal", (rows, maxCount) => {
    for (const topic of ["random", "fruits", "hand-gestures"]) {
      for (let page = 0; page < 6; page++) {
        const p = params({ rows, maxCount, topic, seed: 11 });
        const c = buildMatchByQuantityPage(p, page);
        expect(c.left).toHaveLength(rows);
        expect(c.right).toHaveLength(rows);
        const counts = c.left.map((l) => l.count);
        expect(new Set(counts).size).toBe(rows);
        for (const n of counts) expect(n >= 1 && n <= maxCount).toBe(true);
        expect([...c.match].sort()).toEqual([...Array(rows).keys()]);
        c.match.forEach((b, j) => expect(c.right[b]!.count).toBe(c.left[j]!.count));
        expect(c.match).not.toEqual([...Array(rows).keys()]);
        const theme = pickCountTopic(pageTopicHash(11, page), topic);
        const keys = poolWindow(theme.pool, rows * 2, 11 * 7919 + page * 131, page);
        expect([...c.left, ...c.right].map((x) => x.slug)).toEqual(keys);
      }
    }
  });

  it("6 rows up to 5: one row per count, so no box is empty and no answer joins two empty boxes", () => {
    for (let seed = 1; seed < 200; seed++) {
      const c = buildMatchByQuantityPage(params({ rows: 6, maxCount: 5, seed }), seed % 3);
      expect(c.left).toHaveLength(5);
      expect(c.right).toHaveLength(5);
      expect(c.left.map((l) => l.count).sort()).toEqual([1, 2, 3, 4, 5]);
      c.match.forEach((b, j) => expect(c.right[b]!.count).toBe(c.left[j]!.count));
    }
  });

  it("is pure, seed 0 acts as seed 1, and the item topic is the frame theme", () => {
    const a = buildMatchByQuantityPage(params({ seed: 3 }), 2);
    expect(buildMatchByQuantityPage(params({ seed: 3 }), 2)).toEqual(a);
    expect(buildMatchByQuantityPage(params({ seed: 0 }), 1)).toEqual(buildMatchByQuantityPage(params({ seed: 1 }), 1));
    expect(buildMatchByQuantityPage(params({ seed: 4 }), 2)).not.toEqual(a);
    const pool = new Set(frameTheme(3, 2, "random").pool);
    for (const x of [...a.left, ...a.right]) expect(pool.has(x.slug)).toBe(true);
  });
});

describe("match-by-quantity params", () => {
  it("page limit and page count", () => {
    expect(smallestPoolSize).toBe(13);
    expect([4, 5, 6].map((r) => matchByQuantityLimit("random", r))).toEqual([2, 2, 2]);
    expect(matchByQuantityLimit("fruits", 5)).toBe(5);
    // The document makes the pages the slider offers.
    expect(matchByQuantityGenerator.getPageCount(params())).toBe(2);
    expect(matchByQuantityGenerator.getPageCount(params({ topic: "fruits", count: 4 }))).toBe(4);
    expect(matchByQuantityGenerator.getPageCount(params({ topic: "fruits", count: 9 }))).toBe(5);
    expect(matchByQuantityGenerator.getPageCount(params({ count: 0 }))).toBe(1);
  });

  it.each([
    [{ rows: 12, maxCount: 3 }, { rows: 6, maxCount: 5 }],
    [{ rows: "5", maxCount: null }, { rows: 5, maxCount: 7 }],
    [{ count: -2 }, { count: 1 }],
    [{ count: 2.6 }, { count: 3 }],
    [{ count: 1e9 }, { count: 100 }],
    [{ count: Number.NaN }, { count: 4 }],
    [{ topic: 7, withAnswer: "yes", decorate: 0, seed: "x" }, { topic: "random", withAnswer: false, decorate: true, seed: 1 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeMatchByQuantityParams({ ...matchByQuantityDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("keeps panel values as they are", () => {
    const p = params({ topic: "pets", rows: 6, maxCount: 9, count: 3, withAnswer: true, decorate: false, seed: 99 });
    expect(normalizeMatchByQuantityParams(p)).toEqual(p);
  });
});

const rowImages = (ops: string, x0: number, x1: number) =>
  drawnImages(ops).filter((im) => im.x >= x0 && im.x + im.width <= x1 + 1e-6 && im.y > 110 && im.y < 674);

describe("match-by-quantity sheet", () => {
  it("defaults: the slider's two pages, texts, pictures per box as the content says", async () => {
    const bytes = await matchByQuantityGenerator.generatePdf(params());
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    for (let i = 0; i < 2; i++) {
      const text = pages[i]!.text;
      expect(text).toContain("量与量的对应");
      expect(text).toContain("把数量一样多的两组连在一起");
      expect(text).toContain(`第 ${i + 1} / 2 页`);
      expect(text).toContain("看一看，把数量一样多的两组连起来吧！");
      expect(text).toContain("纸 短，童 年 长");
      const title = pages[i]!.runs.find((r) => r.str === "量与量的对应")!;
      expect(title.y).toBeCloseTo(732, 0);
      const c = buildMatchByQuantityPage(params(), i);
      const boxes = rowBoxes(5, 6);
      const left = rowImages(ops[i]!, 60, 235);
      const right = rowImages(ops[i]!, 360, 535);
      boxes.forEach((b, r) => {
        const inRow = (im: { y: number; height: number }) => im.y >= b.y && im.y + im.height <= b.y + b.height + 1e-6;
        expect(left.filter(inRow)).toHaveLength(c.left[r]!.count);
        expect(right.filter(inRow)).toHaveLength(c.right[r]!.count);
      });
      expect(drawnLines(ops[i]!, "0.38 0.4 0.45")).toHaveLength(0);
    }
  });

  it("answer version: one grey line from each left dot to the right dot of the equal box", async () => {
    const p = params({ withAnswer: true, rows: 6, maxCount: 7, topic: "food", count: 2, seed: 8 });
    const bytes = await matchByQuantityGenerator.generatePdf(p);
    const ops = await pageOperators(bytes);
    const pages = await readPdf(bytes);
    const boxes = rowBoxes(6, 6);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("答案版（灰线为参考连线）");
      const c = buildMatchByQuantityPage(p, i);
      const lines = drawnLines(ops[i]!, "0.38 0.4 0.45");
      expect(lines).toHaveLength(6);
      const left = rowImages(ops[i]!, 60, 235);
      const right = rowImages(ops[i]!, 360, 535);
      const rowOf = (y: number) => boxes.findIndex((b) => Math.abs(b.middle - y) < 1e-6);
      const countIn = (ims: typeof left, r: number) =>
        ims.filter((im) => im.y >= boxes[r]!.y && im.y + im.height <= boxes[r]!.y + boxes[r]!.height + 1e-6).length;
      for (const line of lines) {
        expect([line.x1, line.x2]).toEqual([245, 350]);
        const j = rowOf(line.y1);
        const b = rowOf(line.y2);
        expect(c.match[j]).toBe(b);
        expect(countIn(right, b)).toBe(countIn(left, j));
      }
    }
  });

  it("same params give the same document; seed 0 gives seed 1's", async () => {
    const a = await pageOperators(await matchByQuantityGenerator.generatePdf(params({ count: 2 })));
    const b = await pageOperators(await matchByQuantityGenerator.generatePdf(params({ count: 2, seed: 0 })));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(b)).toEqual(strip(a));
  });

  it("a missing picture leaves its boxes empty; the English fallback builds", async () => {
    const p = params({ topic: "hand-gestures", count: 1, rows: 4 });
    const c = buildMatchByQuantityPage(p, 0);
    pictures.missing.add(c.left[0]!.slug);
    provideCjkFontBytes(null);
    const bytes = await matchByQuantityGenerator.generatePdf(p, { author: "王老师" });
    const [page] = await readPdf(bytes);
    expect(page!.text).toContain("Match Quantity");
    expect(page!.text).toContain("Page 1 / 1");
    expect(page!.text).toContain("Connect groups with the same quantity.");
    expect(page!.text).toContain("Mirelo");
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const [ops] = await pageOperators(bytes);
    const top = rowBoxes(4, 6)[0]!;
    const inTop = (im: { y: number }) => im.y >= top.y && im.y < top.y + top.height;
    expect(rowImages(ops!, 60, 235).filter(inTop)).toHaveLength(0);
    expect(rowImages(ops!, 360, 535).filter(inTop)).toHaveLength(c.right[0]!.count);
  });
});
