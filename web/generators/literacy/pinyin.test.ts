import { beforeAll, describe, expect, it, vi } from "vitest";
import { PDFDocument, type PDFFont } from "pdf-lib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf, type ReadPage } from "../../framework/nodeSupport";
import { textWidth } from "../../framework/text";
import { bankWords } from "./characterBank";
import { cjkGlyphCount, shownTexts } from "./literacyReadBack";
import {
  boxText,
  distinctTracePages,
  normalizePinyinParams,
  numberedPinyin,
  pickPictureWords,
  pickToneSyllables,
  pictureCellLayout,
  pinyinDefaults,
  pinyinGenerator,
  pinyinPageCount,
  pinyinPresetIsActive,
  pinyinPresets,
  pinyinSets,
  pinyinThemes,
  toneLayout,
  traceLayout,
  traceSyllables,
  wordSyllables,
  type PinyinParams,
} from "./pinyin";
import { addToneMark, isWellFormedSyllable, mandarinSyllables, standardFinals, standardInitials } from "./pinyinSyllables";
import { flashcardImageUrl } from "../../framework/pictures";
import { fitTitleSize } from "./literacyFrame";
import { testDocFonts, useSheetTestHost } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();
let cjk: PDFFont;
let helvetica: PDFFont;
beforeAll(async () => {
  ({ cjk, helvetica } = await testDocFonts());
});

const params = (patch: Partial<PinyinParams> = {}): PinyinParams => ({ ...pinyinDefaults, ...patch });
const generate = async (p: PinyinParams) => pinyinGenerator.generatePdf(p, {});
const inArea = (page: ReadPage) => page.runs.filter((r) => r.y > 120 && r.y < 672).map((r) => r.str.replace(/\s/gu, "")).join("");

describe("syllable tables", () => {
  it("every syllable of the trace and tone sets is well formed; initials and finals come from the school tables", () => {
    for (const s of [...pinyinSets.wholes, ...pinyinSets.common_chars]) expect(mandarinSyllables.has(s)).toBe(true);
    for (const s of pinyinSets.common_chars) for (let t = 1; t <= 4; t++) expect(isWellFormedSyllable(addToneMark(s, t))).toBe(true);
    expect(pinyinSets.initials).toEqual(standardInitials);
    expect([...pinyinSets.finals_simple, ...pinyinSets.finals_complex]).toEqual(standardFinals);
    expect(Object.values(pinyinSets).map((s) => s.length)).toEqual([23, 6, 18, 16, 70]);
  });

  it("themes: 37 rows whose pictures are all in the picture table", () => {
    expect(pinyinThemes).toHaveLength(37);
    const keys = pinyinThemes.flatMap((t) => [t.start, t.end, ...t.ambient]);
    expect(keys.filter((k) => !flashcardImageUrl(k))).toEqual([]);
  });
});

describe("trace", () => {
  it("defaults: one page, a o e i u ü, each model in its row's first cell and the other cells empty", async () => {
    expect(pinyinPageCount(params())).toBe(1);
    expect(traceSyllables(pinyinSets.finals_simple, 0, 6)).toEqual(["a", "o", "e", "i", "u", "ü"]);
    const bytes = await generate(params());
    const shown = (await shownTexts(bytes))[0]!.filter((t) => t.y > 145 && t.y < 672);
    const { side, left } = traceLayout(6, 5);
    expect(shown).toHaveLength(6);
    expect(shown.every((t) => t.rgb === "0.16 0.16 0.16" && t.x > left && t.x < left + side)).toBe(true);
    expect(inArea((await readPdf(bytes))[0]!)).toBe("aoeiuü");
  });

  it("the answer version fills the rest of each row in pale ink", async () => {
    const bytes = await generate(params({ withAnswer: true }));
    const shown = (await shownTexts(bytes))[0]!.filter((t) => t.y > 145 && t.y < 672);
    expect(shown).toHaveLength(30);
    expect(shown.filter((t) => t.rgb === "0.84 0.78 0.78")).toHaveLength(24);
    expect(inArea((await readPdf(bytes))[0]!)).toBe("aaaaaoooooeeeeeiiiiiuuuuuüüüüü");
  });

  it.each([
    [6, 6, 1],
    [23, 6, 23],
    [18, 6, 3],
    [16, 6, 8],
    [6, 4, 3],
    [6, 5, 6],
  ])("a set of %i in rows of %i has %i distinct pages", (size, rows, n) => {
    expect(distinctTracePages(size, rows)).toBe(n);
  });

  it("20 pages asked of the 6 simple finals stop at the one distinct page; the initials preset gives 4, wrapping to b", async () => {
    expect(pinyinGenerator.getPageCount(params({ pages: 20 }))).toBe(1);
    expect((await PDFDocument.load(await generate(params({ pages: 20 })))).getPageCount()).toBe(1);
    const initials = pinyinPresets.find((p) => p.key === "trace-initials")!.apply(params());
    expect(pinyinPageCount(initials)).toBe(4);
    expect(traceSyllables(pinyinSets.initials, 3, 6)).toEqual(["z", "c", "s", "y", "w", "b"]);
    const pages = await readPdf(await generate(initials));
    expect(pages).toHaveLength(4);
    expect(pages[3]!.text).toContain("第 4 / 4 页");
  });

  it("the cell side follows the rows and columns, rows 6 pt apart, centred", () => {
    expect(traceLayout(6, 5).side).toBeCloseTo(Math.min(99, (527 - 30) / 6), 9);
    const { side, left, top } = traceLayout(3, 8);
    expect(side).toBeCloseTo(495 / 8, 9);
    expect(left).toBeCloseTo(50, 9);
    expect(top - (3 * side + 12) - 145).toBeCloseTo(672 - top, 9);
  });
});

describe("tone", () => {
  it("the same seed and page give the same syllables; another page or seed others", () => {
    const a = pickToneSyllables(pinyinSets.common_chars, 0, 5, 5);
    expect(pickToneSyllables(pinyinSets.common_chars, 0, 5, 5)).toEqual(a);
    expect(pickToneSyllables(pinyinSets.common_chars, 1, 5, 5)).not.toEqual(a);
    expect(pickToneSyllables(pinyinSets.common_chars, 0, 6, 5)).not.toEqual(a);
    expect(pickToneSyllables(pinyinSets.common_chars, 0, 0, 5)).toEqual(pickToneSyllables(pinyinSets.common_chars, 0, 1, 5));
  });

  it("rows 8: pitch 50 and box height 38", () => {
    const l = toneLayout(8);
    expect(l.pitch).toBe(50);
    expect(l.boxHeight).toBe(38);
    expect(l.boxWidth).toBe(105.75);
  });

  it("the answer version writes each syllable with its four tone marks in red; the plain one writes it in grey", async () => {
    const p = params({ type: "tone", rows: 5, seed: 3 });
    const syllables = pickToneSyllables(pinyinSets.common_chars, 0, 3, 5);
    const answer = inArea((await readPdf(await generate({ ...p, withAnswer: true })))[0]!);
    for (const s of syllables) expect(answer).toContain(`${s}1${addToneMark(s, 1)}2${addToneMark(s, 2)}3${addToneMark(s, 3)}4${addToneMark(s, 4)}`);
    const plain = inArea((await readPdf(await generate(p)))[0]!);
    for (const s of syllables) expect(plain).toContain(`${s}1${s}2${s}3${s}4${s}`);
  });
});

describe("picture", () => {
  it("actions (9 words) at 16 a page: the 9 shuffled words, then the first 7 again", () => {
    const words = pickPictureWords("actions", 0, 1, 16);
    expect(words).toHaveLength(16);
    expect(new Set(words.slice(0, 9)).size).toBe(9);
    expect(words.slice(9)).toEqual(words.slice(0, 7));
    expect(words.every((w) => w.category === "actions" && w.word)).toBe(true);
    expect(pickPictureWords("all", 0, 1, 16).every((w) => bankWords.includes(w))).toBe(true);
  });

  it("12 a page: 3 columns of about 179.67 pt with 55.2 pt pictures; 16: 4 columns", () => {
    expect(pictureCellLayout(3, 2).cw).toBeCloseTo(179.67, 2);
    expect(pictureCellLayout(3, 2).ps).toBeCloseTo(55.2, 9);
    expect(pictureCellLayout(4, 2).cw).toBeCloseTo(134.75, 9);
    expect(pictureCellLayout(4, 4).boxes).toHaveLength(4);
  });

  it("a word of n characters gets n boxes, and its syllables pad or cut to n", () => {
    const word = bankWords.find((w) => w.word === "羽衣甘蓝")!;
    expect(wordSyllables(word)).toEqual(["yǔ", "yī", "gān", "lán"]);
    expect(wordSyllables({ ...word, pinyin: "yǔ yī" })).toEqual(["yǔ", "yī", "", ""]);
  });

  it("the hint final writes the final even without an initial; the initial hint writes nothing then", () => {
    const box = { x: 0, y: 0 };
    expect(boxText(cjk, "ài", "final", false, box, 40)?.text).toBe("ài");
    expect(boxText(cjk, "ài", "initial", false, box, 40)).toBeNull();
    expect(boxText(cjk, "zhāng", "initial", false, box, 40)).toMatchObject({ text: "zh", align: "left", x: 2 });
    expect(boxText(cjk, "shuǐ", "none", false, box, 40)).toBeNull();
  });

  it("no syllable of the bank runs over its box, at 12 or 16 a page, answer or hint", () => {
    for (const columns of [3, 4]) {
      for (const w of bankWords) {
        const { boxes, boxWidth } = pictureCellLayout(columns, [...w.word!].length);
        wordSyllables(w).forEach((s, k) => {
          for (const [hint, answer] of [["none", true], ["initial", false], ["final", false]] as const) {
            const t = boxText(cjk, s, hint, answer, boxes[k]!, boxWidth);
            if (!t) continue;
            expect(t.x).toBeGreaterThanOrEqual(boxes[k]!.x + 1.99);
            expect(t.x + textWidth(cjk, t.text, t.size)).toBeLessThanOrEqual(boxes[k]!.x + boxWidth - 1.99);
          }
        });
      }
    }
  });

  it("the answer version writes every syllable of every word on the page", async () => {
    const p = params({ type: "picture", withAnswer: true, seed: 4 });
    const words = pickPictureWords("all", 0, 4, 16);
    const text = inArea((await readPdf(await generate(p)))[0]!);
    for (const w of words) for (const s of w.pinyin.split(" ")) expect(text).toContain(s);
    const shown = (await shownTexts(await generate(p)))[0]!.filter((t) => t.rgb === "0.86 0.15 0.15");
    expect(shown).toHaveLength(words.reduce((n, w) => n + [...w.word!].length, 0));
    expect(shown.every((t) => cjkGlyphCount(t) >= 1)).toBe(true);
  });
});

describe("frame, params and fallback", () => {
  it("a long child's name shrinks the title so that it and its pictures stay inside the margins", async () => {
    const title = "欧阳小荷花朵朵开心宝贝乐 的拼音练习";
    const size = fitTitleSize(cjk, title, 32);
    expect(size).toBeLessThan(26);
    expect(textWidth(cjk, title, size) + 2 * (32 + 14)).toBeLessThanOrEqual(595 - 80 + 1e-9);
    expect(fitTitleSize(cjk, "拼 音 练 习", 32)).toBe(26);
    const pages = await readPdf(await generate(params({ childName: "欧阳小荷花朵朵开心宝贝乐" })));
    expect(pages[0]!.text).toContain("欧阳小荷花朵朵开心宝贝乐 的拼音练习");
  });

  it("stored params are clamped: rows by type, unknown keys to defaults, another type draws pictures", () => {
    expect(normalizePinyinParams({ rows: 8 }).rows).toBe(6);
    expect(normalizePinyinParams({ type: "tone", rows: 8 }).rows).toBe(8);
    expect(normalizePinyinParams({ type: "tone", rows: 1 }).rows).toBe(3);
    expect(normalizePinyinParams({ type: "zzz" as never }).type).toBe("picture");
    expect(normalizePinyinParams({ set: "x" as never, pages: 99, cols: 1, picturePerPage: 13 as never, pictureHint: "q" as never, pictureCategory: "body" as never })).toMatchObject({
      set: "finals_simple",
      pages: 20,
      cols: 4,
      picturePerPage: 16,
      pictureHint: "initial",
      pictureCategory: "all",
    });
    expect(normalizePinyinParams({ childName: "一二三四五六七八九十十一十二" }).childName).toBe("一二三四五六七八九十十一");
  });

  it("a preset shows as in use only while applying it would change nothing", () => {
    const tone = pinyinPresets.find((p) => p.key === "tone-mark")!;
    expect(pinyinPresetIsActive(tone, params())).toBe(false);
    expect(pinyinPresetIsActive(tone, tone.apply(params({ seed: 8 })))).toBe(true);
    expect(pinyinPresetIsActive(pinyinPresets[0]!, params())).toBe(true);
  });

  it("without the CJK font: English texts and tone-numbered pinyin, never a syllable with holes", async () => {
    provideCjkFontBytes(null);
    const tone = await readPdf(await generate(params({ type: "tone", rows: 3, withAnswer: true })));
    expect(tone[0]!.text).toContain("Pinyin Practice");
    expect(tone[0]!.text).toContain("Mark the tones and read aloud!");
    const syllables = pickToneSyllables(pinyinSets.common_chars, 0, 1, 3);
    for (const s of syllables) expect(inArea(tone[0]!)).toContain(`${s}1${s}12${s}23${s}34${s}4`);
    expect(numberedPinyin("guǐ")).toBe("gui3");
    expect(numberedPinyin("lǜ")).toBe("lü4");
    expect(numberedPinyin("bo")).toBe("bo");
    const picture = await readPdf(await generate(params({ type: "picture", withAnswer: true })));
    expect(picture[0]!.text).not.toMatch(/[\u4e00-\u9fff]/u);
    const words = pickPictureWords("all", 0, 1, 16);
    expect(inArea(picture[0]!)).toContain(words[0]!.pinyin.split(" ").map(numberedPinyin).join(""));
    expect(textWidth(helvetica, "ü", 10)).toBeGreaterThan(0);
  });
});
