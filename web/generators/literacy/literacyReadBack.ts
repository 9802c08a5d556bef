import { pageOperators } from "../cognition/sheetReadBack";

// Reading the literacy sheets back from their content streams: every text shown, with its
// colour, size and baseline start, for checks that pdf.js's merged text runs cannot make.

export interface ShownText {
  rgb: string;
  size: number;
  x: number;
  y: number;
  /** Number of glyphs (two hex bytes each in the CJK font, one in Helvetica). */
  hex: string;
}

export async function shownTexts(bytes: Uint8Array): Promise<ShownText[][]> {
  const re = /(\S+ \S+ \S+) rg\n\/\S+ (\S+) Tf\n\S+ TL\n1 0 0 1 (\S+) (\S+) Tm\n<([0-9A-Fa-f]*)> Tj/g;
  return (await pageOperators(bytes)).map((ops) =>
    [...ops.matchAll(re)].map((m) => ({ rgb: m[1]!, size: +m[2]!, x: +m[3]!, y: +m[4]!, hex: m[5]! })),
  );
}

export const cjkGlyphCount = (t: ShownText) => t.hex.length / 4;
