import { describe, expect, it } from "vitest";
import { imageBaseName, imageFileNames, pdfFileName, printFileName, safeFileName } from "./names";

describe("output file names", () => {
  it.each([
    [false, "口算练习", "口算练习-2026-12-16.pdf", "口算练习-2026-12-16", "mirelo-arithmetic-1797400000000.pdf"],
    [true, "口算练习", "口算练习-答案版-2026-12-16.pdf", "口算练习-答案版-2026-12-16", "mirelo-arithmetic-answer-1797400000000.pdf"],
    [false, "", "arithmetic-2026-12-16.pdf", "arithmetic-2026-12-16", "mirelo-arithmetic-1797400000000.pdf"],
    [false, "趣味/迷宫", "趣味_迷宫-2026-12-16.pdf", "趣味_迷宫-2026-12-16", "mirelo-arithmetic-1797400000000.pdf"],
  ])("answer=%s title=%j", (answer, title, pdf, base, print) => {
    const t = 1797400000000;
    const local = new Date(2026, 11, 16, 9, 30).getTime();
    expect(pdfFileName(title, "arithmetic", answer, local)).toBe(pdf);
    expect(imageBaseName(title, "arithmetic", answer, local)).toBe(base);
    expect(printFileName("arithmetic", answer, t)).toBe(print);
  });

  it.each([
    [1, "b.png", "b.png"],
    [9, "b-1.png", "b-9.png"],
    [12, "b-01.png", "b-12.png"],
    [100, "b-001.png", "b-100.png"],
  ])("%i images run from %s to %s", (count, first, last) => {
    const names = imageFileNames("b", count);
    expect(names).toHaveLength(count);
    expect(names[0]).toBe(first);
    expect(names[count - 1]).toBe(last);
    expect(new Set(names).size).toBe(count);
  });

  it("pads the tenth of twelve but not of nine-digit counts", () => {
    expect(imageFileNames("b", 12)[9]).toBe("b-10.png");
    expect(imageFileNames("b", 100)[9]).toBe("b-010.png");
  });
});

describe("safeFileName", () => {
  it.each([
    ["../x", ".._x"],
    ["a/b", "a_b"],
    ["C:\\x", "C__x"],
    ["..\\..\\evil", ".._.._evil"],
    ["..", "f"],
    ["...", "f"],
    ["  ", "f"],
    ["", "f"],
    ["tab\there", "tab_here"],
    ["春天的花 · 第1周", "春天的花 · 第1周"],
  ])("%j becomes %j", (name, safe) => {
    expect(safeFileName(name, "f")).toBe(safe);
  });
});
