import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { countTopicKeys, countTopicRows } from "../../framework/countTopics";
import { mulberry32, poolWindow, shuffle } from "../../framework/random";
import {
  allPoolsLength,
  buildOddOneOutPage,
  normalizeOddOneOutParams,
  oddOneOutCells,
  oddOneOutDefaults,
  oddOneOutGenerator,
  oddOneOutLimit,
  oddOneOutTopicLabel,
  topicFamily,
  type OddOneOutParams,
} from "./oddOneOut";
import { drawingOf } from "./pictureDrawings";
import { rowBoxes } from "./pictureRowSkeleton";
import { drawnEllipses, drawnImages, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<OddOneOutParams> = {}): OddOneOutParams => ({ ...oddOneOutDefaults, ...patch });
const red = "0.86 0.15 0.15";
const pool = (k: string) => countTopicRows.find((t) => t.key === k)!.pool;

describe("odd-one-out content", () => {
  it.each([
    [5, 4],
    [6, 6],
  ])("random, %i a row, %i rows: main topic, odd topic, main keys, odd key, order, from the page stream", (groupSize, rows) => {
    for (let page = 0; page < 3; page++) {
      const g = mulberry32(3 * 7919 + page * 131);
      const got = buildOddOneOutPage(params({ groupSize, rows, seed: 3 }), page);
      expect(got).toHaveLength(rows);
      for (const row of got) {
        const main = countTopicKeys[Math.floor(g() * 29)]!;
        const { others, drawings } = topicFamily(main);
        const odd = others[Math.floor(g() * others.length)]!;
        expect(odd).not.toBe(main);
        const mainKeys = shuffle(pool(main), g).slice(0, groupSize - 1);
        const oddKey = shuffle(pool(odd), g).find((k) => !drawings.has(drawingOf(k)))!;
        expect(row.slugs).toEqual(shuffle([...mainKeys, oddKey], g));
        expect(row.slugs[row.oddIndex]).toBe(oddKey);
        expect(pool(odd)).toContain(row.slugs[row.oddIndex]);
        row.slugs.forEach((s, k) => k !== row.oddIndex && expect(pool(main)).toContain(s));
      }
    }
  });

  it("a named topic takes its rows from the window; no draw for the main topic", () => {
    const p = params({ topic: "vehicles", seed: 8, rows: 4, groupSize: 5 });
    const g = mulberry32(8 * 7919 + 131);
    const window = poolWindow(pool("vehicles"), 16, 8 * 7919, 1);
    buildOddOneOutPage(p, 1).forEach((row, l) => {
      const { others, drawings } = topicFamily("vehicles");
      const odd = others[Math.floor(g() * others.length)]!;
      const oddKey = shuffle(pool(odd), g).find((k) => !drawings.has(drawingOf(k)))!;
      const mainKeys = window.slice(l * 4, l * 4 + 4);
      expect(row.slugs).toEqual(shuffle([...mainKeys, oddKey], g));
      expect(row.slugs[row.oddIndex]).toBe(oddKey);
    });
  });

  it("a pool too small for the page goes on into its next passes: full rows, no picture twice in a row", () => {
    const small = countTopicRows.find((t) => t.pool.length === 13)!;
    // 30 keys wanted, 26 in this pass and the next: the last row takes the pass after
    for (let seed = 1; seed <= 200; seed++)
      for (let page = 0; page < 6; page++) {
        const rows = buildOddOneOutPage(params({ topic: small.key, rows: 6, groupSize: 6, seed }), page);
        expect(rows.map((r) => r.slugs.length)).toEqual([6, 6, 6, 6, 6, 6]);
        for (const r of rows) {
          expect(r.slugs[r.oddIndex]).toBeDefined();
          expect(new Set(r.slugs.map(drawingOf)).size).toBe(6);
        }
      }
  });

  it("is pure; seed 0 acts as seed 1", () => {
    expect(buildOddOneOutPage(params({ seed: 0 }), 2)).toEqual(buildOddOneOutPage(params({ seed: 1 }), 2));
    expect(buildOddOneOutPage(params({ seed: 3 }), 2)).not.toEqual(buildOddOneOutPage(params({ seed: 4 }), 2));
  });
});

describe("odd-one-out params", () => {
  it("limit from all pools end to end for random, else the topic's pool", () => {
    expect(allPoolsLength).toBe(1078);
    expect(oddOneOutLimit("random", 5, 6)).toBe(Math.ceil(1078 / 25));
    expect(oddOneOutLimit("fruits", 4, 5)).toBe(Math.ceil(45 / 16));
    expect(oddOneOutGenerator.getPageCount(params({ count: 7 }))).toBe(7);
    expect(oddOneOutTopicLabel("fruits")).toBe("水果");
  });

  it.each([
    [{ groupSize: 9, rows: 1 }, { groupSize: 6, rows: 4 }],
    [{ count: -3 }, { count: 1 }],
    [{ count: 1e6 }, { count: 100 }],
    [{ withAnswer: 1, seed: Number.NaN }, { withAnswer: false, seed: 1 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeOddOneOutParams({ ...oddOneOutDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("odd-one-out sheet", () => {
  it("each row: its pictures in their cells, the odd one circled in the answer version", async () => {
    const p = params({ rows: 6, groupSize: 5, count: 2, withAnswer: true, seed: 6 });
    const bytes = await oddOneOutGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    const boxes = rowBoxes(6, 10);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("找不同种类");
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(pages[i]!.text).toContain("答案版（红圈为异类物品）");
      const rows = buildOddOneOutPage(p, i);
      const images = drawnImages(ops[i]!);
      const marks = drawnEllipses(ops[i]!, red);
      expect(marks).toHaveLength(6);
      rows.forEach((row, r) => {
        const at = boxes[r]!;
        const cells = oddOneOutCells(5, at.height);
        const inRow = images.filter((im) => Math.abs(im.y + im.height / 2 - at.middle) < 1e-3 && im.x >= 50 && im.x + im.width <= 545 + 1e-6);
        expect(inRow.map((im) => im.x + im.width / 2).sort((a, b) => a - b)).toEqual(cells.centres.map((c) => expect.closeTo(c, 3)));
        const mark = marks.find((m) => Math.abs(m.cy - at.middle) < 1e-6)!;
        expect(mark.cx).toBeCloseTo(cells.centres[row.oddIndex]!, 6);
        expect(mark.rx).toBeCloseTo(0.6 * cells.size, 6);
      });
    }
    const plain = await pageOperators(await oddOneOutGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(drawnEllipses(plain[0]!, red)).toHaveLength(0);
  });

  it("the English fallback builds; same params give the same pages", async () => {
    provideCjkFontBytes(null);
    const a = await oddOneOutGenerator.generatePdf(params({ count: 2 }));
    const [page] = await readPdf(a);
    for (const t of ["Odd One Out", "Circle the odd one", "Page 1 / 2", "Circle the one that doesn't belong."]) expect(page!.text).toContain(t);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const b = await oddOneOutGenerator.generatePdf(params({ count: 2, seed: 0 }));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(await pageOperators(b))).toEqual(strip(await pageOperators(a)));
  });
});
