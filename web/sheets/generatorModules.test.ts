import { describe, expect, it } from "vitest";
import { builderModulePath, loadBuilder, loadEveryBuilder } from "./generatorModules";
import { generators } from "./registry";

describe("builder modules by code", () => {
  it("load every registered sheet's builder alone, building with the record's own function", async () => {
    const codes = Object.keys(generators);
    expect(codes.length).toBe(40);
    expect(codes.filter((code) => !builderModulePath(code))).toEqual([]);
    for (const code of codes) {
      const builder = await loadBuilder(code);
      expect(builder?.code).toBe(code);
      expect(builder?.generatePdf).toBe(generators[code]!.generatePdf);
      // a builder module carries no panel or preview
      expect(Object.keys(builder!).sort()).toEqual(["code", "generatePdf"]);
    }
  });

  it("know no builder for a code that is not registered", async () => {
    expect(builderModulePath("no-such-sheet")).toBeNull();
    expect(await loadBuilder("no-such-sheet")).toBeNull();
  });

  it("load every builder module at once, each the one a code finds", async () => {
    await expect(loadEveryBuilder()).resolves.toBeUndefined();
    const paths = Object.keys(generators).map(builderModulePath).filter((p): p is string => p !== null);
    expect(new Set(paths).size).toBe(40);
    expect(paths.every((p) => p.endsWith("Pdf.ts"))).toBe(true);
  });
});
