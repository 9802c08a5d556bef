import { PDFDocument, PDFName, PDFRawStream } from "pdf-lib";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { imageCache } from "../../framework/pictures";
import { mulberry32 } from "../../framework/random";
import { readPdf, renderFirstPage, type ReadPage } from "../../framework/nodeSupport";
import type { DocFonts } from "../../framework/document";
import {
  applyOp,
  arithmeticDefaults,
  arithmeticGenerator,
  arithmeticPresets,
  arithmeticThemes,
  buildArithmeticPages,
  evalTwoStep,
  gridShape,
  layoutArithmeticGrid,
  pageBoxWidth,
  pageColumns,
  makeSingleProblem,
  makeTwoStepProblem,
  normalizeArithmeticParams,
  presetIsActive,
  toggleOp,
  type ArithmeticParams,
  type ArithmeticProblem,
} from "./arithmetic";
import { useSheetTestHost, testFontsWithFallback } from "../../framework/sheetTestHost";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const { fetched, missing } = useSheetTestHost();

const params = (patch: Partial<ArithmeticParams> = {}): ArithmeticParams => ({ ...arithmeticDefaults, ...patch });
const generate = async (p: ArithmeticParams, options = {}) => readPdf(await arithmeticGenerator.generatePdf(p, options));
const equalsCount = (page: ReadPage) => page.runs.filter((r) => r.str.trim() === "=").length;
const numbersOf = (page: ReadPage, y0 = 165, y1 = 677) =>
  page.runs.filter((r) => /^\d+$/.test(r.str.trim()) && r.y > y0 && r.y < y1 && r.x > 40 + 20);

describe("problem making", () => {
  it("applyOp and evalTwoStep follow the rules", () => {
    expect([applyOp(3, "-", 5), applyOp(7, "/", 2), applyOp(6, "/", 0), applyOp(8, "/", 4)]).toEqual([null, null, null, 2]);
    expect(evalTwoStep(2, "+", 3, "*", 4, false)).toBe(14);
    expect(evalTwoStep(2, "+", 3, "*", 4, true)).toBe(20);
    expect(evalTwoStep(9, "-", 3, "-", 4, false)).toBe(2);
    expect(evalTwoStep(2, "-", 3, "+", 4, false)).toBeNull();
  });

  const ranges = [
    ["easy", 10],
    ["medium", 20],
    ["hard", 100],
    ["challenge", 1000],
  ] as const;
  it.each(ranges)("%s: additions and subtractions stay within 0..%i", (difficulty, max) => {
    const pages = buildArithmeticPages(params({ difficulty, ops: ["+", "-"], pages: 20, perPage: 30 }));
    for (const p of pages.flat()) {
      expect(p.a).toBeGreaterThanOrEqual(0);
      expect(p.b).toBeGreaterThanOrEqual(0);
      expect(p.ans).toBeGreaterThanOrEqual(0);
      expect(Math.max(p.a, p.b, p.ans)).toBeLessThanOrEqual(max);
      expect(p.op === "+" ? p.a + p.b : p.a - p.b).toBe(p.ans);
    }
  });

  it.each(ranges)("%s: divisions are exact unless remainders are on", (difficulty, max) => {
    const exact = buildArithmeticPages(params({ difficulty, ops: ["/"], pages: 10, perPage: 30 })).flat();
    const f = max <= 20 ? 5 : max <= 100 ? 9 : 12;
    for (const p of exact) {
      expect(p.remainder).toBe(0);
      expect(p.a).toBe(p.b * p.ans);
      expect(p.b).toBeGreaterThanOrEqual(2);
      expect(p.b).toBeLessThanOrEqual(f);
      expect(p.ans).toBeLessThanOrEqual(max <= 20 ? 5 : max <= 100 ? 9 : Math.floor(900 / p.b));
    }
    const withRem = buildArithmeticPages(params({ difficulty, ops: ["/"], divRemainder: true, blankMode: "mixed", pages: 10, perPage: 30 })).flat();
    expect(withRem.some((p) => p.remainder > 0)).toBe(true);
    for (const p of withRem) {
      expect(p.a).toBe(p.b * p.ans + p.remainder);
      expect(p.remainder).toBeLessThan(p.b);
      if (p.remainder > 0) expect(p.blank).toBe("result");
    }
  });

  it("multiplies within the table, or a two-digit factor by 2..9 in challenge", () => {
    const hard = buildArithmeticPages(params({ difficulty: "hard", ops: ["*"], pages: 5, perPage: 30 })).flat();
    expect(hard.every((p) => p.a >= 1 && p.a <= 9 && p.b >= 1 && p.b <= 9 && p.ans === p.a * p.b)).toBe(true);
    const ch = buildArithmeticPages(params({ difficulty: "challenge", ops: ["*"], pages: 5, perPage: 30 })).flat();
    expect(ch.every((p) => p.a >= 2 && p.a <= 99 && p.b >= 2 && p.b <= 9)).toBe(true);
  });

  it("g3-two-step: twelve two-step problems, no negative step, small factors by ×", () => {
    const preset = arithmeticPresets.find((p) => p.key === "g3-two-step")!;
    const p = preset.apply(arithmeticDefaults);
    const pages = buildArithmeticPages(p);
    expect(pages[0]).toHaveLength(12);
    expect(gridShape(12, p.structure)).toMatchObject({ cols: 2, rows: 6 });
    for (const q of pages.flat()) {
      expect(q.kind).toBe("twoStep");
      expect(evalTwoStep(q.a, q.op, q.b, q.op2!, q.c!, q.paren!)).toBe(q.ans);
      expect(q.ans).toBeGreaterThanOrEqual(0);
      for (const [v, nextToStar] of [
        [q.a, q.op === "*"],
        [q.b, q.op === "*" || q.op2 === "*"],
        [q.c!, q.op2 === "*"],
      ] as const) {
        expect(v).toBeGreaterThanOrEqual(1);
        expect(v).toBeLessThanOrEqual(nextToStar ? 9 : 30);
      }
    }
  });

  it("two-step with only division falls back to + and -; empty ops give additions", () => {
    const two = buildArithmeticPages(params({ ops: ["/"], structure: "twoStep" })).flat();
    expect(two.every((q) => ["+", "-"].includes(q.op) && ["+", "-"].includes(q.op2!))).toBe(true);
    const empty = buildArithmeticPages(params({ ops: [] })).flat();
    expect(empty.every((q) => q.op === "+")).toBe(true);
  });

  it("draws from the stream in the documented order", () => {
    const rng = mulberry32(1);
    // op, a, b: 0.627 → "-" of ["+","-"]; a = int(0.0027·21) = 0; b = int(0.527·1) = 0
    expect(makeSingleProblem(rng, 20, ["+", "-"], "classic", false)).toMatchObject({ op: "-", a: 0, b: 0, ans: 0 });
    const fail = makeTwoStepProblem(() => 0.99, 20, ["-"]);
    expect(fail).toMatchObject({ a: 1, op: "+", b: 1, op2: "+", c: 1, ans: 3, paren: false });
  });

  it("raising pages keeps the earlier pages; perPage changes every page", () => {
    const five = buildArithmeticPages(params({ pages: 5 }));
    const eight = buildArithmeticPages(params({ pages: 8 }));
    expect(eight.slice(0, 5)).toEqual(five);
    expect(buildArithmeticPages(params({ perPage: 21 }))[0]!.slice(0, 20)).toEqual(five[0]);
    expect(buildArithmeticPages(params({ perPage: 21 }))[1]).not.toEqual(five[1]);
  });
});

describe("stored params are clamped to the panel's ranges", () => {
  it.each([
    [{ perPage: 0 }, { perPage: 10 }],
    [{ perPage: 1e6 }, { perPage: 30 }],
    [{ perPage: Number.NaN }, { perPage: 20 }],
    [{ pages: -4 }, { pages: 1 }],
    [{ pages: 1e9 }, { pages: 20 }],
    [{ pages: 2.6 }, { pages: 3 }],
    [{ difficulty: "insane" }, { difficulty: "medium" }],
    [{ ops: ["x", "*", "%"] }, { ops: ["*"] }],
    [{ ops: "+" }, { ops: [] }],
    [{ blankMode: "odd", structure: "three" }, { blankMode: "classic", structure: "single" }],
    [{ childName: "一二三四五六七八九十甲乙丙" }, { childName: "一二三四五六七八九十甲乙" }],
    [{ seed: "7" }, { seed: 1 }],
  ])("%j becomes %j", (stored, want) => {
    const p = normalizeArithmeticParams({ ...arithmeticDefaults, ...(stored as object) });
    expect(p).toMatchObject(want);
  });

  it("leaves every value the panel can produce as it is", () => {
    for (const preset of arithmeticPresets) {
      const p = preset.apply(params({ pages: 7, childName: "小明", seed: 42 }));
      expect(normalizeArithmeticParams(p)).toEqual(p);
    }
  });

  it("makes as many pages as getPageCount says, even from a broken record", async () => {
    const broken = { ...arithmeticDefaults, pages: 0, perPage: -5, difficulty: "x" } as unknown as ArithmeticParams;
    expect(arithmeticGenerator.getPageCount(broken)).toBe(1);
    const pages = await generate(broken);
    expect(pages).toHaveLength(1);
    expect(equalsCount(pages[0]!)).toBe(10);
  });
});

describe("the sheet read back from the PDF", () => {
  it("defaults: five A4 pages of twenty problems, title and round markers", async () => {
    const pages = await generate(params());
    expect(pages).toHaveLength(5);
    pages.forEach((page, i) => {
      expect([page.width, page.height]).toEqual([595, 842]);
      expect(equalsCount(page)).toBe(20);
      expect(page.text).toContain("口 算 闯 关");
      expect(page.text).toContain(`第 ${i + 1} / 5 关`);
      expect(page.text).toContain("难度：中等 (0-20)");
      for (const n of numbersOf(page)) expect(Number(n.str)).toBeLessThanOrEqual(20);
    });
    const title = pages[0]!.runs.find((r) => r.str === "口 算 闯 关")!;
    expect(title.y).toBeCloseTo(732, 0);
  });

  it("puts a child's name in the title, and leaves out what no font can draw", async () => {
    const [page] = await generate(params({ childName: " 小明⭐ ", pages: 1 }));
    expect(page!.text).toContain("小明 的口算闯关");
    expect(page!.text).not.toContain("⭐");
    expect(page!.text).not.toContain("口 算 闯 关");
  });

  it.each([10, 17, 30])("prints %i problems per page", async (perPage) => {
    const pages = await generate(params({ perPage, pages: 2 }));
    expect(pages.map(equalsCount)).toEqual([perPage, perPage]);
  });

  it("prints every missing number in the answer version", async () => {
    const p = params({ blankMode: "mixed", ops: ["+", "-", "/"], divRemainder: true, pages: 2, difficulty: "hard" });
    const plain = await generate(p);
    const answered = await generate({ ...p, withAnswer: true });
    const model = buildArithmeticPages(p);
    model.forEach((problems, i) => {
      const boxed = problems.flatMap(boxValues).map(String).sort();
      const before = numbersOf(plain[i]!).map((r) => r.str.trim());
      const after = numbersOf(answered[i]!).map((r) => r.str.trim());
      const added = [...after];
      for (const n of before) added.splice(added.indexOf(n), 1);
      expect(added.sort()).toEqual(boxed);
    });
  });

  it("gives the same content for the same params, and seed 0 the content of seed 1", async () => {
    const strip = (pages: ReadPage[]) => pages.map((p) => p.runs.map((r) => `${r.str}@${r.x.toFixed(2)},${r.y.toFixed(2)}`));
    const a = strip(await generate(params({ seed: 1 })));
    const b = strip(await generate(JSON.parse(JSON.stringify(params({ seed: 1 })))));
    const zero = strip(await generate(params({ seed: 0 })));
    const other = strip(await generate(params({ seed: 2 })));
    expect(b).toEqual(a);
    expect(zero).toEqual(a);
    expect(other).not.toEqual(a);
  });

  it("embeds each picture once per document and keeps the title in place without them", async () => {
    const bytes = await arithmeticGenerator.generatePdf(params({ pages: 3 }));
    expect(new Set(fetched).size).toBe(117);
    expect(fetched).toHaveLength(117);
    const doc = await PDFDocument.load(bytes);
    const images = doc.context.enumerateIndirectObjects().filter(([, o]) => o instanceof PDFRawStream && o.dict.get(PDFName.of("Subtype")) === PDFName.of("Image"));
    const themes = [0, 1, 2].map((i) => arithmeticThemes[Math.abs(37 + i * 101) % 42]!);
    const used = new Set(themes.flatMap((t) => [t.start, t.end, ...t.ambient]));
    expect(images).toHaveLength(used.size);

    const withPictures = (await readPdf(bytes))[0]!.runs.find((r) => r.str === "口 算 闯 关")!;
    imageCache.clear();
    missing.add(themes[0]!.start).add(themes[0]!.end);
    const without = (await generate(params({ pages: 1 })))[0]!.runs.find((r) => r.str === "口 算 闯 关")!;
    expect(without.x).toBeCloseTo(withPictures.x, 6);
  });

  it("without decoration keeps the title pictures but drops fill, border and corners", async () => {
    const decorated = await renderFirstPage(await arithmeticGenerator.generatePdf(params({ pages: 1 })));
    const plain = await renderFirstPage(await arithmeticGenerator.generatePdf(params({ pages: 1, decorate: false })));
    const orange = ([r, g, b]: number[]) => r! > 230 && g! > 100 && g! < 140 && b! < 40;
    const white = ([r, g, b]: number[]) => r! > 250 && g! > 250 && b! > 250;
    // paper fill in the margin
    expect(white(decorated.at(8, 420))).toBe(false);
    expect(white(plain.at(8, 420))).toBe(true);
    // a corner picture at (17, 807), 18 pt wide
    expect(orange(decorated.at(26, 816))).toBe(true);
    expect(white(plain.at(26, 816))).toBe(true);
    // the border on the left at x 26
    expect(white(plain.at(26, 420))).toBe(true);
    // the start picture of the title row sits left of the title in both
    const run = (await readPdf(await arithmeticGenerator.generatePdf(params({ pages: 1, decorate: false }))))[0]!.runs.find((r) => r.str === "口 算 闯 关")!;
    for (const r of [decorated, plain]) expect(orange(r.at(run.x - 14 - 16, 732 + 6))).toBe(true);
  });

  it("builds the English fallback with a Chinese name, an author and a stamp", async () => {
    provideCjkFontBytes(null);
    const pages = await generate(params({ childName: "小明", pages: 2, ops: ["/"], divRemainder: true }), {
      author: "王老师",
      personalization: { name: "小明", date: "2026-06-07" },
    });
    expect(pages).toHaveLength(2);
    const text = pages[0]!.text;
    expect(text).toContain("Math Quest");
    expect(text).toContain("Round 1 / 2");
    expect(text).toContain("Medium 0-20");
    expect(text).toContain("Finished?");
    expect(text).toContain("Try your best");
    expect(text).toContain("Mirelo · Notes for childhood");
    expect(text).toContain("Made by");
    expect(text).toContain("Kid · 2026-06-07");
    expect(text).not.toMatch(/[\u4e00-\u9fff⭐]/);
    const [tom] = await generate(params({ childName: "Tom汤⭐", pages: 1 }));
    expect(tom!.text).toContain("Tom's Math Quest");
  });
});

function boxValues(p: ArithmeticProblem): number[] {
  if (p.kind === "twoStep") return [p.ans];
  if (p.remainder > 0) return [p.ans, p.remainder];
  return [p.blank === "left" ? p.a : p.blank === "right" ? p.b : p.ans];
}

describe("grid layout", () => {
  let fonts: DocFonts;
  let fallback: DocFonts;
  beforeAll(async () => ({ fonts, fallback } = await testFontsWithFallback()));

  const inside = (r: { x: number; y: number; width: number; height: number }, c: typeof r) =>
    r.x >= c.x - 1e-6 && r.x + r.width <= c.x + c.width + 1e-6 && r.y >= c.y - 1e-6 && r.y + r.height <= c.y + c.height + 1e-6;
  const frame = { x: 26, y: 26, width: 543, height: 790 };

  it("keeps every badge, text and box inside its cell and the frame, for every preset at 30 per page", () => {
    let shrunk = 0;
    for (const preset of arithmeticPresets) {
      for (const f of [() => fonts, () => fallback]) {
        for (const seed of [1, 2]) {
          const p = { ...preset.apply(params({ seed })), perPage: 30, pages: 3, withAnswer: true };
          for (const problems of buildArithmeticPages(p)) {
            const layout = layoutArithmeticGrid(problems, p.structure, f());
            expect(layout).toHaveLength(30);
            for (const cell of layout) {
              if (cell.scale < 1) shrunk++;
              for (const it of cell.items) {
                const rects = it.kind === "box" ? [it.rect, it.valueRect] : [it.rect];
                for (const r of rects) {
                  expect(inside(r, cell.cell), `${preset.key} ${it.kind}`).toBe(true);
                  expect(inside(r, frame)).toBe(true);
                }
              }
              const boxes = cell.items.filter((i) => i.kind === "box");
              for (const b of boxes) {
                if (b.kind === "box") {
                  expect(inside(b.valueRect, b.rect)).toBe(true);
                  expect(b.valueSize, `${preset.key} ${b.value}`).toBeCloseTo(15.4, 9);
                }
              }
            }
          }
        }
      }
    }
    // wide problems get fewer columns, never smaller type
    expect(shrunk).toBe(0);
  });

  it.each([
    // settings, the columns their pages get
    [{ difficulty: "medium", ops: ["+", "-"] }, [4]],
    [{ difficulty: "easy", ops: ["/"], divRemainder: true }, [3]],
    [{ difficulty: "challenge", ops: ["+", "-"] }, [3]],
    [{ difficulty: "challenge", ops: ["*", "/"], divRemainder: true }, [2, 3]],
    [{ difficulty: "challenge", ops: ["+", "-", "*", "/"], structure: "twoStep" }, [2]],
  ] as const)("prints %j unshrunk in as many columns as fit: %j", (over, columns) => {
    for (const seed of [1, 2, 3]) {
      const p = params({ ...over, ops: [...over.ops], perPage: 30, pages: 2, seed });
      for (const problems of buildArithmeticPages(p)) {
        const cols = pageColumns(problems, p.structure, fonts);
        expect(columns).toContain(cols);
        const layout = layoutArithmeticGrid(problems, p.structure, fonts);
        expect(layout.every((c) => c.scale === 1)).toBe(true);
        expect(new Set(layout.map((c) => c.cell.width)).size).toBe(1);
        expect(layout[0]!.cell.width).toBeCloseTo(515 / cols, 9);
        const widths = new Set(layout.flatMap((c) => c.items.flatMap((i) => (i.kind === "box" ? [i.rect.width] : []))));
        // one box width on a page, wide enough for its longest value
        expect(widths.size).toBe(1);
        expect([...widths][0]).toBe(pageBoxWidth(problems, fonts));
      }
    }
  });

  it("leaves problems that fit at full size", () => {
    const layout = layoutArithmeticGrid(buildArithmeticPages(params())[0]!, "single", fonts);
    expect(layout.every((c) => c.scale === 1)).toBe(true);
    const box = layout[0]!.items.find((i) => i.kind === "box")!;
    expect(box.kind === "box" && box.rect.width).toBe(22);
    expect(gridShape(20, "single").rowHeight).toBeCloseTo(102.4, 9);
  });
});

describe("panel helpers", () => {
  it("keeps at least one operator and appends new ones", () => {
    expect(toggleOp(["+"], "+", false)).toEqual(["+"]);
    expect(toggleOp(["+", "-"], "+", false)).toEqual(["-"]);
    expect(toggleOp(["-"], "/", true)).toEqual(["-", "/"]);
  });

  it("applies every preset keeping what it does not name", () => {
    const base = params({ pages: 9, childName: "小荷", decorate: false, seed: 321, withAnswer: true });
    for (const preset of arithmeticPresets) {
      const next = preset.apply(base);
      expect(next).not.toBe(base);
      expect(next).toMatchObject({ pages: 9, childName: "小荷", decorate: false, seed: 321, withAnswer: true });
      expect(presetIsActive(preset, next)).toBe(true);
      expect(base.ops).toEqual(["+", "-"]);
    }
    expect(presetIsActive(arithmeticPresets[0]!, arithmeticDefaults)).toBe(true);
    expect(presetIsActive(arithmeticPresets[1]!, arithmeticDefaults)).toBe(false);
    const rem = arithmeticPresets.find((p) => p.key === "g3-div-rem")!.apply(base);
    expect(rem).toMatchObject({ divRemainder: true, ops: ["/"], perPage: 20, structure: "single" });
    expect(arithmeticPresets.find((p) => p.key === "g4-all")!.apply(rem).divRemainder).toBe(false);
  });
});
