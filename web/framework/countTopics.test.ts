import { PDFDocument } from "pdf-lib";
import { describe, expect, it } from "vitest";
import {
  allCountTopicImageKeys,
  countTopicKeys,
  countTopicLabels,
  countTopicRows,
  diceDotLayout,
  drawDiceDots,
  pickCountTopic,
  pickDistinctCounts,
} from "./countTopics";
import { flashcardImageUrl } from "./pictures";
import { mulberry32 } from "./random";

describe("count-topic catalogue", () => {
  it("has 29 rows, 1,078 pool entries and 987 distinct keys, all in the picture table", () => {
    expect(countTopicKeys).toHaveLength(29);
    expect(countTopicKeys.slice(0, 3)).toEqual(["fruits", "vegetables", "wild-animals"]);
    expect(countTopicLabels["hand-gestures"]).toBe("手势动作");
    expect(countTopicRows.reduce((n, r) => n + r.pool.length, 0)).toBe(1078);
    const keys = allCountTopicImageKeys();
    expect(keys).toHaveLength(987);
    expect(keys.slice(0, 4)).toEqual(["apple", "watermelon", "cherry-blossom", "sun"]);
    expect(keys.filter((k) => !flashcardImageUrl(k))).toEqual([]);
  });

  it("keeps every pool free of repeats and holding its own start and end", () => {
    for (const row of countTopicRows) {
      expect(new Set(row.pool).size, row.key).toBe(row.pool.length);
      expect(row.pool, row.key).toContain(row.start);
      expect(row.pool, row.key).toContain(row.end);
    }
    const sizes = Object.fromEntries(countTopicRows.map((r) => [r.key, r.pool.length]));
    expect(sizes).toMatchObject({ fruits: 45, "wild-animals": 62, household: 82, body: 17, "hand-gestures": 13 });
    expect(countTopicRows.find((r) => r.key === "vehicles")!.pool.slice(0, 6)).toEqual([
      "automobile", "airplane", "bus", "fire-engine", "police-car", "ambulance",
    ]);
  });
});

describe("pickCountTopic", () => {
  it.each([
    [37, "school"],
    [-37, "school"],
    [0, "fruits"],
    [28, "hand-gestures"],
    [-(2 ** 31), countTopicKeys[2 ** 31 % 29]],
  ])("random with hash %d gives %s", (hash, key) => {
    expect(pickCountTopic(hash, "random").key).toBe(key);
  });

  it("takes a named topic and rejects an unknown one", () => {
    expect(pickCountTopic(5, "pets").key).toBe("pets");
    expect(() => pickCountTopic(5, "nope")).toThrow();
  });
});

describe("pickDistinctCounts", () => {
  const topic = pickCountTopic(0, "fruits");
  it("gives distinct counts when the range allows", () => {
    for (let seed = 1; seed < 50; seed++) {
      const picks = pickDistinctCounts(mulberry32(seed), topic, 2, 1, 7);
      expect(picks).toHaveLength(2);
      expect(picks[0]!.count).not.toBe(picks[1]!.count);
      expect(picks[0]!.slug).not.toBe(picks[1]!.slug);
    }
  });

  it("draws counts one by one when the range is too narrow", () => {
    const picks = pickDistinctCounts(mulberry32(3), topic, 5, 1, 2);
    expect(picks).toHaveLength(5);
    expect(picks.every((p) => p.count >= 1 && p.count <= 2)).toBe(true);
  });

  it("gives fewer picks than asked from a small pool", () => {
    const small = { ...topic, pool: ["apple", "pear"] };
    expect(pickDistinctCounts(mulberry32(1), small, 3, 1, 9)).toHaveLength(2);
  });
});

describe("dice dots", () => {
  it.each([
    [0, 0],
    [-3, 0],
    [1, 1],
    [9, 9],
  ])("diceDotLayout(%i) has %i dots", (n, len) => {
    expect(diceDotLayout(n)).toHaveLength(len);
  });

  it("lays out 10 as four rows of three, the last row with one dot, and 12 full", () => {
    const ten = diceDotLayout(10);
    expect(ten).toHaveLength(10);
    expect(new Set(ten.map(([, y]) => y)).size).toBe(4);
    expect(ten.filter(([, y]) => y === 0.8)).toEqual([[0.25, 0.8]]);
    expect(ten[0]).toEqual([0.25, 0.2]);
    const twelve = diceDotLayout(12);
    expect(twelve.filter(([, y]) => y === 0.8)).toHaveLength(3);
    expect(diceDotLayout(5)).toContainEqual([0.5, 0.5]);
  });

  it("draws dots of radius at least 2", async () => {
    const doc = await PDFDocument.create();
    const page = doc.addPage([100, 100]);
    const calls: { size?: number; x?: number; y?: number }[] = [];
    const original = page.drawCircle.bind(page);
    page.drawCircle = (o) => {
      calls.push(o ?? {});
      original(o);
    };
    drawDiceDots(page, 1, 50, 50, 20);
    drawDiceDots(page, 2, 50, 50, 100);
    const sizes = calls.map((c) => c.size!);
    expect(sizes).toHaveLength(3);
    [2, 7, 7].forEach((want, i) => expect(sizes[i]).toBeCloseTo(want, 9));
    expect(calls[1]!.x).toBeCloseTo(28, 9);
    expect(calls[1]!.y).toBeCloseTo(72, 9);
  });
});
