import { describe, expect, it } from "vitest";
import { storedWorksheetFields } from "./worksheet";

describe("the worksheet fields read back from storage", () => {
  it.each([
    [{}, { withAnswer: false, childName: "", decorate: true, seed: 1 }],
    [{ withAnswer: true, childName: "小明", decorate: false, seed: 9.8 }, { withAnswer: true, childName: "小明", decorate: false, seed: 9 }],
    [{ withAnswer: "true", childName: 12, decorate: 0, seed: "4" }, { withAnswer: false, childName: "", decorate: true, seed: 1 }],
  ])("%j reads as %j", (stored, want) => {
    expect(storedWorksheetFields(stored)).toEqual(want);
  });

  it("cuts the name by characters, twelve unless the sheet says otherwise", () => {
    const name = "😀".repeat(15);
    expect(storedWorksheetFields({ childName: name }).childName).toBe("😀".repeat(12));
    expect(storedWorksheetFields({ childName: "一二三四五六" }, 4).childName).toBe("一二三四");
  });
});
