import { describe, expect, it } from "vitest";
import { pinyin } from "pinyin-pro";
import { flashcardImageUrl } from "../../framework/pictures";
import { drawableText } from "../../framework/text";
import { bankGroups } from "./characterBankData";
import { bankStrokeCounts } from "./bankStrokeCounts";
import {
  bankCategories,
  bankCategoryLabels,
  bankCategoryThemes,
  bankText,
  bankWords,
  characterBank,
  levelForStrokes,
} from "./characterBank";
import { isWellFormedSyllable } from "./pinyinSyllables";
import { testDocFonts } from "../../framework/sheetTestHost";

// Our deliberate readings where the library's default differs: neutral tones as spoken (子 as a
// suffix, 护士, 石榴, 苍蝇, 枇杷, 月亮) and 曲 of 曲棍球 read qū.
const reviewedBankReadings: Readonly<Record<string, string>> = {
  橙子: "chéng zi", 杏子: "xìng zi", 椰子: "yē zi", 李子: "lǐ zi", 柚子: "yòu zi", 枇杷: "pí pa", 石榴: "shí liu",
  蚊子: "wén zi", 蝎子: "xiē zi", 苍蝇: "cāng ying", 护士: "hù shi", 裤子: "kù zi", 裙子: "qún zi", 鞋子: "xié zi",
  桃子: "táo zi", 饺子: "jiǎo zi", 笛子: "dí zi", 月亮: "yuè liang",
  曲棍球: "qū gùn qiú",
};

const groupSizes: readonly [string, string, number][] = [
  ["animals", "chars", 39], ["food", "chars", 33], ["nature", "chars", 29], ["body", "chars", 16], ["family", "chars", 11],
  ["objects", "chars", 33], ["numbers", "chars", 16], ["colors", "chars", 12], ["weather", "chars", 16], ["school", "chars", 14],
  ["instruments", "chars", 12], ["actions", "chars", 12], ["festival", "chars", 18], ["fruits", "words", 31],
  ["vegetables", "words", 22], ["fast-food", "words", 16], ["rooms", "words", 20], ["daily-life", "words", 20],
  ["ocean", "words", 30], ["vehicles", "words", 14], ["sports", "words", 25], ["insects", "words", 22], ["jobs", "words", 15],
  ["clothes", "words", 15], ["animals", "words", 33], ["food", "words", 13], ["objects", "words", 16], ["actions", "words", 9],
  ["instruments", "words", 18], ["vegetables", "words", 10], ["nature", "words", 15],
];

describe("character bank shape", () => {
  it("holds 605 rows in the 31 groups of bank order", () => {
    expect(bankGroups.map(([c, k, rows]) => [c, k, rows.length])).toEqual(groupSizes);
    expect(characterBank).toHaveLength(605);
    expect(bankWords).toHaveLength(344);
    expect(bankWords.every((e, i) => i === 0 || characterBank.indexOf(e) > characterBank.indexOf(bankWords[i - 1]!))).toBe(true);
  });

  it("word rows carry their first character; character rows have no word", () => {
    for (const e of characterBank) {
      if (e.word === undefined) expect([...e.char]).toHaveLength(1);
      else expect(e.char).toBe([...e.word][0]);
    }
    const byLength = new Map<number, number>();
    for (const e of bankWords) byLength.set([...e.word!].length, (byLength.get([...e.word!].length) ?? 0) + 1);
    // The mended 尤克里里 and 班卓琴 move one word from two to three and one from three to four characters.
    expect(Object.fromEntries(byLength)).toEqual({ 1: 3, 2: 270, 3: 69, 4: 2 });
    expect(bankWords.filter((e) => [...e.word!].length === 1).map((e) => e.word)).toEqual(["门", "蚕", "葱"]);
  });

  it("has the whole words 尤克里里 and 班卓琴, not their truncated forms", () => {
    const words = bankWords.map((e) => e.word);
    expect(words).toContain("尤克里里");
    expect(words).toContain("班卓琴");
    expect(words).not.toContain("尤克里");
    expect(words).not.toContain("班卓");
    expect(bankWords.find((e) => e.word === "尤克里里")?.pinyin).toBe("yóu kè lǐ lǐ");
  });

  it("filtering by animals gives the 39 character rows, then the 33 word rows", () => {
    const animals = characterBank.filter((e) => e.category === "animals");
    expect(animals).toHaveLength(72);
    expect(animals.slice(0, 39).every((e) => e.word === undefined)).toBe(true);
    expect(animals.slice(39).every((e) => e.word !== undefined)).toBe(true);
    expect(animals[0]!.char).toBe("猫");
    expect(animals[39]!.word).toBe("小猫");
  });

  it.each([
    ["猫", "māo", "cat-face", 3, "喵～"],
    ["一", "yī", "keycap-1", 1, "一个"],
    ["阴", "yīn", "sun-behind-cloud", 2, "阴天"],
    ["苹果", "píng guǒ", "apple", 2, "红苹果"],
    ["胡萝卜", "hú luó bo", "carrot", 3, "橙橙的"],
    ["护士", "hù shi", "health-worker", 2, "打针针"],
    ["小猫", "xiǎo māo", "cat", 3, "喵喵叫"],
    ["鸟", "niǎo", "bird", 1, "小小鸟"],
  ] as const)("row %s: %s, %s, level %i, %s", (text, py, emoji, level, hint) => {
    const row = characterBank.find((e) => bankText(e) === text)!;
    expect(row).toMatchObject({ pinyin: py, emoji, level, hint });
  });

  it("categories, labels and themes cover the same 24 keys, and every row names one of them", () => {
    expect(bankCategories).toHaveLength(24);
    expect(Object.keys(bankCategoryLabels).sort()).toEqual([...bankCategories].sort());
    expect(Object.keys(bankCategoryThemes).sort()).toEqual([...bankCategories].sort());
    expect(characterBank.every((e) => (bankCategories as readonly string[]).includes(e.category))).toBe(true);
    expect(bankCategoryThemes.rooms).toMatchObject({ title: "家", start: "house", end: "bed", ambient: ["window", "couch-and-lamp"] });
  });
});

describe("character bank content", () => {
  it("every pinyin has one well-formed syllable per character, blank-separated", () => {
    const bad: string[] = [];
    for (const e of characterBank) {
      const text = bankText(e);
      const syllables = e.pinyin.split(" ");
      if (syllables.length !== [...text].length || !syllables.every(isWellFormedSyllable)) bad.push(`${text} ${e.pinyin}`);
    }
    expect(bad).toEqual([]);
  });

  it("levels follow the stroke rule: the most complex character decides", () => {
    const wrong: string[] = [];
    for (const e of characterBank) {
      const counts = [...bankText(e)].map((c) => bankStrokeCounts.get(c));
      expect(counts.every((n) => typeof n === "number" && n > 0)).toBe(true);
      const level = levelForStrokes(Math.max(...(counts as number[])));
      if (level !== e.level) wrong.push(`${bankText(e)} ${e.level}≠${level}`);
    }
    expect(wrong).toEqual([]);
    expect([levelForStrokes(5), levelForStrokes(6), levelForStrokes(9), levelForStrokes(10)]).toEqual([1, 2, 2, 3]);
    expect(bankStrokeCounts.get("猫")).toBe(11);
    expect(bankStrokeCounts.get("鸟")).toBe(5);
  });

  it("every picture key of the rows and of the themes is in the picture table", () => {
    const keys = new Set<string>(characterBank.map((e) => e.emoji));
    for (const t of Object.values(bankCategoryThemes)) [t.start, t.end, ...t.ambient].forEach((k) => keys.add(k));
    expect([...keys].filter((k) => !flashcardImageUrl(k))).toEqual([]);
  });

  it("the CJK font draws every character, word and hint", async () => {
    const font = (await testDocFonts()).cjk;
    const missing = characterBank.flatMap((e) => [bankText(e), e.hint, e.pinyin]).filter((t) => drawableText(font, t) !== t);
    expect(missing).toEqual([]);
  });

  it("agrees with pinyin-pro's word readings except for the reviewed list", () => {
    const differ = new Map<string, string>();
    for (const e of characterBank) {
      const text = bankText(e);
      const theirs = pinyin(text, { type: "array" }).join(" ");
      if (theirs !== e.pinyin) differ.set(text, e.pinyin);
    }
    expect(Object.fromEntries(differ)).toEqual(reviewedBankReadings);
  });
});

describe("one reading per word on every sheet", () => {
  it("a word printed by the picture-word, pinyin-to-word and flash-card sheets carries the same pinyin on each", async () => {
    const { gradeWordBanks } = await import("./pinyinToWordData");
    const { catalogRows, pictureCardRows, letterRows, numberRows } = await import("./flashcardData");
    const readings = new Map<string, Map<string, string>>();
    const add = (sheet: string, word: string, py: string) => {
      const m = readings.get(word) ?? new Map<string, string>();
      m.set(py.trim().replace(/\s+/g, " "), sheet);
      readings.set(word, m);
    };
    for (const e of characterBank) add("picture words", bankText(e), e.pinyin);
    for (const words of Object.values(gradeWordBanks)) for (const w of words) add("pinyin to word", w.word, w.py.join(" "));
    for (const [, , items] of Object.values(catalogRows)) for (const [zh, py] of items) add("flash cards", zh, py);
    for (const rows of Object.values(pictureCardRows)) for (const [word, py] of rows) add("flash cards", word, py);
    for (const [, word, py] of letterRows) add("flash cards", word, py);
    for (const [word, py] of numberRows) add("flash cards", word, py);
    expect(readings.size).toBeGreaterThan(300);
    const differ = [...readings].filter(([, m]) => m.size > 1).map(([word, m]) => `${word}: ${[...m].map(([py, sheet]) => `${py} (${sheet})`).join(" / ")}`);
    expect(differ).toEqual([]);
    expect([...readings.get("太阳")!.keys()]).toEqual(["tài yáng"]);
    expect([...readings.get("熟悉")!.keys()]).toEqual(["shú xī"]);
  });
});
