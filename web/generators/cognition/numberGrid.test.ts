import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf, type ReadPage } from "../../framework/nodeSupport";
import { poolWindow } from "../../framework/random";
import {
  buildNumberGridPage,
  CELL,
  GRID_LEFT,
  GRID_TOP,
  layoutNumberGridIndex,
  normalizeNumberGridParams,
  numberGridDefaults,
  numberGridGenerator,
  numberGridLimit,
  type NumberGridParams,
} from "./numberGrid";
import { frameTheme } from "./pictureRowSkeleton";
import { allDrawnApart, distinctPoolWindow } from "./pictureDrawings";
import { drawnImages, overlaps, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const pictures = useSheetTestHost();

const params = (patch: Partial<NumberGridParams> = {}): NumberGridParams => ({ ...numberGridDefaults, ...patch });

describe("number-grid content", () => {
  it.each([
    [1, 6],
    [26, 8],
    [51, 10],
    [76, 8],
  ])("from %i with %i icons: consecutive numbers, hidden cells indexed by number", (numberStart, iconCount) => {
    for (const topic of ["random", "weather"]) {
      for (let page = 0; page < 4; page++) {
        const c = buildNumberGridPage(params({ numberStart, iconCount, topic, seed: 13 }), page);
        expect(c.cells.map((x) => x.number)).toEqual(Array.from({ length: 25 }, (_, i) => numberStart + i));
        const hidden = c.cells.filter((x) => x.slug !== null);
        expect(hidden).toHaveLength(iconCount);
        expect(c.indexItems).toEqual(hidden.map((x) => ({ slug: x.slug, number: x.number })));
        const plain = poolWindow(frameTheme(13, page, topic).pool, iconCount, 13 * 7919 + page * 131, page);
        const keys = distinctPoolWindow(frameTheme(13, page, topic).pool, iconCount, 13 * 7919 + page * 131, page);
        expect(new Set(c.indexItems.map((x) => x.slug))).toEqual(new Set(keys));
        if (allDrawnApart(plain)) expect(keys).toEqual(plain);
      }
    }
  });

  it("is pure; seed 0 acts as seed 1", () => {
    expect(buildNumberGridPage(params({ seed: 0 }), 1)).toEqual(buildNumberGridPage(params({ seed: 1 }), 1));
    expect(buildNumberGridPage(params({ seed: 2 }), 1)).not.toEqual(buildNumberGridPage(params({ seed: 1 }), 1));
  });

  it("index: ten items in two rows of five, six in a row of five and a centred one", () => {
    const items = (n: number) => Array.from({ length: n }, (_, i) => ({ slug: "x", number: i }));
    const ten = layoutNumberGridIndex(items(10));
    expect(ten.map((s) => s.y)).toEqual([...Array(5).fill(229), ...Array(5).fill(169)]);
    expect(ten[0]!.x).toBeCloseTo(102.5, 9);
    expect(ten[4]!.x + ten[4]!.width).toBeCloseTo(492.5, 9);
    const six = layoutNumberGridIndex(items(6));
    expect(six[5]!.x + six[5]!.width / 2).toBeCloseTo(297.5, 9);
    expect(six[5]!.y).toBe(169);
    for (const s of [...ten, ...six]) {
      expect(s.box.y + s.box.height).toBe(s.y);
      expect(s.box.y).toBeGreaterThan(110);
    }
  });
});

describe("number-grid params", () => {
  it("limits: 10 for random, the pool otherwise", () => {
    expect(numberGridLimit("random", 6)).toBe(10);
    expect(numberGridLimit("hand-gestures", 10)).toBe(2);
    expect(numberGridLimit("household", 6)).toBe(14);
    expect(numberGridGenerator.getPageCount(params({ count: 30 }))).toBe(10);
    expect(numberGridGenerator.getPageCount(params({ topic: "hand-gestures", iconCount: 10, count: 5 }))).toBe(2);
  });

  it.each([
    [{ numberStart: 30 }, { numberStart: 26 }],
    [{ numberStart: 1000 }, { numberStart: 76 }],
    [{ iconCount: 3 }, { iconCount: 6 }],
    [{ count: -1 }, { count: 1 }],
    [{ count: 99 }, { count: 10 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeNumberGridParams({ ...numberGridDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

const gridNumbers = (page: ReadPage) =>
  page.runs.filter((r) => /^\d+$/.test(r.str) && r.y > GRID_TOP - 5 * CELL && r.y < GRID_TOP).map((r) => Number(r.str));
const boxNumbers = (page: ReadPage) => page.runs.filter((r) => /^\d+$/.test(r.str) && r.y > 100 && r.y < 229);

describe("number-grid sheet", () => {
  it("shows every number but the hidden ones, a picture in each hidden cell, and the answers in red boxes", async () => {
    const p = params({ numberStart: 51, iconCount: 10, count: 2, withAnswer: true, seed: 3 });
    const bytes = await numberGridGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("数字填空格");
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(pages[i]!.text).toContain("答案版（红字为正确数字）");
      const c = buildNumberGridPage(p, i);
      const shown = c.cells.filter((x) => x.slug === null).map((x) => x.number);
      expect(gridNumbers(pages[i]!).sort()).toEqual(shown.sort());
      const images = drawnImages(ops[i]!);
      c.cells.forEach((cell, k) => {
        const cx = GRID_LEFT + (k % 5) * CELL + CELL / 2;
        const cy = GRID_TOP - Math.floor(k / 5) * CELL - CELL / 2;
        const here = images.filter((im) => Math.abs(im.x + im.width / 2 - cx) < 1e-6 && Math.abs(im.y + im.height / 2 - cy) < 1e-6);
        expect(here).toHaveLength(cell.slug === null ? 0 : 1);
        if (cell.slug) expect(here[0]!.width).toBeCloseTo(54.6, 6);
      });
      // each answer sits in its index box, under the picture of its cell
      const slots = layoutNumberGridIndex(c.indexItems);
      const answers = boxNumbers(pages[i]!);
      expect(answers).toHaveLength(10);
      for (const slot of slots) {
        const inBox = answers.filter((a) => a.x >= slot.box.x && a.x + a.width <= slot.box.x + slot.box.width && a.y > slot.box.y && a.y < slot.box.y + slot.box.height);
        expect(inBox.map((a) => Number(a.str))).toEqual([slot.number]);
        const cell = c.cells.findIndex((x) => x.number === slot.number);
        expect(c.cells[cell]!.slug).toBe(slot.slug);
        expect(images.some((im) => overlaps(im, { x: slot.x, y: slot.y, width: slot.width, height: 30 }))).toBe(true);
      }
    }
    const plain = await readPdf(await numberGridGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(boxNumbers(plain[0]!)).toHaveLength(0);
    expect(plain[0]!.text).toContain("看一看图片在第几格，把对应的数字写下来吧！");
  });

  it("a missing picture leaves its cell blank and its answer box unanswered; the English fallback builds", async () => {
    const p = params({ topic: "pets", count: 1, withAnswer: true });
    const c = buildNumberGridPage(p, 0);
    const lost = c.indexItems[0]!;
    pictures.missing.add(lost.slug);
    provideCjkFontBytes(null);
    const bytes = await numberGridGenerator.generatePdf(p);
    const [page] = await readPdf(bytes);
    expect(page!.text).toContain("Number Grid");
    expect(page!.text).toContain("Fill the number for each icon below");
    expect(page!.text).toContain("Page 1 / 1");
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    expect(gridNumbers(page!)).not.toContain(lost.number);
    const answers = boxNumbers(page!).map((r) => Number(r.str));
    expect(answers).not.toContain(lost.number);
    expect(answers.sort((a, b) => a - b)).toEqual(c.indexItems.slice(1).map((x) => x.number).sort((a, b) => a - b));
    const [ops] = await pageOperators(bytes);
    const k = c.cells.findIndex((x) => x.number === lost.number);
    const cx = GRID_LEFT + (k % 5) * CELL + CELL / 2;
    const cy = GRID_TOP - Math.floor(k / 5) * CELL - CELL / 2;
    expect(drawnImages(ops!).filter((im) => Math.abs(im.x + im.width / 2 - cx) < 1e-6 && Math.abs(im.y + im.height / 2 - cy) < 1e-6)).toHaveLength(0);
  });

  it("same params give the same pages", async () => {
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    const a = await pageOperators(await numberGridGenerator.generatePdf(params({ count: 2 })));
    const b = await pageOperators(await numberGridGenerator.generatePdf(params({ count: 2, seed: 0 })));
    expect(strip(b)).toEqual(strip(a));
  });
});
