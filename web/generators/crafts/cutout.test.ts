import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generateSheet } from "../../framework/document";
import { provideCjkFontBytes, resetCjkFontSlot } from "../../framework/fonts";
import { cjkFontBytesForTests, makePng, readPdf } from "../../framework/nodeSupport";
import { flashcardImageUrl, setImageFetch } from "../../framework/pictures";
import { cutLinePolygons, distanceField, douglasPeucker, polygonToSvgPath, simplifyClosed, type Point } from "./contour";
import { cutoutPageCount, generateCutoutPdf, normalizeCutoutParams, planCutoutPage, scissorsCentre, stickerBox, stickerCells } from "./cutout";
import { cutoutTopics } from "./cutoutData";
import { resetPack, servePack } from "./craftTestSupport";
import { drawnImages, overlaps, pageOperators } from "../cognition/sheetReadBack";
import { decodePng, pictureToPixels, type RgbaImage } from "./pixels";

const layouts = [2, 4, 6] as const;

function segmentDistance(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len = dx * dx + dy * dy;
  const t = len === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len));
  return Math.hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

function inside(p: Point, poly: readonly Point[]): boolean {
  let c = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const a = poly[i]!;
    const b = poly[j]!;
    if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) c = !c;
  }
  return c;
}

/**
 * Checks the cut lines of a picture drawn k pt per px: every opaque pixel inside a line, and every
 * line at least 5 pt from every point of every opaque pixel (boundary pixels suffice).
 */
function checkCutLines(image: RgbaImage, k: number): number {
  const contour = cutLinePolygons(image, k, 6);
  expect(contour).not.toBeNull();
  const polys = contour!.polygons.map((poly) => poly.map((p) => ({ x: p.x * k, y: p.y * k })));
  const { width: w, height: h, data } = image;
  const opaque = (x: number, y: number) => x >= 0 && y >= 0 && x < w && y < h && data[(y * w + x) * 4 + 3]! > 64;
  let nearest = Infinity;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (!opaque(x, y)) continue;
      const centre = { x: (x + 0.5) * k, y: (y + 0.5) * k };
      expect(polys.some((poly) => inside(centre, poly))).toBe(true);
      if (opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) && opaque(x, y + 1)) continue;
      for (const poly of polys) {
        for (let i = 0; i < poly.length; i++) {
          // distance to the pixel's square: to its centre less half its diagonal
          const d = segmentDistance(centre, poly[i]!, poly[(i + 1) % poly.length]!) - (k * Math.SQRT2) / 2;
          if (d < nearest) nearest = d;
        }
      }
    }
  }
  expect(nearest).toBeGreaterThanOrEqual(5);
  return nearest;
}

const shape = (w: number, h: number, on: (x: number, y: number) => boolean) => decodePng(makePng(w, h, (x, y) => (on(x, y) ? [200, 80, 40, 255] : [0, 0, 0, 0])));

const synthetic: [string, RgbaImage][] = [
  ["notched C", shape(60, 60, (x, y) => Math.hypot(x - 30, y - 30) < 24 && !(x > 30 && Math.abs(y - 30) < 3))],
  ["ring with a hole", shape(60, 60, (x, y) => Math.abs(Math.hypot(x - 30, y - 30) - 18) < 5)],
  ["thin diagonal", shape(64, 64, (x, y) => Math.abs(x - y) < 1 && x > 4 && x < 60)],
  ["triangle", shape(50, 50, (x, y) => y > 5 && y < 45 && Math.abs(x - 25) < (y - 5) * 0.5)],
  ["two parts far apart", shape(80, 40, (x, y) => Math.hypot(x - 12, y - 20) < 8 || Math.hypot(x - 68, y - 20) < 8)],
  ["no transparency", shape(40, 30, () => true)],
];

describe("cut lines", () => {
  it.each(synthetic.flatMap(([name, img]) => layouts.map((n) => [name, n, img] as const)))("%s at %i a page keep 5 pt from the picture", (_name, n, img) => {
    const box = stickerBox(stickerCells(n)[0]!, 256, 256);
    // the synthetic shapes stand for a 256 px picture drawn at the layout's size
    checkCutLines(img, box.width / 256);
  });

  it("gives no line for fewer than 50 visible pixels", () => {
    expect(cutLinePolygons(shape(40, 40, (x, y) => x < 7 && y < 7), 0.5, 6)).toBeNull();
    expect(cutLinePolygons(shape(40, 40, (x, y) => x < 8 && y < 8), 0.5, 6)).not.toBeNull();
  });

  it("joins parts closer than twice the offset into one line and keeps far parts apart", () => {
    const near = shape(60, 30, (x, y) => (x < 20 || x > 28) && y > 5 && y < 25);
    expect(cutLinePolygons(near, 0.5, 6)!.polygons).toHaveLength(1);
    const far = shape(120, 30, (x, y) => (x < 20 || x > 60) && y > 5 && y < 25);
    expect(cutLinePolygons(far, 0.5, 6)!.polygons).toHaveLength(2);
  });

  const pack = fileURLToPath(new URL("../../../build/content/", import.meta.url));
  const keys = ["lion", "giraffe", "octopus", "bicycle", "spider", "cactus", "snowflake", "scissors"];
  it.skipIf(!existsSync(pack))("keeps 5 pt from real pictures of the pack in all three layouts", () => {
    for (const key of keys) {
      const path = new URL(flashcardImageUrl(key)!).pathname.replace(/^\//, "");
      const px = pictureToPixels(new Uint8Array(readFileSync(pack + path)))!;
      for (const n of layouts) checkCutLines(px, stickerBox(stickerCells(n)[0]!, px.width, px.height).width / px.width);
    }
  });
});

describe("contour helpers", () => {
  it("computes exact squared distances", () => {
    const w = 9;
    const h = 7;
    const mask = new Uint8Array(w * h);
    mask[2 * w + 3] = 1;
    mask[5 * w + 7] = 1;
    const d = distanceField(mask, w, h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        expect(d[y * w + x]).toBe(Math.min((x - 3) ** 2 + (y - 2) ** 2, (x - 7) ** 2 + (y - 5) ** 2));
      }
    }
  });

  it("simplifies within the tolerance and writes SVG paths with two decimals", () => {
    const line = [0, 1, 2, 3, 4].map((x) => ({ x, y: x === 2 ? 0.2 : 0 }));
    expect(douglasPeucker(line, 0.5)).toEqual([line[0], line[4]]);
    expect(douglasPeucker(line, 0.1)).toHaveLength(3);
    const square = [
      { x: 0, y: 0 },
      { x: 5, y: 0 },
      { x: 10, y: 0 },
      { x: 10, y: 10 },
      { x: 0, y: 10 },
    ];
    expect(simplifyClosed(square, 0.5)).toHaveLength(4);
    expect(polygonToSvgPath([{ x: 1, y: 2.005 }, { x: 3.1, y: 4 }])).toBe("M 1.00 2.00 L 3.10 4.00 Z");
    expect(polygonToSvgPath([])).toBe("");
  });
});

describe("sticker sheet", () => {
  it("counts pages from the pool and the stickers a page, clamping stored values", () => {
    expect(cutoutPageCount(normalizeCutoutParams({}))).toBe(3);
    expect(cutoutPageCount({ ...normalizeCutoutParams({}), perPage: 6, count: 9 })).toBe(2);
    expect(normalizeCutoutParams({ topic: "pets", perPage: 5, count: 99, dashStyle: "zig" } as never)).toMatchObject({
      perPage: 4,
      count: 5,
      dashStyle: "regular",
    });
  });

  it("windows the topic's own pool, crossing into the next shuffle on the last page", () => {
    const p = { ...normalizeCutoutParams({ topic: "pets" }), count: 5 };
    const seen = [0, 1, 2, 3].flatMap((i) => planCutoutPage(p, i).slugs);
    expect(new Set(seen).size).toBe(16);
    expect(planCutoutPage(p, 4).slugs).toHaveLength(4);
    const plan = planCutoutPage(normalizeCutoutParams({}), 0);
    expect(plan.slugs.every((k) => plan.theme.pool.includes(k))).toBe(true);
    for (const s of plan.scissorsOffsets) expect([1, 2]).toContain(s.length);
  });

  it("keeps every scissors picture inside the page border", () => {
    for (const n of layouts) {
      for (const cell of stickerCells(n)) {
        for (const at of [{ x: -0.08, y: 0.5 }, { x: 1.08, y: 1.08 }, { x: -0.06, y: -0.06 }]) {
          const c = scissorsCentre(cell, at);
          expect(c.x - 8).toBeGreaterThan(26);
          expect(c.x + 8).toBeLessThan(595 - 26);
          expect(c.y - 8).toBeGreaterThan(26);
          expect(c.y + 8).toBeLessThan(842 - 26);
        }
      }
    }
  });

  describe("document", () => {
    const fake = servePack();
    beforeAll(() => provideCjkFontBytes(cjkFontBytesForTests()));
    afterAll(() => {
      resetCjkFontSlot();
      setImageFetch(null);
    });

    it("draws a dashed line per sticker and counts its pages", async () => {
      resetPack(fake);
      const { bytes, missingPictures } = await generateSheet(generateCutoutPdf, { ...normalizeCutoutParams({ topic: "toys" }), count: 2 });
      const pages = await readPdf(bytes);
      expect(pages).toHaveLength(2);
      expect(pages[0]!.text).toContain("剪一剪 · 玩具");
      expect(pages[1]!.text).toContain("第 2 / 2 页");
      expect(missingPictures).toEqual([]);
      const ops = await pageOperators(bytes);
      // four stickers of one part each: four dashed paths at 0.9 pt, not scaled with the picture
      expect(ops[0]!.match(/\[4 3\] 0 d/g)).toHaveLength(4);
      expect(ops[0]!.match(/0\.9 w/g)!.length).toBeGreaterThanOrEqual(4);
      expect(cutoutTopics.find((t) => t.key === "toys")!.pool).toHaveLength(14);
    });

    it("keeps the scissors off the subtitle and footer rules and the texts in every layout", async () => {
      const rulesOf = (ops: string) =>
        [...ops.matchAll(/(\S+) w\n\[\] 0 d\n(?:\S+ \S+ m\n)?\d J\n(\S+) (\S+) m\n(\S+) (\S+) l\nS/g)]
          .filter((m) => m[3] === m[5])
          .map((m) => ({ x: +m[2]!, y: +m[3]! - +m[1]! / 2, width: +m[4]! - +m[2]!, height: +m[1]! }));
      let scissorsSeen = 0;
      for (const perPage of layouts) {
        for (const seed of [1, 2, 3, 5, 9, 10]) {
          resetPack(fake);
          const { bytes } = await generateSheet(generateCutoutPdf, { ...normalizeCutoutParams({ perPage, seed }), count: 3 });
          const ops = await pageOperators(bytes);
          const pages = await readPdf(bytes);
          ops.forEach((pageOps, i) => {
            const rules = rulesOf(pageOps);
            expect(rules.length, `rules of page ${i + 1}`).toBeGreaterThanOrEqual(2);
            const texts = pages[i]!.runs.map((r) => ({ x: r.x, y: r.y - 3, width: r.width, height: 14 }));
            const scissors = drawnImages(pageOps).filter((im) => im.width === 16 && im.height === 16);
            scissorsSeen += scissors.length;
            for (const s of scissors)
              for (const o of [...rules, ...texts]) expect(overlaps(s, o), `${perPage} a page, seed ${seed}, page ${i + 1}: scissors at ${s.x},${s.y}`).toBe(false);
          });
        }
      }
      expect(scissorsSeen).toBeGreaterThan(50);
    });
  });
});
