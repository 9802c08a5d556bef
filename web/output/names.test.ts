import { describe, expect, it } from "vitest";
import { imageBaseName, imageFileNames, pdfFileName, printFileName, safeFileName } from "./names";

describe("output file names", () => {
  it.each([
    [false, "arithmetic-1765870000000.pdf", "arithmetic-1765870000000", "mirelo-arithmetic-1765870000000.pdf"],
    [true, "arithmetic-answer-1765870000000.pdf", "arithmetic-answer-1765870000000", "mirelo-arithmetic-answer-1765870000000.pdf"],
  ])("answer=%s", (answer, pdf, base, print) => {
    const t = 1765870000000;
    expect(pdfFileName("arithmetic", answer, t)).toBe(pdf);
    expect(imageBaseName("arithmetic", answer, t)).toBe(base);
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
