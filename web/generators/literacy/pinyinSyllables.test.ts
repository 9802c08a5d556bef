import { describe, expect, it } from "vitest";
import { addToneMark, isWellFormedSyllable, mandarinSyllables, splitSyllable, standardFinals, standardInitials, stripTone } from "./pinyinSyllables";

describe("addToneMark", () => {
  it.each([
    ["gui", 3, "guǐ"],
    ["liu", 3, "liǔ"],
    ["xue", 3, "xuě"],
    ["ou", 3, "ǒu"],
    ["ü", 3, "ǚ"],
    ["lü", 4, "lǜ"],
    ["nüe", 4, "nüè"],
    ["m", 3, "m"],
    ["zhuang", 1, "zhuāng"],
    ["hao", 2, "háo"],
    ["ma", 0, "ma"],
  ])("%s with tone %i is %s", (s, t, want) => {
    expect(addToneMark(s, t)).toBe(want);
  });
});

describe("splitSyllable", () => {
  it.each([
    ["zhāng", "zh", "āng"],
    ["yuè", "y", "uè"],
    ["ài", "", "ài"],
    ["shī", "sh", "ī"],
    ["ǚ", "", "ǚ"],
  ])("%s splits into %s + %s", (s, initial, final) => {
    expect(splitSyllable(s)).toEqual({ initial, final });
  });
});

describe("isWellFormedSyllable", () => {
  it("accepts marked and neutral syllables of the table", () => {
    for (const s of ["māo", "lǘ", "nǚ", "jú", "xué", "yuán", "er", "shi", "ér", "zhuō", "qióng"]) expect(isWellFormedSyllable(s)).toBe(true);
  });

  it.each([
    ["gúi", "mark on the wrong vowel"],
    ["jǚ", "ü after j written with dots"],
    ["lu\u0308", "decomposed ü"],
    ["ma\u0304o", "combining macron"],
    ["biang", "not a syllable"],
    ["māó", "two marks"],
    ["zhi4", "tone digit"],
    ["", "empty"],
  ])("rejects %j (%s)", (s) => {
    expect(isWellFormedSyllable(s)).toBe(false);
  });

  it("the tables hold the usual counts", () => {
    expect(standardInitials).toHaveLength(23);
    expect(standardFinals).toHaveLength(24);
    expect(mandarinSyllables.size).toBeGreaterThan(395);
    expect(stripTone("lǜ")).toEqual({ plain: "lü", tone: 4 });
  });
});
