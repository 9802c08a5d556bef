import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { PDFDocument } from "pdf-lib";
import { cjkFontBytesForTests, readPdf, type ReadPage } from "../../framework/nodeSupport";
import { countTopicRows } from "../../framework/countTopics";
import { poolWindow } from "../../framework/random";
import {
  bondCells,
  bondGeometry,
  normalizeNumberBondsParams,
  numberBondsDefaults,
  numberBondsGenerator,
  numberBondsLimit,
  planBondsPage,
  type BondBox,
  type NumberBondsParams,
} from "./numberBonds";
import { drawnImages, injectPictures, pageOperators, resetPictures, type PictureRequests } from "../cognition/sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

let pictures: PictureRequests;
beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  pictures = injectPictures();
});
afterEach(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  resetPictures(pictures);
});

const params = (patch: Partial<NumberBondsParams> = {}): NumberBondsParams => ({ ...numberBondsDefaults, ...patch });

describe("number-bonds content", () => {
  it.each([
    ["pictorial", 10, 3, 10],
    ["numeric", 10, 3, 10],
    ["numeric", 20, 11, 20],
    // From outside the panel: pictures stay within 10.
    ["pictorial", 20, 3, 10],
  ] as const)("%s range %i: wholes %i..%i split into two parts of at least 1", (mode, range, lo, hi) => {
    const seen = new Set<number>();
    for (let seed = 1; seed <= 12; seed++) {
      for (const itemsPerPage of [4, 6]) {
        const plan = planBondsPage(params({ mode, range, itemsPerPage, seed }), seed % 3);
        expect(plan.items).toHaveLength(itemsPerPage);
        for (const b of plan.items) {
          seen.add(b.total);
          expect(b.total >= lo && b.total <= hi).toBe(true);
          expect(b.partLeft >= 1 && b.partRight >= 1).toBe(true);
          expect(b.partLeft + b.partRight).toBe(b.total);
          if (mode === "pictorial") {
            expect(b.shown).toEqual({ top: null, left: null, right: null });
            expect(typeof b.slug).toBe("string");
          } else {
            expect(b.slug).toBeUndefined();
            expect(b.shown.top).toBe(b.total);
            // Exactly one part is blank.
            expect((b.shown.left === null) !== (b.shown.right === null)).toBe(true);
            if (b.shown.left !== null) expect(b.shown.left).toBe(b.partLeft);
            if (b.shown.right !== null) expect(b.shown.right).toBe(b.partRight);
          }
        }
      }
    }
    expect(Math.min(...seen)).toBe(lo);
    expect(Math.max(...seen)).toBe(hi);
  });

  it("one topic serves rows and frame; pictures are the page window over its pool", () => {
    // seed 2, page 3: hash 2 × 7919 × 37 + 303
    const plan = planBondsPage(params({ seed: 2 }), 3);
    expect(plan.theme.key).toBe(countTopicRows[(2 * 7919 * 37 + 303) % 29]!.key);
    expect(plan.items.map((b) => b.slug)).toEqual(poolWindow(plan.theme.pool, 4, 2 * 7919, 3));
    expect(planBondsPage(params({ topic: "pets", seed: 2 }), 3).theme.key).toBe("pets");
    // The window takes nothing from the page stream: the numbers match the numeric mode's first draws.
    const a = planBondsPage(params({ seed: 9 }), 1).items[0]!;
    const b = planBondsPage(params({ seed: 9, mode: "numeric" }), 1).items[0]!;
    expect([a.total, a.partLeft]).toEqual([b.total, b.partLeft]);
  });

  it("is pure and seed 0 acts as seed 1", () => {
    const a = planBondsPage(params({ seed: 4, mode: "numeric" }), 2);
    expect(planBondsPage(params({ seed: 4, mode: "numeric" }), 2)).toEqual(a);
    expect(planBondsPage(params({ seed: 5, mode: "numeric" }), 2)).not.toEqual(a);
    expect(planBondsPage(params({ seed: 0 }), 1)).toEqual(planBondsPage(params({ seed: 1 }), 1));
  });

  it("lays out two columns in the rows area and sizes a bond as drawn", () => {
    const four = bondCells(4);
    expect(four.map((c) => [c.x, c.y])).toEqual([
      [50, 401],
      [305.5, 401],
      [50, 110],
      [305.5, 110],
    ]);
    expect(four[0]!.width).toBe(239.5);
    expect(four[0]!.height).toBe(273);
    expect(bondCells(6)[5]!.height).toBe(176);
    expect(bondCells(6)[5]!.y).toBeCloseTo(110, 9);
    const ten = bondGeometry(50, 401, 239.5, 273, 10, "pictorial", true);
    expect(ten.pictureRow!.size).toBeCloseTo((239.5 - 16 - 19.8) / 10, 9);
    expect(bondGeometry(50, 401, 239.5, 273, 3, "pictorial", true).pictureRow!.size).toBe(36);
    expect(bondGeometry(50, 110, 239.5, 176, 3, "pictorial", true).pictureRow!.size).toBe(26);
    expect(bondGeometry(50, 110, 239.5, 176, 3, "numeric", false).pictureRow).toBeNull();
  });
});

describe("number-bonds params", () => {
  it("slider limit and page count", () => {
    expect(numberBondsLimit("random", 4)).toBe(4);
    expect(numberBondsLimit("random", 6)).toBe(3);
    expect(numberBondsGenerator.getPageCount(params())).toBe(4);
    // A stored count past the slider stays in the params; the document makes what the slider shows.
    expect(numberBondsGenerator.getPageCount(params({ count: 30 }))).toBe(4);
    expect(normalizeNumberBondsParams(params({ count: 30 })).count).toBe(30);
    expect(numberBondsGenerator.getPageCount(params({ count: -1 }))).toBe(1);
  });

  it.each([
    [{ mode: "words", range: 15, itemsPerPage: 8 }, { mode: "pictorial", range: 10, itemsPerPage: 6 }],
    [{ range: 100, itemsPerPage: 1 }, { range: 20, itemsPerPage: 4 }],
    [{ count: 1e7, seed: "s" }, { count: 100, seed: 1 }],
    [{ topic: 3, withAnswer: "1", decorate: null }, { topic: "random", withAnswer: false, decorate: true }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeNumberBondsParams({ ...numberBondsDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

const inBox = (b: BondBox) => (r: { x: number; y: number }) => r.x >= b.x && r.x <= b.x + b.width && r.y >= b.y && r.y <= b.y + b.height;

/** The numbers read in each box of each bond: [top, left, right], null when empty. */
function readBonds(page: ReadPage, p: NumberBondsParams, withPictures: boolean) {
  const plan = planBondsPage(p, 0);
  return bondCells(p.itemsPerPage).map((c, q) => {
    const g = bondGeometry(c.x, c.y, c.width, c.height, plan.items[q]!.total, p.mode, withPictures);
    return [g.top, g.left, g.right].map((b) => {
      const runs = page.runs.filter(inBox(b)).filter((r) => /^\d+$/.test(r.str));
      return runs.length ? Number(runs.map((r) => r.str).join("")) : null;
    });
  });
}

const redTexts = (ops: string) => (ops.match(/0\.86 0\.15 0\.15 rg/g) ?? []).length;

describe("number-bonds sheet", () => {
  it("defaults: four pictorial pages, texts, empty boxes, each bond's pictures split into its parts", async () => {
    const bytes = await numberBondsGenerator.generatePdf(params());
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(4);
    for (let i = 0; i < 4; i++) {
      const text = pages[i]!.text;
      for (const s of ["数的分解与组合", "10 以内 · 看图把数字填进框里", `第 ${i + 1} / 4 页`, "数一数，把数字填到空格里吧！", "纸 短，童 年 长"]) {
        expect(text).toContain(s);
      }
      expect(pages[i]!.runs.find((r) => r.str === "数的分解与组合")!.y).toBeCloseTo(730, 0);
      const plan = planBondsPage(params(), i);
      const images = drawnImages(ops[i]!);
      bondCells(4).forEach((c, q) => {
        const item = plan.items[q]!;
        const row = bondGeometry(c.x, c.y, c.width, c.height, item.total, "pictorial", true).pictureRow!;
        const inRow = images.filter((im) => Math.abs(im.y - row.y) < 1e-6 && im.x >= c.x && im.x + im.width <= c.x + c.width + 1e-6);
        expect(inRow).toHaveLength(item.total);
        // The gap sits after partLeft pictures: that is how a child reads the split.
        const xs = inRow.map((im) => im.x).sort((a, b) => a - b);
        const steps = xs.slice(1).map((x, k) => x - xs[k]!);
        const wide = steps.findIndex((s) => s > row.size + 1);
        expect(wide + 1).toBe(item.partLeft);
      });
      if (i === 0) expect(readBonds(pages[0]!, params(), true).flat().every((n) => n === null)).toBe(true);
      expect(redTexts(ops[i]!)).toBe(0);
    }
  });

  it("answer version of the pictorial sheet fills all three boxes in red, and they add up", async () => {
    const p = params({ withAnswer: true, itemsPerPage: 6, count: 1, seed: 31 });
    const bytes = await numberBondsGenerator.generatePdf(p);
    const [page] = await readPdf(bytes);
    const [ops] = await pageOperators(bytes);
    expect(page!.text).toContain("答案版（红字为正确答案）");
    const plan = planBondsPage(p, 0);
    readBonds(page!, p, true).forEach(([top, left, right], q) => {
      expect(left! + right!).toBe(top);
      expect(left).toBe(plan.items[q]!.partLeft);
    });
    expect(redTexts(ops!)).toBe(18);
  });

  it.each([
    [10, "想一想，缺的那个数是几？", 3, 10],
    [20, "拆一拆，凑成 10 的好朋友藏在哪里？", 11, 20],
  ])("numeric range %i: whole and one part shown, the blank solved in red in the answer version", async (range, footer, lo, hi) => {
    const p = params({ mode: "numeric", range, itemsPerPage: 6, count: 1, seed: 7 });
    const [q] = await readPdf(await numberBondsGenerator.generatePdf(p));
    expect(q!.text).toContain(footer);
    expect(q!.text).toContain(`${range === 10 ? "10 以内" : "11–20"} · 把空缺的数字填进框里`);
    const shown = readBonds(q!, p, false);
    for (const [top, left, right] of shown) {
      expect(top! >= lo && top! <= hi).toBe(true);
      expect([left, right].filter((n) => n === null)).toHaveLength(1);
    }
    const bytes = await numberBondsGenerator.generatePdf({ ...p, withAnswer: true });
    const [a] = await readPdf(bytes);
    const [ops] = await pageOperators(bytes);
    readBonds(a!, p, false).forEach(([top, left, right], k) => {
      expect(left! + right!).toBe(top);
      // The given numbers stay; only the blank is added.
      const [st, sl, sr] = shown[k]!;
      expect(top).toBe(st);
      if (sl !== null) expect(left).toBe(sl);
      if (sr !== null) expect(right).toBe(sr);
    });
    expect(redTexts(ops!)).toBe(6);
  });

  it("same params give the same document; seed 0 gives seed 1's", async () => {
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    const a = await pageOperators(await numberBondsGenerator.generatePdf(params({ count: 2 })));
    const b = await pageOperators(await numberBondsGenerator.generatePdf(params({ count: 2, seed: 0 })));
    expect(strip(b)).toEqual(strip(a));
  });

  it("a missing picture drops its row only; the English fallback builds", async () => {
    const p = params({ topic: "fruits", count: 1, withAnswer: true });
    const plan = planBondsPage(p, 0);
    pictures.missing.add(plan.items[0]!.slug!);
    provideCjkFontBytes(null);
    const bytes = await numberBondsGenerator.generatePdf(p, { author: "Ms Li" });
    const [page] = await readPdf(bytes);
    for (const s of ["Number Bonds", "Number bonds", "Page 1 / 1", "Answer key", "Mirelo", "Made by Ms Li"]) expect(page!.text).toContain(s);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const [ops] = await pageOperators(bytes);
    const cell = bondCells(4)[0]!;
    const inCell = drawnImages(ops!).filter((im) => im.x >= cell.x && im.x < cell.x + cell.width && im.y >= cell.y && im.y < cell.y + cell.height);
    // Page 0's window lies in one shuffle of the pool, so its keys differ.
    expect(new Set(plan.items.map((b) => b.slug)).size).toBe(4);
    expect(inCell).toHaveLength(0);
    // The diagram keeps its place: its numbers still read where the picture layout puts them.
    const [top, left, right] = readBonds(page!, p, true)[0]!;
    expect(left! + right!).toBe(top);
  });
});

describe("number-bonds pages and subtitle", () => {
  it("the PDF has as many pages as getPageCount, the slider's value, for every count and bonds per page", async () => {
    for (const topic of ["random", "fruits"]) {
      for (const itemsPerPage of [4, 6]) {
        const limit = numberBondsLimit(topic, itemsPerPage);
        for (const count of [1, 3, 4, 5, 9, 30]) {
          const p = params({ topic, itemsPerPage, count, mode: "numeric" });
          const pages = numberBondsGenerator.getPageCount(p);
          expect(pages, `${topic} ${itemsPerPage}/page count ${count}`).toBe(Math.max(1, Math.min(count, limit)));
          const doc = await PDFDocument.load(await numberBondsGenerator.generatePdf(p));
          expect(doc.getPageCount(), `${topic} ${itemsPerPage}/page count ${count}`).toBe(pages);
        }
      }
    }
    // The case a parent met: random topic, 6 bonds a page, the default 4 pages asked.
    expect(numberBondsGenerator.getPageCount(params({ itemsPerPage: 6 }))).toBe(3);
  });

  it("pictorial bonds stored with range 20 say what they draw: within 10", async () => {
    const p = params({ mode: "pictorial", range: 20, count: 1 });
    const [page] = await readPdf(await numberBondsGenerator.generatePdf(p));
    expect(page!.text).toContain("10 以内 · 看图把数字填进框里");
    expect(page!.text).not.toContain("11–20");
    for (const b of planBondsPage(p, 0).items) expect(b.total).toBeLessThanOrEqual(10);
  });
});
