import { describe, expect, it } from "vitest";
import { allCountTopicImageKeys, countTopicRows } from "./countTopics";
import { flashcardImageUrls } from "./pictures";
import { countTopicItems, hasChineseName, slugNameOverrides, slugNames, slugToChinese } from "./pictureNames";

const noName = [
  "dna", "dvd", "man-in-manual-wheelchair", "man-in-manual-wheelchair-facing-right", "man-in-motorized-wheelchair",
  "man-in-motorized-wheelchair-facing-right", "man-with-white-cane", "man-with-white-cane-facing-right", "new-button",
  "ng-button", "ok-button", "p-button", "person-in-manual-wheelchair", "person-in-manual-wheelchair-facing-right",
  "person-in-motorized-wheelchair", "person-in-motorized-wheelchair-facing-right", "person-with-white-cane",
  "person-with-white-cane-facing-right", "sos-button", "sport-utility-vehicle", "up-button", "vs-button",
  "woman-in-manual-wheelchair", "woman-in-manual-wheelchair-facing-right", "woman-in-motorized-wheelchair",
  "woman-in-motorized-wheelchair-facing-right", "woman-with-white-cane", "woman-with-white-cane-facing-right",
];

describe("picture name dictionaries", () => {
  it("names every picture key but the 28 left out, each with a short name", () => {
    const keys = [...flashcardImageUrls.keys()];
    expect(Object.keys(slugNames)).toHaveLength(2019);
    expect(keys.filter((k) => !(k in slugNames)).sort()).toEqual([...noName].sort());
    for (const [key, name] of Object.entries(slugNames)) {
      expect(flashcardImageUrls.has(key), key).toBe(true);
      expect(name.trim().length, key).toBeGreaterThan(0);
      expect([...name].length, key).toBeLessThanOrEqual(12);
      expect(name, key).not.toBe(key);
    }
  });

  it("keeps 107 corrections, each for a named picture and differing from its base name", () => {
    expect(Object.keys(slugNameOverrides)).toHaveLength(107);
    for (const [key, name] of Object.entries(slugNameOverrides)) {
      expect(slugNames[key], key).toBeDefined();
      expect(name).not.toBe(slugNames[key]);
    }
  });

  it.each([
    ["pig", "小猪"],
    ["apple", "苹果"],
    ["sport-utility-vehicle", "sport-utility-vehicle"],
    ["no-such-picture", "no-such-picture"],
    ["constructor", "constructor"],
    ["bus", "公交车"],
    ["hulusi", "葫芦丝"],
  ])("slugToChinese(%s) is %s", (key, zh) => {
    expect(slugToChinese(key)).toBe(zh);
  });

  it("names every catalogue picture in Chinese except the one without an entry", () => {
    const unnamed = allCountTopicImageKeys().filter((k) => !hasChineseName(k));
    expect(unnamed).toEqual(["sport-utility-vehicle"]);
  });

  it("turns a count topic's pool into named items, in pool order, a new list each call", () => {
    const pool = countTopicRows.find((r) => r.key === "instruments")!.pool;
    const a = countTopicItems("instruments");
    const b = countTopicItems("instruments");
    expect(a.map((i) => i.slug)).toEqual([...pool]);
    expect(a).toEqual(b);
    expect(a).not.toBe(b);
    a[0]!.zh = "changed";
    expect(countTopicItems("instruments")[0]!.zh).toBe(slugToChinese(pool[0]!));
  });
});
