import { pinyin } from "pinyin-pro";
import { describe, expect, it } from "vitest";
import { poemRows } from "./poem75Data";
import { addToneMark } from "./pinyinSyllables";

// Tone marks checked against another library's readings of real characters: pinyin-pro gives each
// character both as plain syllable and tone number and as the syllable with its mark.
describe("tone marks", () => {
  // Characters of every rule: a, o, e first; iu and ui mark their last vowel; ü, üe; er; y- and w- forms.
  const rules = "刘贵绿女略虐鬼水球月学对走花说雪小好飞回六九北儿二鱼去句军云用穷窘捐我外为有要远";
  const text = rules + poemRows.map((r) => r[6]).join("").replace(/[^\u4e00-\u9fff]/gu, "");

  it("every reading of the poems' characters is marked as pinyin-pro marks it", () => {
    const numbered = pinyin(text, { toneType: "num", type: "array" });
    const marked = pinyin(text, { toneType: "symbol", type: "array" });
    expect(numbered).toHaveLength(marked.length);
    const faults: string[] = [];
    const seen = new Set<string>();
    numbered.forEach((n, i) => {
      const m = /^([a-zü]+)([1-4])$/u.exec(n);
      if (!m) return; // neutral tone: no mark
      seen.add(n);
      const got = addToneMark(m[1]!, Number(m[2]));
      if (got !== marked[i]) faults.push(`${[...text][i]} ${n}: ${got} ≠ ${marked[i]}`);
    });
    expect(faults).toEqual([]);
    expect(seen.size).toBeGreaterThan(500);
    for (const s of ["liu2", "gui4", "lü4", "lüe4", "er2", "qiong2"]) expect(seen.has(s), s).toBe(true);
  });

  it("a tone outside 1 to 4 leaves the syllable as it is", () => {
    for (const t of [0, 5, -1]) expect(addToneMark("hao", t)).toBe("hao");
  });
});
