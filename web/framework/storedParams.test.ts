import { describe, expect, it } from "vitest";
import { storedInt, storedSeed } from "./storedParams";

describe("reading stored params back", () => {
  it.each([
    [7, 7],
    [7.5, 8],
    [7.49, 7],
    [-3, 1],
    [99, 10],
    ["7", 5],
    [Number.NaN, 5],
    [Number.POSITIVE_INFINITY, 5],
    [undefined, 5],
    [null, 5],
  ])("storedInt(%j) in [1, 10], fallback 5, is %j", (value, want) => {
    expect(storedInt(value, 1, 10, 5)).toBe(want);
  });

  it("keeps even the fallback inside the range", () => {
    expect(storedInt("x", 1, 10, 50)).toBe(10);
    expect(storedInt(undefined, 3, 6, 0)).toBe(3);
  });

  it.each([
    [42, 42],
    [42.9, 42],
    [-3.7, -3],
    [0, 0],
    ["5", 1],
    [Number.NaN, 1],
    [undefined, 1],
  ])("storedSeed(%j) is %j", (value, want) => {
    expect(storedSeed(value)).toBe(want);
  });
});
