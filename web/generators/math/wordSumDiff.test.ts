import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { mulberry32, type Rng } from "../../framework/random";
import { readPdf, type ReadPage } from "../../framework/nodeSupport";
import type { DocFonts } from "../../framework/document";
import {
  buildSumDiffPages,
  inkBox,
  layoutSumDiffPage,
  makeSumDiffNumbers,
  normalizeWordSumDiffParams,
  shuffledIndices,
  sumDiffDifficulties,
  sumDiffScenarios,
  sumDiffTexts,
  sumDiffThemes,
  wordSumDiffDefaults,
  wordSumDiffGenerator,
  wrapByChars,
  type PlacedText,
  type SumDiffDifficulty,
  type WordSumDiffParams,
} from "./wordSumDiff";
import { useSheetTestHost, testPicture, testFontsWithFallback } from "../../framework/sheetTestHost";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

// A broken key is answered with bytes that are no PNG.
let broken = new Set<string>();
useSheetTestHost({ answer: (key) => (broken.has(key) ? new Uint8Array([1, 2, 3]) : testPicture) });
afterEach(() => {
  broken = new Set();
  vi.restoreAllMocks();
});

const params = (patch: Partial<WordSumDiffParams> = {}): WordSumDiffParams => ({ ...wordSumDiffDefaults, ...patch });
const generate = async (p: WordSumDiffParams, options = {}) => readPdf(await wordSumDiffGenerator.generatePdf(p, options));
const difficulties = Object.keys(sumDiffDifficulties) as SumDiffDifficulty[];

function counting(rng: Rng) {
  let draws = 0;
  const next = () => {
    draws++;
    return rng();
  };
  return { next, get draws() { return draws; } };
}

interface ReadProblem {
  row: number;
  sum: number;
  diff: number;
  more: string;
  less: string;
  answers: [number, number] | null;
  steps: string | null;
}

const esc = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** Every problem a parent reads on a Chinese page: the story, and what the answer lines hold. */
function readChineseProblems(page: ReadPage): ReadProblem[] {
  const out: ReadProblem[] = [];
  sumDiffScenarios.forEach((r, row) => {
    const [a, b, u, item] = [esc(r.a), esc(r.b), esc(r.unit), esc(r.item)];
    const re = new RegExp(
      `${a}和${b}一共有 (\\d+) ${u}${item}，(${a}|${b})比(${a}|${b})多 (\\d+) ${u}，${a}和${b}各有多少${u}${item}？` +
        `\\s*${a}：\\s*(\\d*)\\s*${u}${item}\\s*${b}：\\s*(\\d*)\\s*${u}${item}\\s*` +
        `(少的（[^）]+）：\\(\\d+ − \\d+\\) ÷ 2 = \\d+（${u}）多的（[^）]+）：\\d+ \\+ \\d+ = \\d+（${u}）)?`,
      "g",
    );
    for (const m of page.text.matchAll(re)) {
      out.push({
        row,
        sum: Number(m[1]),
        more: m[2]!,
        less: m[3]!,
        diff: Number(m[4]),
        answers: m[5] === "" ? null : [Number(m[5]), Number(m[6])],
        steps: m[7] ?? null,
      });
    }
  });
  return out;
}

describe("numbers and texts", () => {
  it.each(difficulties)("%s: every problem is solvable with non-negative integers in range", (difficulty) => {
    const { max } = sumDiffDifficulties[difficulty];
    const bound = Math.floor(max / 3);
    const rng = mulberry32(99);
    for (let i = 0; i < 2000; i++) {
      const n = makeSumDiffNumbers(rng, max, i % 12);
      expect(n.sc).toBe(i % 12);
      expect(n.small).toBeGreaterThanOrEqual(1);
      expect(n.diff).toBeGreaterThanOrEqual(1);
      expect(n.small).toBeLessThanOrEqual(bound);
      expect(n.diff).toBeLessThanOrEqual(bound);
      expect(n.sum).toBeLessThanOrEqual(max);
      // the two solution steps give back the two amounts
      const small = (n.sum - n.diff) / 2;
      expect(Number.isInteger(small) && small >= 0).toBe(true);
      expect(small).toBe(n.small);
      expect(small + n.diff).toBe(n.big);
      expect(n.big + n.small).toBe(n.sum);
    }
  });

  it("takes three draws when the first try holds, and falls back to 1 and 1 after 200 failures", () => {
    for (const max of [20, 100, 200]) {
      const c = counting(() => 0.999999);
      const n = makeSumDiffNumbers(c.next, max, 0);
      expect(c.draws).toBe(3);
      expect(2 * n.small + n.diff).toBeLessThanOrEqual(max);
      expect(n.aIsMore).toBe(false);
    }
    const c = counting(() => 0.9);
    expect(makeSumDiffNumbers(c.next, 2, 3)).toEqual({ sc: 3, small: 1, diff: 1, big: 2, sum: 3, aIsMore: false });
    expect(c.draws).toBe(401);
  });

  it("writes the Chinese story and steps exactly, with the larger owner named", () => {
    const n = { sc: 0, small: 40, diff: 20, big: 60, sum: 100, aIsMore: true };
    expect(sumDiffTexts(n, true)).toEqual({
      question: "哥哥和弟弟一共有 100 张邮票，哥哥比弟弟多 20 张，哥哥和弟弟各有多少张邮票？",
      moreName: "哥哥",
      lessName: "弟弟",
      aName: "哥哥",
      bName: "弟弟",
      aVal: 60,
      bVal: 40,
      unitItem: "张邮票",
      stepLess: "少的（弟弟）：(100 − 20) ÷ 2 = 40（张）",
      stepMore: "多的（哥哥）：40 + 20 = 60（张）",
    });
    // owner b has more: named first in the comparison, owner a still first on the answer lines
    const t = sumDiffTexts({ ...n, sc: 11, aIsMore: false }, true);
    expect(t.question).toBe("上午和下午一共有 100 位游客，下午比上午多 20 位，上午和下午各有多少位游客？");
    expect([t.aName, t.aVal, t.bName, t.bVal]).toEqual(["上午", 40, "下午", 60]);
    expect(t.stepLess).toBe("少的（上午）：(100 − 20) ÷ 2 = 40（位）");
  });

  it("writes the English forms", () => {
    const t = sumDiffTexts({ sc: 6, small: 5, diff: 3, big: 8, sum: 13, aIsMore: false }, false);
    expect(t.question).toBe("Class 1 and Class 2 have 13 books in total. Class 2 has 3 more than Class 1. How many does each have?");
    expect([t.stepLess, t.stepMore, t.unitItem]).toEqual(["Fewer (Class 1): (13 - 3) / 2 = 5", "More (Class 2): 5 + 3 = 8", "books"]);
    expect([t.aVal, t.bVal]).toEqual([5, 8]);
  });
});

describe("pages", () => {
  it("shuffledIndices gives a permutation, the same for the same stream", () => {
    const a = shuffledIndices(12, mulberry32(5));
    expect([...a].sort((x, y) => x - y)).toEqual([...Array(12).keys()]);
    expect(shuffledIndices(12, mulberry32(5))).toEqual(a);
    expect(shuffledIndices(1, mulberry32(5))).toEqual([0]);
  });

  it("takes each page's scenarios from its own seed, none twice on a page", () => {
    for (const seed of [1, 7, -3, 2 ** 31 + 5]) {
      const pages = buildSumDiffPages(params({ seed, perPage: 8, pages: 6 }));
      pages.forEach((page, r) => {
        const order = shuffledIndices(12, mulberry32(seed * 7919 + r * 131));
        expect(page.map((n) => n.sc)).toEqual(order.slice(0, 8));
        expect(new Set(page.map((n) => n.sc)).size).toBe(8);
      });
    }
  });

  it("runs the numbers through one stream over the whole document", () => {
    const p = params({ seed: 11, pages: 3, perPage: 4 });
    const pages = buildSumDiffPages(p);
    const rng = mulberry32(11);
    const flat = pages.flat().map((n) => makeSumDiffNumbers(rng, 100, n.sc));
    expect(flat).toEqual(pages.flat());
    // more pages append; the earlier ones stay
    expect(buildSumDiffPages({ ...p, pages: 5 }).slice(0, 3)).toEqual(pages);
  });

  it("defaults: 3 pages of 5, small and difference 1 to 33; easy 1 to 6; hard 1 to 66", () => {
    const check = (difficulty: SumDiffDifficulty, top: number, sumMax: number) => {
      const pages = buildSumDiffPages(params({ difficulty, pages: 20, perPage: 8 })).flat();
      expect(Math.max(...pages.map((n) => Math.max(n.small, n.diff)))).toBeLessThanOrEqual(top);
      expect(Math.max(...pages.map((n) => n.sum))).toBeLessThanOrEqual(sumMax);
      expect(pages.some((n) => n.aIsMore) && pages.some((n) => !n.aIsMore)).toBe(true);
    };
    expect(buildSumDiffPages(params()).map((p) => p.length)).toEqual([5, 5, 5]);
    check("medium", 33, 99);
    check("easy", 6, 18);
    check("hard", 66, 198);
  });
});

describe("stored params are clamped to the panel's ranges", () => {
  it.each([
    [{ perPage: 0 }, { perPage: 3 }],
    [{ perPage: 99 }, { perPage: 8 }],
    [{ perPage: Number.NaN }, { perPage: 5 }],
    [{ pages: -1 }, { pages: 1 }],
    [{ pages: 1e9 }, { pages: 20 }],
    [{ pages: 4.4 }, { pages: 4 }],
    [{ difficulty: "toString" }, { difficulty: "medium" }],
    [{ difficulty: "hard" }, { difficulty: "hard" }],
    [{ childName: "一二三四五六七八九十甲乙丙" }, { childName: "一二三四五六七八九十甲乙" }],
    [{ childName: 5, decorate: "no", withAnswer: "yes" }, { childName: "", decorate: true, withAnswer: false }],
    [{ seed: "7" }, { seed: 1 }],
  ])("%j becomes %j", (stored, want) => {
    expect(normalizeWordSumDiffParams({ ...wordSumDiffDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("makes as many pages as getPageCount says, even from a broken record", async () => {
    const broken = { ...wordSumDiffDefaults, pages: 0, perPage: 40, difficulty: "x" } as unknown as WordSumDiffParams;
    expect(wordSumDiffGenerator.getPageCount(broken)).toBe(1);
    const pages = await generate(broken);
    expect(pages).toHaveLength(1);
    expect(readChineseProblems(pages[0]!)).toHaveLength(8);
  });
});

describe("the sheet read back from the PDF", () => {
  it("defaults: three pages of five stories at the block heights, numbered badges, title and markers", async () => {
    const pages = await generate(params());
    expect(pages).toHaveLength(3);
    const model = buildSumDiffPages(params());
    pages.forEach((page, i) => {
      expect([page.width, page.height]).toEqual([595, 842]);
      expect(page.text).toContain("和 差 问 题");
      expect(page.text).toContain(`第 ${i + 1} / 3 关`);
      expect(page.text).toContain("难度：中等 (和≤100)");
      expect(page.text).toContain("想 一 想：先 求 多 的，还 是 少 的？");
      expect(page.text.replace(/\s+/g, " ")).toContain("禾 页 · 纸 短，童 年 长");
      const problems = readChineseProblems(page);
      expect(problems).toHaveLength(5);
      expect(problems.every((p) => p.answers === null && p.steps === null)).toBe(true);
      for (let k = 0; k < 5; k++) {
        const q = 674 - k * 109.8;
        const texts = sumDiffTexts(model[i]![k]!, true);
        const first = page.runs.find((r) => texts.question.startsWith(r.str) && r.str.length > 4)!;
        expect(first.x).toBeCloseTo(72, 1);
        expect(first.y).toBeCloseTo(q - 16, 1);
        const badge = page.runs.find((r) => r.str === String(k + 1) && r.x > 40 && r.x < 60)!;
        expect(badge.y).toBeCloseTo(q - 11 - 10 / 3, 1);
      }
    });
  });

  it.each(difficulties)("%s answer version: every stated answer solves its story", async (difficulty) => {
    const p = params({ difficulty, perPage: 8, pages: 2, seed: 17 });
    const plain = await generate(p);
    const answered = await generate({ ...p, withAnswer: true });
    const { max } = sumDiffDifficulties[difficulty];
    answered.forEach((page, i) => {
      const problems = readChineseProblems(page);
      expect(problems).toHaveLength(8);
      for (const pr of problems) {
        const row = sumDiffScenarios[pr.row]!;
        const [aVal, bVal] = pr.answers!;
        expect(Number.isInteger(aVal) && Number.isInteger(bVal) && aVal >= 0 && bVal >= 0).toBe(true);
        expect(aVal + bVal).toBe(pr.sum);
        const [moreVal, lessVal] = pr.more === row.a ? [aVal, bVal] : [bVal, aVal];
        expect(moreVal - lessVal).toBe(pr.diff);
        expect(pr.sum).toBeLessThanOrEqual(max);
        const small = (pr.sum - pr.diff) / 2;
        expect(pr.steps).toBe(
          `少的（${pr.less}）：(${pr.sum} − ${pr.diff}) ÷ 2 = ${small}（${row.unit}）` +
            `多的（${pr.more}）：${small} + ${pr.diff} = ${small + pr.diff}（${row.unit}）`,
        );
      }
      // the same stories as the plain sheet
      const stories = (ps: ReadProblem[]) => ps.map(({ row, sum, diff, more }) => [row, sum, diff, more]);
      expect(stories(problems)).toEqual(stories(readChineseProblems(plain[i]!)));
    });
  });

  it("logs its params and preload, and leaves out a picture that cannot be embedded", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const theme = sumDiffThemes[Math.abs(37) % 8]!;
    broken = new Set([theme.start]);
    const p = params({ pages: 1 });
    const pages = await generate(p, { author: " 王老师 " });
    expect(log.mock.calls[0]!.slice(0, 4)).toEqual(["[sumdiff] generate_pdf params=", p, "opts=", { author: " 王老师 " }]);
    expect(log.mock.calls.map((c) => c[0])).toContain("[sumdiff] preload_emojis count=24");
    expect(warn.mock.calls.map((c) => c[0])).toContain(`[sumdiff] embed_emoji_failed slug=${theme.start}`);
    expect(readChineseProblems(pages[0]!)).toHaveLength(5);
    expect(pages[0]!.text).toContain("王老师 制作");
  });

  it("puts a child's name in the title", async () => {
    const [page] = await generate(params({ childName: " 小明 ", pages: 1 }));
    expect(page!.text).toContain("小明 的和差问题");
    expect(page!.text).not.toContain("和 差 问 题");
  });

  it("gives the same content for the same params, and seed 0 the content of seed 1", async () => {
    const strip = (pages: ReadPage[]) => pages.map((p) => p.runs.map((r) => `${r.str}@${r.x.toFixed(2)},${r.y.toFixed(2)}`));
    const a = strip(await generate(params()));
    expect(strip(await generate(JSON.parse(JSON.stringify(params()))))).toEqual(a);
    expect(strip(await generate(params({ seed: 0 })))).toEqual(a);
    expect(strip(await generate(params({ seed: 2 })))).not.toEqual(a);
  });

  it("builds the English fallback with a Chinese name, an author and a stamp", async () => {
    provideCjkFontBytes(null);
    const p = params({ childName: "小明", difficulty: "hard", withAnswer: true, pages: 2 });
    const pages = await generate(p, { author: "Ms Li", personalization: { name: "小明", date: "2026-06-07" } });
    expect(pages).toHaveLength(2);
    const text = pages[0]!.text;
    for (const want of ["Sum & Difference", "Hard sum<=200", "Round 1 / 2", "Think: find the smaller one first!", "Mirelo · Notes for childhood", "Made by Ms Li", "Kid · 2026-06-07"]) {
      expect(text).toContain(want);
    }
    expect(text).not.toMatch(/[\u4e00-\u9fff≤−]/);
    for (const n of buildSumDiffPages(p)[0]!) {
      const t = sumDiffTexts(n, false);
      expect(text).toContain(t.question);
      expect(text.replace(/\s+/g, " ")).toContain(`${t.aName}: ${t.aVal} ${t.unitItem}${t.bName}: ${t.bVal} ${t.unitItem}`.replace(/\s+/g, " "));
      expect(text).toContain(t.stepLess + t.stepMore);
    }
    const [tom] = await generate(params({ childName: "Tom汤", pages: 1 }));
    expect(tom!.text).toContain("Tom's Sum & Difference");
  });
});

describe("layout", () => {
  let fonts: DocFonts;
  let fallback: DocFonts;
  beforeAll(async () => ({ fonts, fallback } = await testFontsWithFallback()));

  type Box = { x: number; y: number; width: number; height: number };
  const overlap = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  const ruleBox = (r: { x1: number; x2: number; y: number; thickness: number }): Box => ({ x: r.x1, y: r.y - r.thickness, width: r.x2 - r.x1, height: 2 * r.thickness });

  it("keeps every block's ink apart from the others, inside the frame and above the footer", () => {
    let shrunk = 0;
    let beside = 0;
    for (const f of [() => fonts, () => fallback]) {
      for (const difficulty of difficulties) {
        for (let perPage = 3; perPage <= 8; perPage++) {
          for (const withAnswer of [false, true]) {
            for (const problems of buildSumDiffPages(params({ difficulty, perPage, pages: 2, seed: perPage }))) {
              const layout = layoutSumDiffPage(problems, withAnswer, f());
              if (layout.scale < 1) shrunk++;
              if (layout.stepsBeside) beside++;
              const boxes = layout.blocks.map((b) => {
                const texts: PlacedText[] = [...b.question, ...b.answers.flatMap((a) => [a.label, a.unit, ...(withAnswer ? [a.value] : [])]), ...b.steps];
                const badge = { x: b.badge.cx - b.badge.r, y: b.badge.cy - b.badge.r, width: 2 * b.badge.r, height: 2 * b.badge.r };
                return [badge, ...texts.map(inkBox), ...b.answers.map((a) => ruleBox(a.rule))];
              });
              boxes.forEach((mine, k) => {
                for (const box of mine) {
                  expect(box.x).toBeGreaterThanOrEqual(30);
                  expect(box.x + box.width).toBeLessThanOrEqual(565);
                  expect(box.y).toBeGreaterThan(95 + 11);
                  expect(box.y + box.height).toBeLessThanOrEqual(694);
                  for (const other of boxes.slice(k + 1).flat()) expect(overlap(box, other)).toBe(false);
                }
              });
              // within a block: steps beside the answer lines never touch them
              for (const b of layout.blocks) {
                const lineBoxes = [...b.question, ...b.answers.flatMap((a) => [a.label, a.unit])].map(inkBox);
                for (const s of b.steps.map(inkBox)) for (const l of lineBoxes) expect(overlap(s, l)).toBe(false);
              }
            }
          }
        }
      }
    }
    // a full page gives up line spacing, never type size
    expect(shrunk).toBe(0);
    expect(beside).toBeGreaterThan(0);
  });

  it("keeps the block positions where they fit", () => {
    const problems = buildSumDiffPages(params({ perPage: 4 }))[0]!;
    const layout = layoutSumDiffPage(problems, true, fonts);
    expect([layout.scale, layout.stepsBeside]).toEqual([1, false]);
    layout.blocks.forEach((b, k) => {
      const q = 674 - k * (549 / 4);
      expect(b.top).toBeCloseTo(q, 9);
      expect(b.question[0]!.y).toBeCloseTo(q - 16, 9);
      const y = q - 16 - 19 * b.question.length - 2;
      expect(b.answers.map((a) => a.label.y)).toEqual([y, y - 19]);
      expect(b.answers[0]!.rule).toEqual({ x1: 80 + b.answers[0]!.label.width, x2: 80 + b.answers[0]!.label.width + 70, y: y - 2, thickness: 1 });
      expect(b.answers[0]!.value.y).toBe(y + 1);
      expect(b.answers[0]!.unit.x).toBeCloseTo(b.answers[0]!.rule.x2 + 4, 9);
      expect(b.steps.map((s) => [s.x, s.y, s.size])).toEqual([[80, y - 40, 11], [80, y - 59, 11]]);
    });
    expect(layoutSumDiffPage(buildSumDiffPages(params())[0]!, false, fonts).scale).toBe(1);
    expect(layoutSumDiffPage(buildSumDiffPages(params({ perPage: 8 }))[0]!, false, fonts).blockHeight).toBeCloseTo(68.625, 9);
    // eight to a page: full-size type, lines 17 pt apart instead of 19
    for (const withAnswer of [false, true]) {
      const full = layoutSumDiffPage(buildSumDiffPages(params({ perPage: 8 }))[0]!, withAnswer, fonts);
      expect(full.scale).toBe(1);
      for (const b of full.blocks) {
        expect(b.question.map((q) => q.size)).toEqual(b.question.map(() => 14));
        expect(b.answers.map((a) => a.label.size)).toEqual([13, 13]);
        expect(b.answers[0]!.label.y - b.answers[1]!.label.y).toBeCloseTo(17, 9);
        if (b.question.length > 1) expect(b.question[0]!.y - b.question[1]!.y).toBeCloseTo(17, 9);
      }
    }
  });

  it("wraps by characters, also inside English words", () => {
    const text = sumDiffTexts({ sc: 11, small: 66, diff: 66, big: 132, sum: 198, aIsMore: false }, false).question;
    const lines = wrapByChars(text, fallback.helvetica, 14, 475);
    expect(lines.join("")).toBe(text);
    expect(lines.length).toBeGreaterThan(1);
    for (const l of lines) expect(fallback.helvetica.widthOfTextAtSize(l, 14)).toBeLessThanOrEqual(475);
    const breaks = lines.slice(0, -1).map((l, i) => [l.at(-1)!, lines[i + 1]![0]!]);
    expect(breaks.some(([a, b]) => /\w/.test(a!) && /\w/.test(b!))).toBe(true);
    expect(wrapByChars("", fallback.helvetica, 14, 10)).toEqual([]);
    expect(wrapByChars("WW", fallback.helvetica, 14, 1)).toEqual(["W", "W"]);
  });
});
