import { describe, expect, it } from "vitest";
import type { PreviewProps } from "./contract";
import { PdfPreview } from "./PdfPreview";
import { sheetGenerator } from "./sheetRecord";

type P = { seed: number; n: number };
const generatePdf = async () => new Uint8Array([1]);
const Panel = () => null;
const base = { code: "demo", title: "示例", defaultParams: { seed: 1, n: 2 }, ParamsPanel: Panel, getPageCount: (p: P) => p.n, generatePdf };

describe("the generator record", () => {
  it("keeps what it is given and previews the sheet's own builder on A4", () => {
    const g = sheetGenerator<P>({ ...base, answerKey: "withSolution" });
    expect(g).toMatchObject({ code: "demo", title: "示例", defaultParams: { seed: 1, n: 2 }, ParamsPanel: Panel, generatePdf, answerKey: "withSolution" });
    expect(g.getPageCount({ seed: 1, n: 5 })).toBe(5);
    const preview = g.Preview as (props: PreviewProps<P>) => { type: unknown; props: Record<string, unknown> };
    const shown = preview({ params: { seed: 3, n: 1 }, page: 2 });
    expect(shown.type).toBe(PdfPreview);
    expect(shown.props).toEqual({ code: "demo", generatePdf, params: { seed: 3, n: 1 }, page: 2 });
  });

  it("a sheet without an answer version has no answer key at all", () => {
    expect("answerKey" in sheetGenerator<P>(base)).toBe(false);
  });
});
