import { describe, expect, it } from "vitest";
import { pageCountText } from "./pageCount";

describe("PageCountCaption text", () => {
  it.each([
    [3, undefined, "个", undefined, "共 3 页"],
    [3, 1, "个", undefined, "共 3 页（每页 1 个个）"],
    [3, 0, "张", undefined, "共 3 页（每页 1 个张）"],
    [3, 20, "题", undefined, "共 3 页 × 20 题 / 页 = 60 题"],
    [3, 20, "题", 60, "共 3 页 × 20 题 / 页 = 60 题"],
    [3, 20, "题", 50, "共 3 页 · 50 题（每页 20）"],
    [-2, undefined, "题", undefined, "共 0 页"],
    [2.9, 4.7, "张", undefined, "共 2 页 × 4 张 / 页 = 8 张"],
  ])("pages %d, perPage %s, unit %s, total %s", (pages, perPage, unit, total, want) => {
    expect(pageCountText(pages, unit, perPage, total)).toBe(want);
  });
});
