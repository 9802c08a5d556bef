import { beforeAll, describe, expect, it, vi } from "vitest";
import { PDFDocument, type PDFFont } from "pdf-lib";
import { pinyin } from "pinyin-pro";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { flashcardImageUrl } from "../../framework/pictures";
import { drawableText, textWidth } from "../../framework/text";
import { filledCircles, pageOperators } from "../cognition/sheetReadBack";
import { cjkGlyphCount, shownTexts } from "./literacyReadBack";
import { isWellFormedSyllable } from "./pinyinSyllables";
import {
  dictationFooter,
  gradeWordBanks,
  normalizePinyinToWordParams,
  pinyinToWordDefaults,
  pinyinToWordGenerator,
  pinyinToWordPageCount,
  pinyinToWordPages,
  pinyinToWordThemes,
  rowCells,
  rowLayout,
  todayDotted,
  type PinyinToWordParams,
} from "./pinyinToWord";
import { cellTextPlacement } from "./writingCell";
import { testDocFonts, useSheetTestHost } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

// Neutral tones as the words are spoken, where the library marks a full tone.
const reviewedDictationReadings: Readonly<Record<string, string>> = {
  朋友: "péng you", 月亮: "yuè liang", 早上: "zǎo shang", 晚上: "wǎn shang", 故事: "gù shi",
};

useSheetTestHost();
let cjk: PDFFont;
beforeAll(async () => {
  ({ cjk } = await testDocFonts());
});

const params = (patch: Partial<PinyinToWordParams> = {}): PinyinToWordParams => ({ ...pinyinToWordDefaults, ...patch });
const allWords = Object.values(gradeWordBanks).flat();

describe("word banks", () => {
  it("hold 30, 30 and 28 words with the telling readings", () => {
    expect(Object.values(gradeWordBanks).map((b) => b.length)).toEqual([30, 30, 28]);
    const py = (w: string) => allWords.find((x) => x.word === w)?.py;
    expect(py("学习")).toEqual(["xué", "xí"]);
    expect(py("朋友")).toEqual(["péng", "you"]);
    expect(py("月亮")).toEqual(["yuè", "liang"]);
    expect(py("爸爸")).toEqual(["bà", "ba"]);
    expect(py("早上")).toEqual(["zǎo", "shang"]);
    expect(py("知识")).toEqual(["zhī", "shi"]);
    expect(py("喜欢")).toEqual(["xǐ", "huan"]);
    expect(py("五颜六色")).toEqual(["wǔ", "yán", "liù", "sè"]);
    expect(py("一心一意")).toEqual(["yì", "xīn", "yí", "yì"]);
    expect(py("聪明")).toEqual(["cōng", "ming"]);
    expect(py("太阳")).toEqual(["tài", "yáng"]);
    expect(py("熟悉")).toEqual(["shú", "xī"]);
  });

  it("every word has one well-formed syllable per character, and the font draws all of it", () => {
    for (const w of allWords) {
      expect(w.py).toHaveLength([...w.word].length);
      expect(w.py.every(isWellFormedSyllable)).toBe(true);
      expect(drawableText(cjk, w.word + w.py.join(""))).toBe(w.word + w.py.join(""));
    }
  });

  it("agrees with pinyin-pro's word readings except for the reviewed list", () => {
    const differ: Record<string, string> = {};
    for (const w of allWords) {
      const ours = w.py.join(" ");
      if (pinyin(w.word, { type: "array" }).join(" ") !== ours) differ[w.word] = ours;
    }
    expect(differ).toEqual(reviewedDictationReadings);
  });

  it("themes: 8 rows with pictures from the picture table", () => {
    expect(pinyinToWordThemes).toHaveLength(8);
    expect(pinyinToWordThemes.flatMap((t) => [t.start, t.end, ...t.ambient]).filter((k) => !flashcardImageUrl(k))).toEqual([]);
  });
});

describe("pages", () => {
  it("defaults: 27 rows from one shuffle of the 30 grade-1 words, none repeated; pitch 61.11, cell 37.11", () => {
    const pages = pinyinToWordPages(params());
    expect(pages.map((p) => p.length)).toEqual([9, 9, 9]);
    const words = pages.flat().map((w) => w.word);
    expect(new Set(words).size).toBe(27);
    expect(words.every((w) => gradeWordBanks.g1.some((x) => x.word === w))).toBe(true);
    const l = rowLayout(9);
    expect(l.pitch).toBeCloseTo(61.11, 2);
    expect(l.side).toBeCloseTo(37.11, 2);
    expect(pinyinToWordPages(params({ seed: 0 }))).toEqual(pinyinToWordPages(params({ seed: 1 })));
  });

  it("perPage 12 and pages 3 on g3: the whole shuffle once, then its first 8 words again", () => {
    const rows = pinyinToWordPages(params({ level: "g3", perPage: 12 })).flat();
    expect(rows).toHaveLength(36);
    expect(new Set(rows.slice(0, 28).map((w) => w.word)).size).toBe(28);
    expect(rows.slice(28)).toEqual(rows.slice(0, 8));
  });

  it("perPage 6: pitch about 91.67 and the cell at its cap of 40", () => {
    expect(rowLayout(6).pitch).toBeCloseTo(91.67, 2);
    expect(rowLayout(6).side).toBe(40);
  });

  it("a four-character idiom gets four cells, a two-character word two", () => {
    const l = rowLayout(9);
    const idiom = gradeWordBanks.g3.find((w) => w.word === "鸟语花香")!;
    const cells = rowCells(idiom, 0, l);
    expect(cells.map((c) => c.ch)).toEqual(["鸟", "语", "花", "香"]);
    expect(cells.map((c) => c.x)).toEqual([0, 1, 2, 3].map((c) => 70 + c * (l.side + 6)));
    expect(rowCells(gradeWordBanks.g1[0]!, 2, l)).toHaveLength(2);
  });

  it("pages that would repeat page 1 exactly stop at the distinct ones", async () => {
    expect(pinyinToWordPageCount(params({ perPage: 10, pages: 20 }))).toBe(3);
    expect(pinyinToWordPageCount(params({ perPage: 6, pages: 20 }))).toBe(5);
    expect(pinyinToWordPageCount(params({ perPage: 9, pages: 20 }))).toBe(10);
    expect(pinyinToWordPageCount(params({ level: "g3", perPage: 12, pages: 20 }))).toBe(7);
    const doc = await PDFDocument.load(await pinyinToWordGenerator.generatePdf(params({ perPage: 10, pages: 20 })));
    expect(doc.getPageCount()).toBe(3);
  });

  it("stored params are clamped; an unknown grade reads as grade 1", () => {
    expect(normalizePinyinToWordParams({ level: "g9" as never, perPage: 40, pages: 0, withAnswer: "yes" as never })).toMatchObject({
      level: "g1",
      perPage: 12,
      pages: 1,
      withAnswer: false,
    });
    expect(normalizePinyinToWordParams({ perPage: 2 }).perPage).toBe(6);
  });
});

describe("the document", () => {
  it("the answer version writes each character in its own cell, red, one per cell", async () => {
    const p = params({ level: "g3", perPage: 12, pages: 1, withAnswer: true, seed: 5 });
    const words = pinyinToWordPages(p)[0]!;
    const layout = rowLayout(words.length);
    const bytes = await pinyinToWordGenerator.generatePdf(p, { withAnswer: true });
    const red = (await shownTexts(bytes))[0]!.filter((t) => t.rgb === "0.86 0.24 0.24");
    const cells = words.flatMap((w, j) => rowCells(w, j, layout));
    expect(red).toHaveLength(cells.length);
    for (const cell of cells) {
      const at = cellTextPlacement(cjk, cell.ch, cell.x, cell.y, layout.side, layout.answerSize);
      const op = red.find((t) => Math.abs(t.x - at.x) < 0.01 && Math.abs(t.y - at.baseline) < 0.01);
      expect(op && cjkGlyphCount(op)).toBe(1);
      expect(at.x).toBeGreaterThanOrEqual(cell.x);
      expect(at.x + at.width).toBeLessThanOrEqual(cell.x + layout.side);
    }
    const text = (await readPdf(bytes))[0]!.text.replace(/\s/gu, "");
    // Read in drawing order: each cell's syllable, then its character.
    for (const w of words) expect(text).toContain([...w.word].map((ch, k) => w.py[k] + ch).join(""));
  });

  it("the plain version has the pinyin over the cells and no characters in them", async () => {
    const bytes = await pinyinToWordGenerator.generatePdf(params({ pages: 1 }));
    const words = pinyinToWordPages(params({ pages: 1 }))[0]!;
    const text = (await readPdf(bytes))[0]!.text.replace(/\s/gu, "");
    for (const w of words) {
      expect(text).toContain(w.py.join(""));
      expect(text).not.toContain(w.word);
    }
    expect((await shownTexts(bytes))[0]!.some((t) => t.rgb === "0.86 0.24 0.24")).toBe(false);
  });

  it("no syllable reaches the next cell, at any row count", async () => {
    for (const perPage of [6, 9, 12]) {
      const p = params({ level: "g3", perPage, pages: 1, seed: 2 });
      const words = pinyinToWordPages(p)[0]!;
      const l = rowLayout(perPage);
      const cells = words.flatMap((w, j) => rowCells(w, j, l).map((c, k) => ({ ...c, syllable: w.py[k]! })));
      const ops = (await shownTexts(await pinyinToWordGenerator.generatePdf(p)))[0]!.filter((t) => t.rgb === "0.32 0.38 0.5");
      expect(ops).toHaveLength(cells.length);
      ops.forEach((op, k) => {
        const { x, syllable } = cells[k]!;
        const w = textWidth(cjk, syllable, op.size);
        expect(op.size).toBeLessThanOrEqual(l.pinyinSize);
        expect(op.x).toBeCloseTo(x + (l.side - w) / 2, 6);
        expect(w).toBeLessThanOrEqual(l.side + 5 + 1e-9);
      });
    }
  });

  it("title, subtitle with today's date, badge colours restarting with red on every page, footer without an empty box", async () => {
    const bytes = await pinyinToWordGenerator.generatePdf(params({ childName: "小明" }));
    const pages = await readPdf(bytes);
    expect(pages).toHaveLength(3);
    expect(pages[0]!.text).toContain("小明 的看拼音写词语");
    expect(pages[0]!.text).toMatch(new RegExp(`一年级 · 看拼音写词语\\s+${todayDotted().replace(/\./g, "\\.")}`));
    expect(pages[2]!.text).toContain("第 3 / 3 页");
    expect(pages[0]!.text).toContain("看着拼音，把字端端正正写进田字格");
    expect(dictationFooter(cjk)).toBe("看着拼音，把字端端正正写进田字格");
    const ops = await pageOperators(bytes);
    for (const page of ops) {
      const badges = filledCircles(page, "0.93 0.27 0.3");
      expect(badges[0]?.cy).toBeCloseTo(670 - 16 - rowLayout(9).side / 2, 6);
    }
    // Glyph 0 is the font's empty box: no text on any page shows it.
    for (const page of await shownTexts(bytes)) {
      for (const t of page) expect(t.hex.match(/.{4}/g)?.includes("0000") ?? false).toBe(false);
    }
  });

  it("without the CJK font: English texts, badges and cells, no pinyin and no answers", async () => {
    provideCjkFontBytes(null);
    const bytes = await pinyinToWordGenerator.generatePdf(params({ withAnswer: true, pages: 1 }));
    const page = (await readPdf(bytes))[0]!;
    expect(page.text).toContain("Pinyin to Hanzi");
    expect(page.text).toMatch(new RegExp(`Grade 1\\s+${todayDotted().replace(/\./g, "\\.")}`));
    expect(page.text).toContain("Read the pinyin, write the characters!");
    expect(page.text).not.toMatch(/[\u4e00-\u9fffāáǎàēéěèīíǐìōóǒòūúǔù]/u);
    expect(filledCircles((await pageOperators(bytes))[0]!, "0.93 0.27 0.3")).toHaveLength(2);
  });
});
