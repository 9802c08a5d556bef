import { beforeAll, describe, expect, it, vi } from "vitest";
import { PDFDocument, type PDFFont } from "pdf-lib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { flashcardImageUrl } from "../../framework/pictures";
import { textWidth } from "../../framework/text";
import { bankCategoryThemes, bankText, characterBank } from "./characterBank";
import { shownTexts } from "./literacyReadBack";
import {
  cardTextSize,
  countBankRows,
  normalizePictureWordsParams,
  pageCards,
  pickBankCards,
  pictureWordsDefaults,
  pictureWordsFooter,
  pictureWordsGenerator,
  pictureWordsPageCount,
  pictureWordsSlots,
  placePinyin,
  tracingCells,
  type PictureWordsParams,
} from "./pictureWords";
import { testDocFonts, useSheetTestHost } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();
let cjk: PDFFont;
beforeAll(async () => {
  ({ cjk } = await testDocFonts());
});

const params = (patch: Partial<PictureWordsParams> = {}): PictureWordsParams => ({ ...pictureWordsDefaults, ...patch });
const squash = (s: string) => s.replace(/\s+/g, " ");

describe("cards and pages", () => {
  it("defaults: two pages of four cards from one shuffle, each page themed by its first card", async () => {
    const cards = pickBankCards(params());
    expect(cards).toHaveLength(8);
    expect(new Set(cards.map(bankText)).size).toBe(8);
    const pages = await readPdf(await pictureWordsGenerator.generatePdf(params()));
    expect(pages).toHaveLength(2);
    for (const [i, page] of pages.entries()) {
      const { cards: onPage, theme } = pageCards(params(), cards, i);
      expect(theme).toBe(bankCategoryThemes[onPage[0]!.category]);
      expect(page.text).toContain(theme.title);
      for (const c of onPage) expect(page.text).toContain(bankText(c));
    }
    expect(pages[0]!.text).toContain(squash("难度：全部    每页 4 卡    共 8 卡"));
    expect(pages[0]!.text).toContain("第 1-4 / 8 卡");
    expect(pages[0]!.text).toContain("沿虚线剪开，做你的识字 flashcard 吧！");
    expect(pickBankCards(params({ seed: 0 }))).toEqual(cards);
  });

  it("count 9 at 4 a page: three pages, the last one card 第 9 / 9 卡", async () => {
    expect(pictureWordsPageCount(params({ count: 9 }))).toBe(3);
    const pages = await readPdf(await pictureWordsGenerator.generatePdf(params({ count: 9 })));
    expect(pages).toHaveLength(3);
    expect(pages[2]!.text).toContain("第 9 / 9 卡");
  });

  it("an empty level falls back to the category, an unknown category to the whole bank", () => {
    expect(countBankRows("numbers", "medium")).toBe(0);
    const numbers = pickBankCards(params({ category: "numbers", level: "medium", count: 5 }));
    expect(numbers.every((c) => c.category === "numbers")).toBe(true);
    const any = pickBankCards(params({ category: "nowhere", count: 40 }));
    expect(new Set(any.map((c) => c.category)).size).toBeGreaterThan(1);
    expect(countBankRows("all", "all")).toBe(characterBank.length);
  });

  it.each([
    [{ perPage: 0 }, { perPage: 4 }],
    [{ perPage: 2 }, { perPage: 4 }],
    [{ perPage: 9 }, { perPage: 9 }],
    [{ count: 0 }, { count: 1 }],
    [{ count: 1e7 }, { count: 600 }],
    [{ level: "expert" as never }, { level: "all" }],
  ] as [Partial<PictureWordsParams>, Partial<PictureWordsParams>][])("stored %j reads as %j", (stored, read) => {
    expect(normalizePictureWordsParams(params(stored))).toMatchObject(read);
  });

  it("perPage 0 builds and ends: pages as for 4 a page", async () => {
    const doc = await PDFDocument.load(await pictureWordsGenerator.generatePdf(params({ perPage: 0 })));
    expect(doc.getPageCount()).toBe(2);
  });

  it("every bank picture is in the picture table, and so are the theme pictures", () => {
    const keys = [...characterBank.map((c) => c.emoji), ...Object.values(bankCategoryThemes).flatMap((t) => [t.start, t.end, ...t.ambient])];
    expect(keys.filter((k) => !flashcardImageUrl(k))).toEqual([]);
  });
});

describe("cards fit", () => {
  it.each([1, 4, 9])("at %i a page every row's pinyin and text stay inside the card", (perPage) => {
    const slot = pictureWordsSlots(perPage)[0]!;
    const cx = slot.x + slot.w / 2;
    const over: string[] = [];
    for (const row of characterBank) {
      const text = bankText(row);
      const K = cardTextSize(cjk, text, perPage, slot.w);
      if (textWidth(cjk, text, K) > 0.88 * slot.w + 0.01) over.push(text);
      const placed = placePinyin(cjk, row.pinyin, text, K, perPage, cx, slot.w);
      const spans = placed.pieces.map((p) => [p.cx - textWidth(cjk, p.text, placed.size) / 2, p.cx + textWidth(cjk, p.text, placed.size) / 2] as const);
      if (spans.some(([a, b]) => a < slot.x + 2 || b > slot.x + slot.w - 2)) over.push(row.pinyin);
      // Syllables set over their characters never touch each other.
      for (let k = 1; k < spans.length; k++) if (spans[k]![0] < spans[k - 1]![1]) over.push(row.pinyin);
    }
    expect(over).toEqual([]);
  });

  it("a long pinyin at 9 a page is shrunk, a short one keeps 12 pt", () => {
    const slot = pictureWordsSlots(9)[0]!;
    const long = characterBank.find((r) => r.word === "尤克里里")!;
    const placed = placePinyin(cjk, long.pinyin, long.word!, cardTextSize(cjk, long.word!, 9, slot.w), 9, 0, slot.w);
    expect(textWidth(cjk, long.pinyin, placed.size)).toBeLessThanOrEqual(0.92 * slot.w + 0.01);
    const cat = characterBank.find((r) => r.char === "猫")!;
    expect(placePinyin(cjk, cat.pinyin, "猫", 30, 9, 0, slot.w).size).toBe(12);
  });

  it("a four-character word is traced in four cells on the big card", async () => {
    expect(tracingCells("羽衣甘蓝", 297.5, 200).map((c) => c.ch)).toEqual(["羽", "衣", "甘", "蓝"]);
    expect(tracingCells("猫", 297.5, 200).map((c) => c.ch ?? "")).toEqual(["猫", "", "", ""]);
    const kale = characterBank.findIndex((r) => r.word === "羽衣甘蓝");
    // The first seed whose first card of the word's category is the word.
    const row = characterBank[kale]!;
    let seed = 1;
    while (seed < 5000 && pickBankCards(params({ category: row.category, perPage: 1, count: 1, seed }))[0] !== row) seed++;
    expect(seed).toBeLessThan(5000);
    const bytes = await pictureWordsGenerator.generatePdf(params({ category: row.category, perPage: 1, count: 1, seed }));
    const pale = (await shownTexts(bytes))[0]!.filter((t) => t.rgb === "0.85 0.85 0.85");
    expect(pale.map((t) => Math.round(t.size * 10) / 10)).toEqual([46.8, 46.8, 46.8, 46.8]);
    expect(pale.map((t) => t.x).every((x, k, a) => k === 0 || x > a[k - 1]!)).toBe(true);
  });
});

describe("footer", () => {
  it.each([
    [1, true, "跟着读一读，再用田字格描一描"],
    [1, false, "看图读一读，记住这个字"],
    [4, true, "沿虚线剪开，做你的识字 flashcard 吧！"],
    [9, true, "沿虚线剪开，做你的识字 flashcard 吧！"],
    [4, false, "沿虚线剪开，做你的识字 flashcard 吧！"],
  ] as const)("%i a page, grid %s: %s", async (perPage, showGrid, text) => {
    expect(pictureWordsFooter(perPage, showGrid).cjk).toBe(text);
    const [page] = await readPdf(await pictureWordsGenerator.generatePdf(params({ perPage, showGrid, count: perPage })));
    expect(page!.text).toContain(text);
    expect(page!.text.includes("田字格")).toBe(perPage === 1 && showGrid);
  });

  it("without the CJK font: the English title and footer, no pinyin or text", async () => {
    provideCjkFontBytes(null);
    const [page] = await readPdf(await pictureWordsGenerator.generatePdf(params()));
    expect(page!.text).toContain("Picture Words");
    expect(page!.text).toContain("Cut along the dashed lines.");
    expect(page!.text).toContain("All levels · 4/page · total 8");
  });
});
