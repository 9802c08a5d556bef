import { beforeAll, describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { numberTrailDefaults, numberTrailGenerator, numberTrailTopics } from "./numberTrail";
import { drawnImages, pageOperators, strokedLines, type DrawnImage } from "./sheetReadBack";

// A trail line that runs over a third picture looks as if it joined it. Checked on what the
// PDF draws: every trail line against every picture square on the page.

vi.setConfig({ testTimeout: 300_000, hookTimeout: 60_000 });

useSheetTestHost();
beforeAll(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
});

type Line = { x1: number; y1: number; x2: number; y2: number };

/** Whether the straight line passes through the rectangle (sampled finely: a line over a picture covers some of it). */
function crossesPicture(l: Line, r: DrawnImage): boolean {
  for (let k = 0; k <= 400; k++) {
    const x = l.x1 + ((l.x2 - l.x1) * k) / 400;
    const y = l.y1 + ((l.y2 - l.y1) * k) / 400;
    if (x > r.x && x < r.x + r.width && y > r.y && y < r.y + r.height) return true;
  }
  return false;
}
const centredOn = (r: DrawnImage, x: number, y: number) => Math.abs(r.x + r.width / 2 - x) < 0.01 && Math.abs(r.y + r.height / 2 - y) < 0.01;

export function linesOverPictures(ops: string): string[] {
  const lines = strokedLines(ops, "0.3 0.32 0.38");
  const images = drawnImages(ops);
  const out: string[] = [];
  for (const l of lines)
    for (const r of images) {
      if (centredOn(r, l.x1, l.y1) || centredOn(r, l.x2, l.y2)) continue;
      if (crossesPicture(l, r)) out.push(`line ${l.x1.toFixed(0)},${l.y1.toFixed(0)}→${l.x2.toFixed(0)},${l.y2.toFixed(0)} over the picture at ${r.x.toFixed(0)},${r.y.toFixed(0)}`);
    }
  return out;
}

describe("number-trail lines join only their two pictures", () => {
  it("the check sees a line over a picture", () => {
    const ops = [
      "0.3 0.32 0.38 RG\n0.9 w\n[] 0 d\n1 J\n0 0 m\n100 0 l\nS",
      "1 0 0 1 40 -5 cm\n1 0 0 1 0 0 cm\n10 0 0 10 0 0 cm\n1 0 0 1 0 0 cm\n/Image-1 Do",
    ].join("\n");
    expect(linesOverPictures(ops)).toHaveLength(1);
    expect(linesOverPictures(ops.replace("40 -5", "40 5"))).toEqual([]);
  });

  const cases = [4, 6, 9].flatMap((boards) => [3, 4, 5, 6].map((trailLength) => [boards, trailLength] as const));
  it.each(cases)("%i boards of %i: no answer line and no dashed example over a third picture, 40 documents", async (boards, trailLength) => {
    const bad: string[] = [];
    let lines = 0;
    for (let seed = 1; seed <= 40; seed++) {
      const topic = seed % 4 === 0 ? numberTrailTopics[seed % numberTrailTopics.length]!.key : "random";
      for (const withAnswer of [true, false]) {
        const params = { ...numberTrailDefaults, boards, trailLength, seed, topic, withAnswer, count: 2 };
        const ops = await pageOperators(await numberTrailGenerator.generatePdf(params));
        ops.forEach((o, page) => {
          lines += strokedLines(o, "0.3 0.32 0.38").length;
          for (const f of linesOverPictures(o)) bad.push(`seed ${seed} ${withAnswer ? "answer" : "example"} page ${page + 1}: ${f}`);
        });
      }
    }
    // Answer pages draw every board's trail, the others the example on board 0.
    expect(lines).toBe(40 * 2 * (boards + 1) * (trailLength - 1));
    expect(bad.slice(0, 10)).toEqual([]);
  });
});
