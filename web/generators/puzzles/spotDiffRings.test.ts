import { beforeAll, describe, expect, it } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, makePng } from "../../framework/nodeSupport";
import { setImageFetch } from "../../framework/pictures";
import { pageOperators } from "../cognition/sheetReadBack";
import { makeSpotDiffPage, spotDiffDefaults, spotDiffGenerator } from "./spotDiff";

// The answer rings as the PDF draws them, against the design's geometry written out here: the
// lower panel is 495 × 225 pt at x 50 with its bottom at y 205, a difference at fractions (x, y)
// of it sits at (50 + 495x, 205 + 225y), and a ring of radius 22 (1.5 pt line) stays wholly
// inside the panel, pulled in from its edges by as little as that needs (a 1 pt margin).
const PANEL = { left: 50, bottom: 205, width: 495, height: 225 };
const RADIUS = 22;
const INSET = RADIUS + 1.5 / 2 + 1;
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const expectedCentre = ([x, y]: readonly [number, number]) => [
  clamp(PANEL.left + x * PANEL.width, PANEL.left + INSET, PANEL.left + PANEL.width - INSET),
  clamp(PANEL.bottom + y * PANEL.height, PANEL.bottom + INSET, PANEL.bottom + PANEL.height - INSET),
];

// Red 1.5 pt segments in drawing order; each ring is 12 chords whose 24 ends lie evenly round it,
// so the mean of the ends is its centre and their distance from it its radius.
function drawnRings(ops: string): { cx: number; cy: number; r: number }[] {
  const re = /0\.86 0\.15 0\.15 RG\n1\.5 w\n(?:\[\] 0 d\n)?(?:\d J\n)?(?:\S+ \S+ m\n)?(?:\d J\n)?(\S+) (\S+) m\n(\S+) (\S+) l\nS/g;
  const ends = [...ops.matchAll(re)].map((m) => [+m[1]!, +m[2]!, +m[3]!, +m[4]!]);
  const rings = [];
  for (let i = 0; i + 12 <= ends.length; i += 12) {
    const pts = ends.slice(i, i + 12).flatMap(([a, b, c, d]) => [[a!, b!], [c!, d!]]);
    const cx = pts.reduce((s, p) => s + p[0]!, 0) / pts.length;
    const cy = pts.reduce((s, p) => s + p[1]!, 0) / pts.length;
    rings.push({ cx, cy, r: Math.hypot(pts[0]![0]! - cx, pts[0]![1]! - cy) });
  }
  return rings;
}

beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  const png = makePng(4, 4, () => [30, 120, 200, 255]);
  setImageFetch(async () => new Response(png as BodyInit, { status: 200 }));
});

describe("spot-diff answer rings, read back from the PDF", () => {
  it.each(["starter", "medium", "expert"] as const)("%s: a ring of radius 22 round every difference, inside the lower panel", async (difficulty) => {
    for (const seed of [3, 17, 40]) {
      const p = { ...spotDiffDefaults, difficulty, seed, count: 1, withAnswer: true };
      const [ops] = await pageOperators(await spotDiffGenerator.generatePdf(p));
      const rings = drawnRings(ops!);
      const diffs = makeSpotDiffPage(p, 0).diffs;
      expect(rings, `seed ${seed}`).toHaveLength(diffs.length);
      diffs.forEach((d, k) => {
        const [X, Y] = expectedCentre(d.pos);
        const ring = rings[k]!;
        expect(Math.hypot(ring.cx - X!, ring.cy - Y!), `seed ${seed} difference ${k + 1}`).toBeLessThan(1e-3);
        expect(ring.r).toBeCloseTo(RADIUS, 3);
        expect(ring.cx - RADIUS).toBeGreaterThan(PANEL.left);
        expect(ring.cx + RADIUS).toBeLessThan(PANEL.left + PANEL.width);
        expect(ring.cy - RADIUS).toBeGreaterThan(PANEL.bottom);
        expect(ring.cy + RADIUS).toBeLessThan(PANEL.bottom + PANEL.height);
      });
    }
  });
});
