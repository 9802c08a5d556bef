import { beforeAll, describe, expect, it } from "vitest";
import { PDFDocument, type PDFFont } from "pdf-lib";
import { textWidth } from "../../framework/text";
import { pageOperators } from "../cognition/sheetReadBack";
import { cellTextPlacement, crossDashSpans, drawWritingCell, fitTextSize, type WritingCellStyle } from "./writingCell";
import { testDocFonts } from "../../framework/sheetTestHost";

let cjk: PDFFont;
beforeAll(async () => {
  ({ cjk } = await testDocFonts());
});

const style: WritingCellStyle = { outlineWidth: 1.2, outline: [0.23, 0.23, 0.23], crossWidth: 0.6, cross: [0.86, 0.71, 0.71] };

/** The dashed strokes of a page: dash pattern, start and end. */
async function dashedLines(draw: (page: ReturnType<PDFDocument["addPage"]>) => void) {
  const doc = await PDFDocument.create();
  draw(doc.addPage([595, 842]));
  const ops = (await pageOperators(await doc.save()))[0]!;
  const re = /(\S+) w\n\[(\S+) (\S+)\] 0 d\n\S+ \S+ m\n(\S+) (\S+) m\n(\S+) (\S+) l\nS/g;
  return [...ops.matchAll(re)].map((m) => ({ width: +m[1]!, dash: [+m[2]!, +m[3]!], from: [+m[4]!, +m[5]!], to: [+m[6]!, +m[7]!] }));
}

describe("writing cell", () => {
  it("draws the two arms through the middle, from 4 pt inside to 2 pt short of the far side, dashed 4 on 4 off", async () => {
    const lines = await dashedLines((page) => drawWritingCell(page, 50, 500, 40, style));
    expect(lines).toEqual([
      { width: 0.6, dash: [4, 4], from: [54, 520], to: [88, 520] },
      { width: 0.6, dash: [4, 4], from: [70, 504], to: [70, 538] },
    ]);
    // The dash pattern over that stroke gives the spans of crossDashSpans.
    expect(crossDashSpans(40).at(-1)).toEqual([36, 38]);
  });

  it("takes another dash pattern and arm insets where a sheet needs them", async () => {
    const lines = await dashedLines((page) => drawWritingCell(page, 0, 0, 60, { ...style, dash: [3, 2], armInsets: [0, 0] }));
    expect(lines.map((l) => [l.dash, l.from, l.to])).toEqual([
      [[3, 2], [0, 30], [60, 30]],
      [[3, 2], [30, 0], [30, 60]],
    ]);
  });

  it("a cell too small for an arm gets only its outline", async () => {
    expect(await dashedLines((page) => drawWritingCell(page, 0, 0, 5, style))).toEqual([]);
  });

  it("text shrinks in proportion to its width and is centred with its baseline from the font height", () => {
    expect(fitTextSize(cjk, "ma", 20, 100)).toBe(20);
    const size = fitTextSize(cjk, "zhuang", 40, 50);
    expect(textWidth(cjk, "zhuang", size)).toBeCloseTo(50, 6);
    const at = cellTextPlacement(cjk, "字", 10, 20, 40, 28);
    const h = cjk.heightAtSize(28);
    expect(at.baseline).toBeCloseTo(20 + 20 - h / 2 + 0.2 * h, 9);
    expect(at.x + at.width / 2).toBeCloseTo(30, 9);
  });
});
