import { describe, expect, it } from "vitest";
import type { PreviewProps } from "../framework/contract";
import { PdfPreview } from "../framework/PdfPreview";
import { generatorTable, generators, getGenerator, hasGenerator } from "./registry";

describe("registry", () => {
  it("keeps the forty codes in catalogue order with their answer keys", () => {
    expect(generatorTable).toHaveLength(40);
    expect(new Set(generatorTable.map((r) => r.code)).size).toBe(40);
    expect(generatorTable[0]).toEqual({ code: "arithmetic", title: "口算练习", answerKey: "withAnswer" });
    expect(generatorTable[39]!.code).toBe("picture-memory");
    const keys = generatorTable.map((r) => r.answerKey ?? "none");
    expect(keys.filter((k) => k === "withAnswer")).toHaveLength(30);
    expect(keys.filter((k) => k === "withSolution")).toHaveLength(2);
    expect(keys.filter((k) => k === "none")).toHaveLength(8);
  });

  it("registers only built generators, in table order, matching their table rows", () => {
    const codes = Object.keys(generators);
    expect(codes).toContain("arithmetic");
    const order = generatorTable.map((r) => r.code).filter((c) => codes.includes(c));
    expect(codes).toEqual(order);
    for (const code of codes) {
      const g = getGenerator(code)!;
      const row = generatorTable.find((r) => r.code === code)!;
      expect([g.code, g.title, g.answerKey]).toEqual([row.code, row.title, row.answerKey]);
      expect(g.defaultParams.seed).toBe(1);
      if (g.answerKey) expect((g.defaultParams as Record<string, unknown>)[g.answerKey]).toBe(false);
    }
  });

  it.each(["constructor", "toString", "__proto__", "hasOwnProperty", "maze-unknown", ""])(
    "%j is no generator",
    (code) => {
      expect(hasGenerator(code)).toBe(false);
      expect(getGenerator(code)).toBeNull();
    },
  );

  it("finds a registered code", () => {
    expect(hasGenerator("arithmetic")).toBe(true);
    expect(getGenerator("arithmetic")?.title).toBe("口算练习");
  });

  // The window's worker builds a preview by the code it is handed: a wrong one shows another sheet.
  it("gives every generator's preview its own code and builder", () => {
    for (const g of Object.values(generators)) {
      const shown = (g.Preview as (p: PreviewProps<unknown>) => { type: unknown; props: Record<string, unknown> })({ params: g.defaultParams, page: 1 });
      expect([g.code, shown.type, shown.props.code, shown.props.generatePdf === g.generatePdf]).toEqual([g.code, PdfPreview, g.code, true]);
    }
  });
});
