import { describe, expect, it } from "vitest";
import { mulberry32, newSeed, pageSeed, pickByHash, poolWindow, randInt, seedOr1, shuffle, themeHash, toInt32 } from "./random";

const take = (rng: () => number, n: number) => Array.from({ length: n }, () => rng());

function counting(rng: () => number) {
  let draws = 0;
  return { rng: () => (draws++, rng()), draws: () => draws };
}

describe("mulberry32", () => {
  it.each([
    [1, [0.6270739405881613, 0.002735721180215478, 0.5274470399599522]],
    [7919, [0.6900994984898716, 0.7416439699009061, 0.37708328501321375]],
  ])("seed %i gives the published vector", (seed, vector) => {
    expect(take(mulberry32(seed), 3)).toEqual(vector);
  });

  it("treats seeds 2^32 apart as the same and accepts negative seeds", () => {
    expect(take(mulberry32(5 + 2 ** 32), 5)).toEqual(take(mulberry32(5), 5));
    expect(take(mulberry32(-1), 5)).toEqual(take(mulberry32(2 ** 32 - 1), 5));
    const negative = take(mulberry32(-123456), 100);
    expect(negative.every((u) => u >= 0 && u < 1)).toBe(true);
  });

  it("reduces to signed 32 bits by wrap-around", () => {
    expect(toInt32(2 ** 31)).toBe(-(2 ** 31));
    expect(toInt32(2 ** 32 + 7)).toBe(7);
    expect(toInt32(-(2 ** 31) - 1)).toBe(2 ** 31 - 1);
    expect(toInt32(65535 * 7919 * 37)).toBe((65535 * 7919 * 37) | 0);
  });
});

describe("shuffle and randInt", () => {
  it("shuffles 0..9 with seed 1 as published and leaves the input alone", () => {
    const input = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];
    const { rng, draws } = counting(mulberry32(1));
    expect(shuffle(input, rng)).toEqual([7, 8, 3, 2, 1, 5, 9, 4, 0, 6]);
    expect(draws()).toBe(9);
    expect(input).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  it.each([[[]], [["only"]]])("returns a copy of %j without drawing", (list) => {
    const { rng, draws } = counting(mulberry32(3));
    const out = shuffle(list, rng);
    expect(out).toEqual(list);
    expect(out).not.toBe(list);
    expect(draws()).toBe(0);
  });

  it("randInt(3, 3) gives 3 but still draws once", () => {
    const { rng, draws } = counting(mulberry32(9));
    expect([randInt(rng, 3, 3), randInt(rng, 3, 3)]).toEqual([3, 3]);
    expect(draws()).toBe(2);
  });

  it("randInt covers the whole closed range", () => {
    const rng = mulberry32(42);
    const seen = new Set(Array.from({ length: 500 }, () => randInt(rng, -2, 2)));
    expect([...seen].sort()).toEqual([-1, -2, 0, 1, 2].sort());
  });
});

describe("pickByHash and page seeds", () => {
  const items = ["a", "b", "c", "d", "e"];
  it.each([
    [0, "a"],
    [7, "c"],
    [-7, "c"],
    [2 ** 32 + 3, "d"],
    // |−2^31| is 2^31, and 2^31 mod 5 = 3
    [-(2 ** 31), "d"],
    [2 ** 31, "d"],
  ])("hash %d picks %s", (hash, want) => {
    expect(pickByHash(hash, items)).toBe(want);
  });

  it("computes the page conventions, seed 0 acting as 1", () => {
    expect(pageSeed(5, 2)).toBe(5 * 7919 + 2 * 131);
    expect(themeHash(5, 2)).toBe(5 * 37 + 2 * 101);
    expect(pageSeed(0, 1)).toBe(pageSeed(1, 1));
    expect(themeHash(undefined, 3)).toBe(themeHash(1, 3));
    expect(seedOr1(0)).toBe(1);
    expect(seedOr1(Number.NaN)).toBe(1);
  });
});

describe("poolWindow", () => {
  const pool = Array.from({ length: 13 }, (_, i) => i);
  it("walks the published example, the seam repeating a key", () => {
    expect([0, 1, 2, 3].map((p) => poolWindow(pool, 6, 7919, p))).toEqual([
      [1, 7, 6, 10, 3, 9],
      [0, 5, 2, 11, 4, 12],
      [8, 8, 1, 10, 5, 2],
      [0, 9, 12, 11, 3, 4],
    ]);
  });

  it("holds k keys for k ≤ n and can hold fewer for k > n", () => {
    for (let p = 0; p < 10; p++) expect(poolWindow(pool, 13, 11, p)).toHaveLength(13);
    const small = [1, 2, 3];
    expect(poolWindow(small, 8, 5, 0).length).toBeLessThan(8);
  });
});

describe("newSeed", () => {
  it("takes the low 16 bits of the clock and is never 0", () => {
    expect(newSeed(65536 * 1000)).toBe(1);
    expect(newSeed(65536 * 3 + 77)).toBe(77);
    for (let t = 1_700_000_000_000; t < 1_700_000_000_000 + 70_000; t += 1) {
      const s = newSeed(t);
      if (s < 1 || s > 65535) throw new Error(`bad seed ${s} at ${t}`);
    }
    expect(newSeed()).toBeGreaterThan(0);
  });
});
