import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { fontkitAdapter, provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, readPdf, renderFirstPage, type ReadPage } from "../../framework/nodeSupport";
import { shownTexts } from "./literacyReadBack";
import { pageOperators } from "../cognition/sheetReadBack";
import { loadCjkCoverage } from "./fontCoverage";
import { PDFDocument } from "pdf-lib";
import {
  GRID_BOTTOM,
  GRID_HEIGHT,
  GRID_LEFT,
  GRID_WIDTH,
  normalizeTracingParams,
  tracingChars,
  tracingDefaults,
  tracingGenerator,
  tracingGrid,
  tracingMaxPages,
  tracingPage,
  tracingPageCount,
  tracingSelection,
  tracingThemes,
  type TracingParams,
} from "./tracing";
import { cellTextPlacement, crossDashSpans } from "./writingCell";
import { testDocFonts, useSheetTestHost } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();
let coverage: ReadonlySet<number>;
beforeAll(() => {
  coverage = new Set((fontkitAdapter.create(cjkFontBytesForTests()) as unknown as { characterSet: number[] }).characterSet);
});

const params = (patch: Partial<TracingParams> = {}): TracingParams => ({ ...tracingDefaults, ...patch });
const generate = async (p: TracingParams) => readPdf(await tracingGenerator.generatePdf(p, {}));
const gridText = (page: ReadPage) =>
  page.runs.filter((r) => r.y > GRID_BOTTOM - 5 && r.y < GRID_BOTTOM + GRID_HEIGHT).map((r) => r.str.replace(/\s/gu, "")).join("");

/** Glyph box of a character at a size, in points relative to its baseline and left edge. */
async function glyphBox(ch: string, size: number) {
  const font = fontkitAdapter.create(cjkFontBytesForTests()) as unknown as {
    unitsPerEm: number;
    glyphForCodePoint(cp: number): { bbox: { minX: number; maxX: number; minY: number; maxY: number } };
  };
  const b = font.glyphForCodePoint(ch.codePointAt(0)!).bbox;
  const k = size / font.unitsPerEm;
  return { minX: b.minX * k, maxX: b.maxX * k, minY: b.minY * k, maxY: b.maxY * k };
}

describe("content", () => {
  it("defaults: two pages, 一 to 五 and 六 to 十, 5 rows of 6 cells of 82.5 pt", async () => {
    expect(tracingGenerator.getPageCount(params())).toBe(2);
    const p0 = tracingPage(params(), 0, coverage);
    const p1 = tracingPage(params(), 1, coverage);
    expect(p0.chars.join("")).toBe("一二三四五");
    expect(p1.chars.join("")).toBe("六七八九十");
    expect(p0.grid.side).toBe(82.5);
    expect(p0.grid.rows).toBe(5);
    expect(p0.grid.cells).toHaveLength(30);
    const pages = await generate(params());
    expect(pages).toHaveLength(2);
    expect(pages[0]!.text).toContain("练 写：一");
    expect(pages[1]!.text).toContain("练 写：六");
    expect(pages[0]!.text).toContain("第 1 / 2 页");
    expect(pages[0]!.text).toContain("沿着灰色笔画描一描，再自己写一写");
    expect(pages[0]!.text).toContain("认真写，每一笔都踩在灰色上哦！");
    // Every grid character is drawn once per cell: 6 of each on the first page.
    const inGrid = gridText(pages[0]!);
    for (const ch of "一二三四五") expect([...inGrid].filter((c) => c === ch)).toHaveLength(6);
  });

  it("custom text: whitespace dropped, code points counted once, a phrase of two gives two rows", () => {
    expect(tracingChars(params({ preset: "custom", customChars: "妈 妈\n" }))).toEqual(["妈", "妈"]);
    expect(tracingChars(params({ preset: "custom", customChars: "𠮷a" }))).toEqual(["𠮷", "a"]);
    expect(tracingPageCount(params({ preset: "custom", customChars: "妈 妈" }), coverage)).toBe(1);
  });

  it("an empty or all-blank custom text gives one page with one row of empty cells", async () => {
    for (const customChars of ["", "   \n "]) {
      const model = tracingPage(params({ preset: "custom", customChars }), 0, coverage);
      expect(model.first).toBe(" ");
      expect(model.grid.rows).toBe(1);
      expect(model.grid.cells.every((c) => c.ch === " ")).toBe(true);
    }
    const pages = await generate(params({ preset: "custom", customChars: "  " }));
    expect(pages).toHaveLength(1);
    expect(pages[0]!.runs.filter((r) => r.y > GRID_BOTTOM && r.y < GRID_BOTTOM + GRID_HEIGHT)).toEqual([]);
  });

  it("characters the font cannot draw are left out and reported once each", async () => {
    const p = params({ preset: "custom", customChars: "好😀好😀🦄" });
    const sel = tracingSelection(p, coverage);
    expect(sel.chars).toEqual(["好", "好"]);
    expect(sel.missing).toEqual(["😀", "🦄"]);
    const pages = await generate(p);
    expect(pages).toHaveLength(1);
    expect(pages[0]!.text).not.toContain("😀");
    expect(gridText(pages[0]!)).toBe("好".repeat(12));
  });

  it("a pasted page of text is capped at the page limit, and the overflow counted", async () => {
    const text = "天地人你我他".repeat(200);
    const p = params({ preset: "custom", customChars: text, rows: 8 });
    const sel = tracingSelection(p, coverage);
    expect(sel.chars).toHaveLength(tracingMaxPages * 8);
    expect(sel.overflow).toBe(1200 - tracingMaxPages * 8);
    expect(tracingGenerator.getPageCount(p)).toBe(tracingMaxPages);
    const doc = await PDFDocument.load(await tracingGenerator.generatePdf(p, {}));
    expect(doc.getPageCount()).toBe(tracingMaxPages);
  });

  it("the seed changes only the themes", () => {
    const a = [0, 1].map((i) => tracingPage(params({ seed: 1 }), i, coverage));
    const b = [0, 1].map((i) => tracingPage(params({ seed: 7 }), i, coverage));
    expect(a.map((m) => m.chars)).toEqual(b.map((m) => m.chars));
    expect(a.map((m) => m.theme.title)).not.toEqual(b.map((m) => m.theme.title));
    expect(tracingPage(params({ seed: 0 }), 1, coverage).theme).toBe(tracingPage(params({ seed: 1 }), 1, coverage).theme);
    expect(a[0]!.theme).toBe(tracingThemes[37 % 30]);
  });

  it("stored params are clamped to the panel's ranges", () => {
    expect(normalizeTracingParams({ rows: 99, cols: 2, linesPerChar: 7, preset: "zzz" as never, seed: 3 })).toEqual({
      ...tracingDefaults,
      rows: 8,
      cols: 4,
      linesPerChar: 3,
      seed: 3,
    });
    expect(normalizeTracingParams({ rows: 0, cols: 40, linesPerChar: 0 })).toMatchObject({ rows: 1, cols: 10, linesPerChar: 1 });
    expect("linesPerChar" in normalizeTracingParams({})).toBe(false);
    expect(tracingPageCount({ ...params(), rows: -3 }, coverage)).toBe(10);
  });
});

describe("grid geometry", () => {
  it("the dashed cross starts 4 pt in and clips its last dash 2 pt inside the far side", () => {
    expect(crossDashSpans(20)).toEqual([[4, 8], [12, 16]]);
    expect(crossDashSpans(23)).toEqual([[4, 8], [12, 16], [20, 21]]);
    expect(crossDashSpans(5)).toEqual([]);
  });

  it("linesPerChar 3 with rows 8 gives 24 rows of side 527/24 for every column count; one model per character", () => {
    for (let cols = 4; cols <= 10; cols++) {
      const chars = [..."一二三四五六七八"];
      const grid = tracingGrid(chars, 3, cols);
      expect(grid.rows).toBe(24);
      expect(grid.side).toBeCloseTo(527 / 24, 9);
      const models = grid.cells.filter((c) => c.model);
      expect(models.map((c) => c.ch)).toEqual(chars);
      // Models stand in the first cell of rows 0, 3, 6, …
      models.forEach((m, k) => {
        expect(m.x).toBeCloseTo(GRID_LEFT + (GRID_WIDTH - grid.side * cols) / 2, 9);
        expect(m.y).toBeCloseTo(GRID_BOTTOM + GRID_HEIGHT - (3 * k + 1) * grid.side, 6);
      });
    }
  });

  it.each([
    ["4 columns × 1 row", { preset: "custom", customChars: "龍", rows: 1, cols: 4 }],
    ["24 rows", { preset: "custom", customChars: "鹰蟹鳄蘑橘糖糕鞭", rows: 8, linesPerChar: 3, cols: 10 }],
    ["letters, 24 rows of 4", { preset: "letters", rows: 8, linesPerChar: 3, cols: 4 }],
  ] as const)("each character sits inside its cell at %s", async (_name, patch) => {
    const p = params(patch as Partial<TracingParams>);
    const model = tracingPage(p, 0, coverage);
    const bytes = await tracingGenerator.generatePdf(p, {});
    const shown = (await shownTexts(bytes))[0]!.filter((t) => t.y > GRID_BOTTOM - 5 && t.y < GRID_BOTTOM + GRID_HEIGHT);
    expect(shown).toHaveLength(model.grid.cells.length);
    expect(gridText((await readPdf(bytes))[0]!)).toBe(model.grid.cells.map((c) => c.ch).join(""));
    const side = model.grid.side;
    const font = (await testDocFonts()).cjk;
    for (const cell of model.grid.cells) {
      const at = cellTextPlacement(font, cell.ch, cell.x, cell.y, side, 0.7 * side, 0.85 * side);
      const op = shown.find((t) => Math.abs(t.x - at.x) < 0.01 && Math.abs(t.y - at.baseline) < 0.01);
      expect(op?.size).toBeCloseTo(at.size, 6);
      expect(op?.rgb).toBe(cell.model ? "0.16 0.16 0.16" : "0.84 0.78 0.78");
      const box = await glyphBox(cell.ch, at.size);
      expect(at.x + box.minX).toBeGreaterThanOrEqual(cell.x);
      expect(at.x + box.maxX).toBeLessThanOrEqual(cell.x + side);
      expect(at.baseline + box.minY).toBeGreaterThanOrEqual(cell.y);
      expect(at.baseline + box.maxY).toBeLessThanOrEqual(cell.y + side);
    }
  });

  it("the pale copies are printed in pale ink, the model cell in dark ink", async () => {
    const raster = await renderFirstPage(await tracingGenerator.generatePdf(params(), {}));
    const model = tracingPage(params(), 0, coverage);
    const side = model.grid.side;
    const near = (px: number[], target: number[], d: number) => px.every((v, k) => Math.abs(v - target[k]!) <= d);
    for (const cell of model.grid.cells) {
      let dark = 0;
      let pale = 0;
      for (let x = cell.x + 3; x < cell.x + side - 3; x++) {
        for (let y = cell.y + 3; y < cell.y + side - 3; y++) {
          if (Math.abs(x - (cell.x + side / 2)) < 2 || Math.abs(y - (cell.y + side / 2)) < 2) continue; // the cross
          const px = raster.at(x, y);
          if (near(px, [41, 41, 41], 30)) dark++;
          if (near(px, [214, 199, 199], 14)) pale++;
        }
      }
      if (cell.model) expect(dark).toBeGreaterThan(30);
      else {
        expect(dark).toBe(0);
        expect(pale).toBeGreaterThan(30);
      }
    }
  });
});

describe("English fallback", () => {
  // The coverage the page counts read follows the font only once it is loaded again: leave it as
  // the other groups expect it, whichever runs next.
  afterEach(async () => {
    provideCjkFontBytes(cjkFontBytesForTests());
    await loadCjkCoverage();
  });

  it("the pinyin set is drawn with Helvetica, ü included; Chinese sets leave their cells empty", async () => {
    provideCjkFontBytes(null);
    const pinyin = await generate(params({ preset: "pinyin", rows: 6 }));
    expect(pinyin).toHaveLength(1);
    expect(pinyin[0]!.text).toContain("Trace: a");
    expect(pinyin[0]!.runs.filter((r) => r.str === "ü")).toHaveLength(6);
    expect(pinyin[0]!.text).toContain("Trace along the gray strokes");
    expect(pinyin[0]!.text).toContain("Mirelo · Notes for childhood");
    const hanzi = await generate(params());
    expect(hanzi[0]!.text).not.toMatch(/[一-十]/u);
  });

  it("a Chinese set says on one page why nothing can be traced, and the page count agrees", async () => {
    provideCjkFontBytes(null);
    const p = params({ preset: "hanzi", rows: 6 });
    const pages = await generate(p);
    expect(pages).toHaveLength(1);
    expect(pages[0]!.text).toContain("Nothing to trace: these characters need the Chinese font,");
    expect(pages[0]!.text).toContain("Page 1 / 1");
    // the count the panel and the drawer read, once the font has been asked for
    expect(tracingGenerator.getPageCount(p)).toBe(1);
    // no writing cells are drawn: the page holds no grid of squares
    const ops = await pageOperators(await tracingGenerator.generatePdf(p));
    expect(ops[0]!.match(/0\.23 0\.23 0\.23 RG/g) ?? []).toHaveLength(0);
    // with the font the same set has its cells again
    provideCjkFontBytes(cjkFontBytesForTests());
    const withFont = await pageOperators(await tracingGenerator.generatePdf(p));
    expect((withFont[0]!.match(/0\.23 0\.23 0\.23 RG/g) ?? []).length).toBeGreaterThan(10);
  });
});
