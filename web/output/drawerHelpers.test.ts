import { describe, expect, it } from "vitest";
import { hasSeed, localDateString, withAnswerKey, withNewSeed } from "./drawerHelpers";

describe("seed helpers", () => {
  it.each([
    [{ seed: 3 }, true],
    [{ seed: 0 }, true],
    [{ seed: "3" }, false],
    [{ pages: 2 }, false],
    [null, false],
    [[1], false],
    [5, false],
  ])("hasSeed(%j) is %s", (params, expected) => {
    expect(hasSeed(params)).toBe(expected);
  });

  it("withNewSeed copies the params with a fresh seed and leaves the original alone", () => {
    const params = { seed: 1, pages: 2, ops: ["+"] };
    const next = withNewSeed(params, () => 4242);
    expect(next).toEqual({ seed: 4242, pages: 2, ops: ["+"] });
    expect(params.seed).toBe(1);
    expect(next).not.toBe(params);
  });

  it("withNewSeed draws seeds from 1 to 65535 by default", () => {
    for (let i = 0; i < 20; i++) {
      const { seed } = withNewSeed({ seed: 1 });
      expect(Number.isInteger(seed)).toBe(true);
      expect(seed).toBeGreaterThanOrEqual(1);
      expect(seed).toBeLessThanOrEqual(65535);
    }
  });

  it.each([[{ pages: 2 }], [null], [7]])("withNewSeed leaves %j unchanged", (params) => {
    expect(withNewSeed(params, () => 9)).toBe(params);
  });
});

describe("withAnswerKey", () => {
  it.each([
    ["withAnswer", { seed: 1, withAnswer: false }, { seed: 1, withAnswer: true }],
    ["withSolution", { seed: 1, withSolution: false }, { seed: 1, withSolution: true }],
  ])("sets %s to true on a copy", (answerKey, params, expected) => {
    const next = withAnswerKey({ answerKey }, params);
    expect(next).toEqual(expected);
    expect(next).not.toBe(params);
    expect(Object.values(params)).toContain(false);
  });

  it("leaves the params alone without an answer key, a generator or an object", () => {
    const params = { seed: 1 };
    expect(withAnswerKey({}, params)).toBe(params);
    expect(withAnswerKey(null, params)).toBe(params);
    expect(withAnswerKey({ answerKey: "withAnswer" }, null)).toBeNull();
  });
});

describe("localDateString", () => {
  it.each([
    [new Date(2026, 5, 7, 23, 59), "2026-06-07"],
    [new Date(2026, 11, 31, 0, 0), "2026-12-31"],
    [new Date(987, 0, 1), "0987-01-01"],
  ])("%s reads %s", (date, expected) => {
    expect(localDateString(date)).toBe(expected);
  });
});
