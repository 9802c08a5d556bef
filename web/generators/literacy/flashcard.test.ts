import { beforeAll, describe, expect, it, vi } from "vitest";
import { type PDFFont } from "pdf-lib";
import { pinyin } from "pinyin-pro";
import { generateSheet } from "../../framework/document";
import { fontkitAdapter, provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, readPdf } from "../../framework/nodeSupport";
import { contentHost, flashcardImageUrl, flashcardImageUrls } from "../../framework/pictures";
import { drawableText } from "../../framework/text";
import { drawnImages, pageOperators } from "../cognition/sheetReadBack";
import { isWellFormedSyllable } from "./pinyinSyllables";
import {
  cardSlots,
  countPositions,
  flashcardCatalog,
  flashcardDeckKeys,
  flashcardDeckLabels,
  flashcardDecks,
  flashcardDefaults,
  flashcardGenerator,
  flashcardPageCount,
  flashcardThemes,
  normalizeFlashcardParams,
  pickDeckCards,
  printableLabel,
  type FlashcardParams,
} from "./flashcard";
import { testDocFonts, useSheetTestHost } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 90_000 });

const pictures = useSheetTestHost();
let cjk: PDFFont;
let coverage: Set<number>;
beforeAll(async () => {
  ({ cjk } = await testDocFonts());
  coverage = new Set((fontkitAdapter.create(cjkFontBytesForTests()) as unknown as { characterSet: number[] }).characterSet);
});

const params = (patch: Partial<FlashcardParams> = {}): FlashcardParams => ({ ...flashcardDefaults, ...patch });
const squash = (s: string) => s.replace(/\s+/g, " ");
const allCards = Object.values(flashcardDecks).flat();

// Readings as the words are spoken or taught, where pinyin-pro gives another.
const reviewedReadings: Readonly<Record<string, string>> = {
  靴子: "xuē zi", 桃子: "táo zi", 橙子: "chéng zi", 虫子: "chóng zi", 骰子: "tóu zi", 粽子: "zòng zi", 椰子: "yē zi",
  杏子: "xìng zi", 李子: "lǐ zi", 豆子: "dòu zi", 蚊子: "wén zi", 石榴: "shí liu", 星星: "xīng xing", 月亮: "yuè liang",
  苍蝇: "cāng ying", 梯子: "tī zi", 护士: "hù shi",
};

describe("decks", () => {
  it("31 decks with the table's sizes", () => {
    const sizes = Object.fromEntries(flashcardDeckKeys.map((k) => [k, flashcardDecks[k]!.length]));
    expect(sizes).toEqual({
      letter: 26, number: 21, shape: 12, color: 12, animal: 30, fruit: 20, fruits: 28, vegetables: 26, food: 14, "farm-animals": 12,
      "wild-animals": 28, "under-the-sea": 24, insects: 20, clothes: 12, toys: 12, school: 12, outside: 10, instruments: 10,
      "days-of-the-week": 7, birds: 19, vehicles: 18, weather: 15, space: 14, drinks: 15, household: 18, "country-flags": 25,
      "chinese-festival": 17, "solar-terms": 24, "chinese-zodiac": 12, jobs: 16, emotions: 12,
    });
    expect(Object.keys(flashcardThemes)).toEqual(flashcardDeckKeys);
  });

  it("letters: X shows a xylophone, E and Y are different cards", () => {
    const letters = flashcardDecks.letter!;
    expect(letters.map((c) => c.primary).join("")).toBe("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const x = letters[23]!;
    expect([x.word, x.english, x.visual]).toEqual(["木琴", "Xylophone", { kind: "cdn", url: flashcardImageUrl("xylophone") }]);
    const e = letters[4]!;
    const y = letters[24]!;
    expect(y.word).not.toBe(e.word);
    expect(y.visual).not.toEqual(e.visual);
    expect([y.word, y.english]).toEqual(["悠悠球", "Yo-yo"]);
  });

  it("every picture has a URL: a picture-table key or its catalogue topic folder", () => {
    const known = new Set(flashcardImageUrls.values());
    const bad: string[] = [];
    for (const c of allCards) {
      if (c.visual.kind === "cdn" && !known.has(c.visual.url) && !c.visual.url.startsWith(`${contentHost}/mirelo/flashcard/`)) bad.push(c.word);
      if (c.visual.kind === "count" && !flashcardImageUrl(c.visual.emoji)) bad.push(c.word);
      if (c.visual.kind === "cdn" && c.visual.url === "") bad.push(c.word);
    }
    for (const t of Object.values(flashcardThemes)) for (const k of [t.start, t.end, ...t.ambient]) if (!flashcardImageUrl(k)) bad.push(k);
    expect(bad).toEqual([]);
    expect(flashcardCatalog.clothes!.items[0]!.image).toBe(`${contentHost}/mirelo/flashcard/clothes/t-shirt.png`);
  });

  it("every pinyin has one well-formed syllable per character and matches pinyin-pro but for the reviewed list", () => {
    const differ: Record<string, string> = {};
    const malformed: string[] = [];
    for (const c of allCards) {
      const syllables = c.pinyin.split(" ");
      const hanzi = [...c.word].filter((ch) => /\p{Script=Han}/u.test(ch));
      if (syllables.filter((s) => s !== "T").length !== hanzi.length || !syllables.every((s) => s === "T" || isWellFormedSyllable(s))) malformed.push(c.word);
      if (pinyin(c.word, { type: "array" }).join(" ") !== c.pinyin) differ[c.word] = c.pinyin;
    }
    expect(malformed).toEqual([]);
    expect(differ).toEqual(reviewedReadings);
  });

  it("the font covers every character a deck prints; label emoji are left out, nothing else", () => {
    const lacking = new Set<string>();
    for (const c of allCards) for (const ch of c.primary + c.word + c.pinyin) if (!coverage.has(ch.codePointAt(0)!)) lacking.add(ch);
    for (const { zh } of Object.values(flashcardDeckLabels)) for (const ch of printableLabel(cjk, zh)) if (!coverage.has(ch.codePointAt(0)!)) lacking.add(ch);
    expect([...lacking]).toEqual([]);
    expect(printableLabel(cjk, flashcardDeckLabels["country-flags"]!.zh)).toBe("国旗");
    expect(printableLabel(cjk, flashcardDeckLabels["chinese-zodiac"]!.zh)).toBe("十二生肖");
    expect(printableLabel(cjk, flashcardDeckLabels.animal!.zh)).toBe("动物世界（emoji）");
    expect(drawableText(cjk, "🐉")).toBe("");
  });
});

describe("picking and pages", () => {
  it("defaults: A to F and G to L in order whatever the seed", async () => {
    expect(pickDeckCards("letter", 12, 99).map((c) => c.primary).join("")).toBe("ABCDEFGHIJKL");
    const pages = await readPdf(await flashcardGenerator.generatePdf(params()));
    expect(pages).toHaveLength(2);
    expect(pages[0]!.text).toContain("6 卡/页");
    expect(pages[0]!.text).toContain("字母认知");
    expect(pages[0]!.text).toContain("认 真 看 ， 用 心 记 ， 你 真 棒".replace(/\s+/g, " "));
  });

  it("13 letters: the third page holds M alone and says 1 卡/页", async () => {
    const pages = await readPdf(await flashcardGenerator.generatePdf(params({ count: 13 })));
    expect(pages).toHaveLength(3);
    expect(pages[2]!.text).toContain("1 卡/页");
    expect(pages[2]!.text).toContain("月亮");
  });

  it("a shuffled deck: same seed same cards, more than the deck gives the deck once", () => {
    expect(pickDeckCards("animal", 8, 5)).toEqual(pickDeckCards("animal", 8, 5));
    expect(pickDeckCards("animal", 8, 5)).not.toEqual(pickDeckCards("animal", 8, 6));
    const all = pickDeckCards("birds", 500, 3);
    expect(all).toHaveLength(19);
    expect(new Set(all.map((c) => c.word)).size).toBe(19);
  });

  it.each([
    [{ theme: "days-of-the-week", count: 12 }, { count: 7 }],
    [{ theme: "dinosaurs", count: 12 }, { theme: "letter", count: 12 }],
    [{ perPage: 0 }, { perPage: 6 }],
    [{ perPage: 5 }, { perPage: 6 }],
    [{ count: 0 }, { count: 1 }],
  ] as [Partial<FlashcardParams>, Partial<FlashcardParams>][])("stored %j reads as %j", (stored, read) => {
    expect(normalizeFlashcardParams(params(stored))).toMatchObject(read);
  });

  it("page counts: days of the week 2 pages at 6, 12 letters at 8 a page 2", () => {
    expect(flashcardPageCount(params({ theme: "days-of-the-week", count: 12 }))).toBe(2);
    expect(flashcardPageCount(params({ perPage: 8 }))).toBe(2);
    expect(flashcardPageCount(params({ perPage: 0 }))).toBe(2);
    const s = cardSlots(6);
    expect(s).toHaveLength(6);
    expect(s[0]!.w).toBeCloseTo(231.5, 5);
    expect(s[0]!.h).toBeCloseTo(176, 5);
  });
});

describe("every deck on paper", () => {
  it("prints every card's word and pinyin whole and its title without emoji", async () => {
    const lost: string[] = [];
    for (const deck of flashcardDeckKeys) {
      const cards = flashcardDecks[deck]!;
      const bytes = await flashcardGenerator.generatePdf(params({ theme: deck, count: cards.length, perPage: 8 }));
      const pages = await readPdf(bytes);
      const text = squash(pages.map((p) => p.text).join(" "));
      if (/[\uFFFD]|\p{Extended_Pictographic}/u.test(text)) lost.push(`${deck}: stray glyph`);
      if (!pages.every((p) => p.text.includes(printableLabel(cjk, flashcardDeckLabels[deck]!.zh)))) lost.push(`${deck}: title`);
      for (const c of cards) {
        if (!text.includes(c.word)) lost.push(`${deck}: ${c.word}`);
        if (!text.includes(squash(c.pinyin))) lost.push(`${deck}: ${c.pinyin}`);
      }
    }
    expect(lost).toEqual([]);
  });

  it("each counting card shows as many pictures as its number (0 shows the dashed circle)", async () => {
    const cards = flashcardDecks.number!;
    for (const perPage of [4, 8]) {
      const bytes = await flashcardGenerator.generatePdf(params({ theme: "number", count: cards.length, perPage, decorate: false }));
      const ops = await pageOperators(bytes);
      const slots = cardSlots(perPage);
      const counts = ops.flatMap((page, i) =>
        slots
          .slice(0, Math.min(perPage, cards.length - i * perPage))
          .map((s) => drawnImages(page).filter((im) => im.x >= s.x && im.x + im.width <= s.x + s.w && im.y >= s.y && im.y + im.height <= s.y + s.h).length),
      );
      expect(counts).toEqual(cards.map((_, n) => n));
    }
    expect(countPositions(7, 0, 0, 100, 40).map((p) => Math.round(p.x))).toEqual([-40, -20, 0, 20, 40, -10, 10]);
  });

  it("a picture that did not arrive is reported; the card keeps its texts", async () => {
    pictures.missing.add("t-shirt");
    const { bytes, missingPictures } = await generateSheet(flashcardGenerator.generatePdf, params({ theme: "clothes", count: 12 }));
    expect(missingPictures.map((m) => m.key)).toContain(`${contentHost}/mirelo/flashcard/clothes/t-shirt.png`);
    expect(squash((await readPdf(bytes)).map((p) => p.text).join(" "))).toContain("T恤");
  });

  it("without the CJK font: English title and words, pinyin only where Helvetica draws it whole", async () => {
    provideCjkFontBytes(null);
    const [page] = await readPdf(await flashcardGenerator.generatePdf(params({ theme: "number", count: 4, perPage: 4 })));
    expect(page!.text).toContain("Numbers");
    expect(page!.text).toContain("Zero");
    expect(page!.text).toContain("4 cards/page");
    expect(page!.text).toContain("Look closely, remember well, you're awesome");
    expect(page!.text).not.toContain("yī");
  });
});
