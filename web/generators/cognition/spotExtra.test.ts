import { drawingOf } from "./pictureDrawings";
import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { countTopicRows, pickCountTopic } from "../../framework/countTopics";
import { mulberry32, poolWindow, shuffle } from "../../framework/random";
import {
  BOX_WIDTH,
  buildSpotExtraPage,
  LEFT_BOX_X,
  normalizeSpotExtraParams,
  pictureGroupLayout,
  RIGHT_BOX_X,
  spotExtraDefaults,
  spotExtraGenerator,
  spotExtraLimit,
  type SpotExtraParams,
} from "./spotExtra";
import { allDrawnApart, poolWalk, takeDistinct } from "./pictureDrawings";
import { rowBoxes } from "./pictureRowSkeleton";
import { drawnEllipses, drawnImages, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const pictures = useSheetTestHost();

const params = (patch: Partial<SpotExtraParams> = {}): SpotExtraParams => ({ ...spotExtraDefaults, ...patch });
const red = "0.86 0.15 0.15";

describe("spot-extra content", () => {
  it.each([
    [4, 3, "random"],
    [5, 4, "random"],
    [6, 4, "wild-animals"],
    [6, 3, "fruits"],
  ])("set of %i, %i rows (%s): right is the left set plus one, reshuffled from the page stream", (setSize, rows, topic) => {
    const known = topic;
    for (let page = 0; page < 4; page++) {
      const p = params({ setSize, rows, topic: known, seed: 7 });
      const item = pickCountTopic(7 * 7919 * 37 + page * 101, known);
      const keys = poolWindow(item.pool, rows * (setSize + 1), 7 * 7919, page);
      const walk = poolWalk(item.pool, rows * (setSize + 1), 7 * 7919, page);
      const g = mulberry32(7 * 7919 + page * 131);
      const got = buildSpotExtraPage(p, page);
      expect(got.length).toBe(Math.min(rows, Math.floor(keys.length / (setSize + 1))));
      got.forEach((row, b) => {
        const plain = keys.slice(b * (setSize + 1), (b + 1) * (setSize + 1));
        // Alike pictures are passed over; a row without them is the window's share itself.
        const share = takeDistinct(walk.slice(b * (setSize + 1)), setSize + 1);
        if (allDrawnApart(plain)) expect(share).toEqual(plain);
        expect(row.left).toEqual(share.slice(0, setSize));
        expect(row.right).toEqual(shuffle(share, g));
        expect(row.right[row.extraIndex]).toBe(share[setSize]);
        expect([...row.right].sort()).toEqual([...share].sort());
      });
    }
  });

  it("a pool too small for the page goes on into its next passes: every row is drawn", () => {
    const small = countTopicRows.find((t) => t.pool.length === 13)!;
    // 13 keys + the next pass give 26: three rows of 7 need 21, the fourth takes the pass after
    for (let page = 0; page < 4; page++) {
      const rows = buildSpotExtraPage(params({ topic: small.key, setSize: 6, rows: 4 }), page);
      expect(rows).toHaveLength(4);
      for (const r of rows) {
        expect(r.right).toHaveLength(7);
        expect(new Set(r.right.map(drawingOf)).size).toBe(7);
        expect(r.left).toEqual(r.right.filter((_, i) => i !== r.extraIndex).sort((a, b) => r.left.indexOf(a) - r.left.indexOf(b)));
      }
    }
  });

  it("is pure; seed 0 acts as seed 1", () => {
    expect(buildSpotExtraPage(params({ seed: 0 }), 2)).toEqual(buildSpotExtraPage(params({ seed: 1 }), 2));
    expect(buildSpotExtraPage(params({ seed: 3 }), 2)).toEqual(buildSpotExtraPage(params({ seed: 3 }), 2));
    expect(buildSpotExtraPage(params({ seed: 3 }), 2)).not.toEqual(buildSpotExtraPage(params({ seed: 4 }), 2));
  });
});

describe("spot-extra params", () => {
  it("limit follows page 0's item topic; page count is the stored count", () => {
    const P = pickCountTopic(1 * 7919 * 37, "random").pool.length;
    expect(spotExtraLimit(1, "random", 4, 5)).toBe(Math.ceil(P / 24));
    const fruits = countTopicRows.find((t) => t.key === "fruits");
    if (fruits) expect(spotExtraLimit(1, "fruits", 3, 4)).toBe(Math.ceil(fruits.pool.length / 15));
    // The document makes the pages the slider offers: min(count, limit).
    const L = spotExtraLimit(1, "random", 4, 5);
    expect(spotExtraGenerator.getPageCount(params())).toBe(Math.min(4, L));
    expect(spotExtraGenerator.getPageCount(params({ count: 9 }))).toBe(Math.min(9, L));
    expect(spotExtraGenerator.getPageCount(params({ count: 9, topic: "household", rows: 3, setSize: 4 }))).toBe(Math.min(9, spotExtraLimit(1, "household", 3, 4)));
  });

  it.each([
    [{ setSize: 9, rows: 1 }, { setSize: 6, rows: 3 }],
    [{ setSize: "x", rows: 5 }, { setSize: 5, rows: 4 }],
    [{ count: 0 }, { count: 1 }],
    [{ count: 1e9 }, { count: 100 }],
    [{ withAnswer: "yes", decorate: 0, seed: 3.9 }, { withAnswer: false, decorate: true, seed: 3 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeSpotExtraParams({ ...spotExtraDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("spot-extra sheet", () => {
  it("each row: set on the left, set plus one on the right, the extra circled in the answer version", async () => {
    const p = params({ setSize: 6, rows: 4, count: 2, withAnswer: true, seed: 5, topic: "household" });
    const bytes = await spotExtraGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    const boxes = rowBoxes(4, 12);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("观 察 练 习");
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(pages[i]!.text).toContain("答案版（红圈为多出的物品）");
      const rows = buildSpotExtraPage(p, i);
      const images = drawnImages(ops[i]!);
      const marks = drawnEllipses(ops[i]!, red);
      expect(marks).toHaveLength(rows.length);
      rows.forEach((row, r) => {
        const at = boxes[r]!;
        const inBox = (x0: number) =>
          images.filter((im) => im.x >= x0 && im.x + im.width <= x0 + BOX_WIDTH + 1e-6 && im.y >= at.y && im.y + im.height <= at.y + at.height + 1e-6);
        expect(inBox(LEFT_BOX_X)).toHaveLength(6);
        expect(inBox(RIGHT_BOX_X)).toHaveLength(7);
        const lay = pictureGroupLayout(RIGHT_BOX_X, at.y, BOX_WIDTH, at.height, 7);
        const want = lay.centres[row.extraIndex]!;
        const mark = marks.find((m) => Math.abs(m.cy - want.y) < 1e-6 && Math.abs(m.cx - want.x) < 1e-6);
        expect(mark).toBeDefined();
        expect(mark!.rx).toBeCloseTo(0.62 * lay.size, 6);
        expect(mark!.width).toBe(1.6);
        // 7 = 4 + 3: the shorter second line is centred
        expect(lay.centres[4]!.x - lay.centres[0]!.x).toBeCloseTo((BOX_WIDTH - 16) / 4 / 2, 6);
      });
    }
    const plain = await pageOperators(await spotExtraGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(drawnEllipses(plain[0]!, red)).toHaveLength(0);
  });

  it("a missing extra picture leaves its place empty and unmarked, the other rows keep their marks", async () => {
    const p = params({ count: 1, withAnswer: true, seed: 2 });
    const [row] = buildSpotExtraPage(p, 0);
    const extra = row!.right[row!.extraIndex]!;
    pictures.missing.add(extra);
    const ops = (await pageOperators(await spotExtraGenerator.generatePdf(p)))[0]!;
    const at = rowBoxes(4, 12)[0]!;
    const lay = pictureGroupLayout(RIGHT_BOX_X, at.y, BOX_WIDTH, at.height, 6);
    const c = lay.centres[row!.extraIndex]!;
    const images = drawnImages(ops);
    expect(images.some((im) => Math.abs(im.x + im.width / 2 - c.x) < 1e-3 && Math.abs(im.y + im.height / 2 - c.y) < 1e-3)).toBe(false);
    const marks = drawnEllipses(ops, red);
    expect(marks.some((m) => Math.abs(m.cx - c.x) < 1e-6 && Math.abs(m.cy - c.y) < 1e-6)).toBe(false);
    expect(marks).toHaveLength(buildSpotExtraPage(p, 0).length - 1);
  });

  it("the English fallback builds; same params give the same pages", async () => {
    provideCjkFontBytes(null);
    const a = await spotExtraGenerator.generatePdf(params({ count: 2 }));
    const [page] = await readPdf(a);
    expect(page!.text).toContain("Spot Extra");
    expect(page!.text).toContain("Circle the extra one");
    expect(page!.text).toContain("Page 1 / 2");
    expect(page!.text).toContain("Circle what's extra on the right.");
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const b = await spotExtraGenerator.generatePdf(params({ count: 2, seed: 0 }));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(await pageOperators(b))).toEqual(strip(await pageOperators(a)));
  });
});
