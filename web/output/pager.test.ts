import { describe, expect, it } from "vitest";
import { pagerItems } from "./pager";

function show(page: number, count: number): string {
  return pagerItems(page, count)
    .map((it) => (it.kind === "page" ? String(it.page) : "…"))
    .join(" ");
}

describe("pagerItems", () => {
  it.each([
    [6, 10, "1 … 4 5 6 7 8 … 10"],
    [1, 3, "1 2 3"],
    [1, 1, "1"],
    [1, 10, "1 2 3 4 5 … 10"],
    [10, 10, "1 … 6 7 8 9 10"],
    [4, 7, "1 2 3 4 5 6 7"],
    [3, 7, "1 2 3 4 5 … 7"],
    [5, 7, "1 … 3 4 5 6 7"],
    [4, 8, "1 2 3 4 5 6 … 8"],
  ])("page %i of %i shows %s", (page, count, expected) => {
    expect(show(page, count)).toBe(expected);
  });

  it("never shows more than five numbered buttons between the ends", () => {
    for (let n = 1; n <= 30; n++) {
      for (let p = 1; p <= n; p++) {
        const pages = pagerItems(p, n).filter((i) => i.kind === "page").map((i) => (i as { page: number }).page);
        expect(pages).toContain(p);
        expect(pages[0]).toBe(1);
        expect(pages[pages.length - 1]).toBe(n);
        expect(pages.length).toBeLessThanOrEqual(7);
        expect([...pages].sort((a, b) => a - b)).toEqual(pages);
      }
    }
  });
});
