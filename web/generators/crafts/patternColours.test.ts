import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generateSheet } from "../../framework/document";
import { provideCjkFontBytes, resetCjkFontSlot } from "../../framework/fonts";
import { cjkFontBytesForTests, makePng, renderFirstPage, type Raster } from "../../framework/nodeSupport";
import { setImageFetch } from "../../framework/pictures";
import { drawnImages, pageOperators } from "../cognition/sheetReadBack";
import { resetPack, servePack } from "./craftTestSupport";
import { generatePatternColoringPdf, patternColoringDefaults } from "./patternColoring";

// The colours a parent sees on the printed page, read back from poppler's rendering of it and
// compared with the patterns as the design names them (not with the code's slot table).
const palette = ["#E74C3C", "#F39C12", "#F1C40F", "#27AE60", "#3498DB", "#9B59B6", "#E91E63", "#16A085"];
const cycleOf: Record<string, string> = { AB: "AB", ABC: "ABC", AABB: "AABB" };

const rgbOf = (hex: string) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

// The palette colour covering most of a picture's box, or null for a picture left uncoloured.
function colourIn(raster: Raster, box: { x: number; y: number; width: number; height: number }): string | null {
  const counts = new Map<string, number>();
  let total = 0;
  for (let y = Math.ceil(box.y) + 1; y < box.y + box.height - 1; y++) {
    for (let x = Math.ceil(box.x) + 1; x < box.x + box.width - 1; x++) {
      total++;
      const px = raster.at(x + 0.5, y + 0.5);
      if (Math.max(...px) - Math.min(...px) < 60) continue;  // white, grey or black line
      const near = palette.find((hex) => rgbOf(hex).every((c, i) => Math.abs(c - px[i]!) <= 24));
      if (near) counts.set(near, (counts.get(near) ?? 0) + 1);
    }
  }
  const [best] = [...counts].sort((a, b) => b[1] - a[1]);
  return best && best[1] > total * 0.15 ? best[0] : null;
}

// Pattern letters to the colours that fill them: one colour per letter, letters apart differ.
function letterFaults(pattern: string, colours: (string | null)[]): string[] {
  const faults: string[] = [];
  const byLetter = new Map<string, string | null>();
  colours.forEach((c, k) => {
    const letter = pattern[k % pattern.length]!;
    if (!byLetter.has(letter)) byLetter.set(letter, c);
    else if (byLetter.get(letter) !== c) faults.push(`slot ${k + 1} (${letter}) is ${c}, its letter's colour is ${byLetter.get(letter)}`);
  });
  const used = [...byLetter.values()];
  if (new Set(used).size !== used.length) faults.push(`two letters share a colour: ${used.join(" ")}`);
  return faults;
}

describe("pattern colouring, as printed", () => {
  const outline = '<svg xmlns="http://www.w3.org/2000/svg" width="72" height="72"><circle cx="36" cy="36" r="30" fill="none" stroke="#000" stroke-width="2"/></svg>';
  const colour = makePng(32, 32, (x, y) => (Math.hypot(x - 16, y - 16) < 12 ? [120, 120, 120, 255] : [0, 0, 0, 0]));
  const pack = servePack((path) => (path.endsWith(".svg") ? outline : colour));
  beforeAll(() => provideCjkFontBytes(cjkFontBytesForTests()));
  afterAll(() => {
    resetCjkFontSlot();
    setImageFetch(null);
  });

  it.each([
    ["AABB", true],
    ["AABB", false],
    ["AB", true],
    ["ABC", true],
  ])("%s (answer version %s): each row's colours follow the pattern", async (patternType, withAnswer) => {
    resetPack(pack);
    const cycles = 4;
    const params = { ...patternColoringDefaults, topic: "fruits", patternType, rows: 5, cycles, count: 1, withAnswer, seed: 7 };
    const { bytes } = await generateSheet(generatePatternColoringPdf, params);
    const [ops] = await pageOperators(bytes);
    const raster = await renderFirstPage(bytes);
    const pattern = cycleOf[patternType]!;
    const perRow = cycles * pattern.length;
    const rows = new Map<number, ReturnType<typeof drawnImages>>();
    for (const im of drawnImages(ops!)) {
      const key = Math.round(im.y + im.height / 2);
      rows.set(key, [...(rows.get(key) ?? []), im]);
    }
    const slotRows = [...rows.values()].filter((r) => r.length === perRow);
    expect(slotRows).toHaveLength(5);
    for (const row of slotRows) {
      const colours = row.sort((a, b) => a.x - b.x).map((im) => colourIn(raster, im));
      // The last two cycles are left to colour unless it is the answer version.
      const open = withAnswer ? 0 : 2 * pattern.length;
      const shown = colours.slice(0, perRow - open);
      expect(colours.slice(perRow - open)).toEqual(Array(open).fill(null));
      expect(shown.every((c) => c !== null), colours.join(" ")).toBe(true);
      expect(letterFaults(pattern, shown)).toEqual([]);
    }
  }, 120_000);
});
