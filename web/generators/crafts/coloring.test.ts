import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generateSheet } from "../../framework/document";
import { provideCjkFontBytes, resetCjkFontSlot } from "../../framework/fonts";
import { cjkFontBytesForTests, makePng, readPdf } from "../../framework/nodeSupport";
import { setImageFetch } from "../../framework/pictures";
import { mulberry32 } from "../../framework/random";
import { drawnImages, pageOperators } from "../cognition/sheetReadBack";
import {
  clampColoringCount,
  coloringDefaults,
  coloringPageCount,
  coloringPictures,
  familiesOfStyle,
  fitDifficulty,
  generateColoringPdf,
  maxColoringCount,
  normalizeColoringParams,
  pictureBox,
  pictureCandidates,
  pictureForIndex,
  pickFamilyVariant,
  planColoringPage,
  styleVariantTotal,
  withClampedCount,
} from "./coloring";
import { buildMandala, coloringFamilies, figureOps, type DrawOp } from "./coloringFigures";
import { resetPack, servePack } from "./craftTestSupport";

const p = (patch: Partial<typeof coloringDefaults>) => ({ ...coloringDefaults, ...patch });

function extent(op: DrawOp): number {
  switch (op.kind) {
    case "circle":
      return Math.max(Math.abs(op.x) + op.r, Math.abs(op.y) + op.r);
    case "ellipse":
      return Math.max(Math.abs(op.x) + op.rx, Math.abs(op.y) + op.ry);
    case "line":
      return Math.max(Math.abs(op.x1), Math.abs(op.y1), Math.abs(op.x2), Math.abs(op.y2));
    case "polygon":
      return Math.max(...op.points.flat().map(Math.abs));
  }
}

describe("colouring figures", () => {
  it("keep every drawing of every family and difficulty inside the unit square", () => {
    for (const f of coloringFamilies.slice(1)) {
      for (const d of ["easy", "medium", "hard"] as const) {
        for (let v = 0; v < 4; v++) {
          const ops = figureOps(f.code, d, v);
          expect(ops.length).toBeGreaterThan(5);
          for (const op of ops) expect(extent(op)).toBeLessThanOrEqual(1.0001);
        }
      }
    }
    for (const d of ["easy", "medium", "hard"] as const) for (const op of buildMandala(mulberry32(5), d)) expect(extent(op)).toBeLessThanOrEqual(1.0001);
  });

  it("gives 40 different drawings for the random style, and a 41st count clamps to 40", () => {
    const drawn = Array.from({ length: 40 }, (_, i) => JSON.stringify(planColoringPage(p({ count: 40 }), i).ops));
    expect(new Set(drawn).size).toBe(40);
    expect(clampColoringCount(p({ count: 41 }))).toBe(40);
    expect(coloringPageCount(p({ count: 41 }))).toBe(40);
  });

  it("makes a different mandala on every page, with the layer count of the difficulty", () => {
    const pages = [0, 1, 2].map((i) => JSON.stringify(planColoringPage(p({ style: "mandala" }), i).ops));
    expect(new Set(pages).size).toBe(3);
    // outer circle, three layers at least, centre circles
    expect(planColoringPage(p({ style: "mandala", difficulty: "hard" }), 0).ops[0]).toEqual({ kind: "circle", x: 0, y: 0, r: 1 });
  });

  it("never shows one mandala twice in a document, over many seeds and every difficulty", () => {
    let redrawn = 0;
    for (const difficulty of ["easy", "medium", "hard"] as const) {
      for (let seed = 1; seed <= 200; seed++) {
        const params = p({ style: "mandala", difficulty, seed, count: 20 });
        const pages = Array.from({ length: coloringPageCount(params) }, (_, i) => planColoringPage(params, i).ops);
        expect(pages).toHaveLength(20);
        const drawn = pages.map((ops) => JSON.stringify(ops));
        expect(new Set(drawn).size, `${difficulty} seed ${seed}`).toBe(20);
        // a page whose own stream gave a new mandala keeps it
        pages.forEach((ops, i) => {
          if (JSON.stringify(buildMandala(mulberry32(seed * 7919 + i * 131), difficulty)) !== JSON.stringify(ops)) redrawn++;
        });
      }
    }
    // only the repeats were drawn again: a few pages in a hundred
    expect(redrawn).toBeGreaterThan(0);
    expect(redrawn).toBeLessThan(3 * 200 * 20 * 0.05);
  }, 120_000);

  it("walks families by style and steps pages 109 variants apart", () => {
    expect(familiesOfStyle("sky-space").map((f) => f.code)).toEqual(["sun", "balloon", "rocket"]);
    expect(familiesOfStyle("owl").map((f) => f.code)).toEqual(["owl"]);
    expect(familiesOfStyle("nonsense")).toHaveLength(10);
    expect(styleVariantTotal("home-life")).toBe(8);
    const a = pickFamilyVariant("random", 0, 1);
    expect([a.family.code, a.variant]).toEqual(["flower", 1]); // 41 mod 40
    const b = pickFamilyVariant("random", 1, 1);
    expect([b.family.code, b.variant]).toEqual(["cake", 2]); // 150 mod 40 = 30: cake holds 28 to 31
  });
});

describe("colouring params", () => {
  it("falls back on unknown stored values and clamps the count", () => {
    expect(normalizeColoringParams({ difficulty: "extreme", style: "x", pictureTopic: "y", picturePerPage: 5, count: 1e9 } as never)).toMatchObject({
      difficulty: "medium",
      style: "random",
      pictureTopic: "all",
      picturePerPage: 1,
      count: 40,
    });
    expect(withClampedCount(p({ style: "mandala", count: 50 })).count).toBe(20);
  });

  it("takes picture candidates by topic and difficulty, falling back to the topic", () => {
    expect(pictureCandidates({ pictureTopic: "adventure", difficulty: "easy" }).map((c) => c.slug)).toEqual(["tent-easy"]);
    expect(pictureCandidates({ pictureTopic: "fairy-imagination", difficulty: "hard" }).map((c) => c.slug)).toEqual(["bear-drum-easy", "kitten-bunny-band-medium"]);
    expect(fitDifficulty("fairy-imagination", "hard")).toBe("easy");
    expect(maxColoringCount(p({ style: "picture", pictureTopic: "life-growth", difficulty: "hard" }))).toBe(3);
    const params = p({ style: "picture", pictureTopic: "all", difficulty: "easy", count: 20 });
    const first = pictureForIndex(params, 0)!;
    const c = pictureCandidates(params);
    expect(pictureForIndex(params, c.length)).toEqual(first);
  });

  it("with two pictures a page and three pictures makes two pages", () => {
    expect(coloringPageCount(p({ style: "picture", pictureTopic: "spring-festival", difficulty: "easy", picturePerPage: 2, count: 3 }))).toBe(1);
    expect(coloringPageCount(p({ style: "picture", pictureTopic: "life-growth", difficulty: "medium", picturePerPage: 2, count: 3 }))).toBe(2);
  });
});

describe("colouring document", () => {
  const line = makePng(64, 48, (x, y) => (x > 4 && x < 60 && y > 4 && y < 44 ? (x === 10 || y === 10 ? [0, 0, 0, 255] : [255, 255, 255, 255]) : [0, 0, 0, 0]));
  const pack = servePack((path) => (path.includes("/coloring/") ? line : makePng(8, 8, () => [200, 90, 20, 255])));
  beforeAll(() => provideCjkFontBytes(cjkFontBytesForTests()));
  afterAll(() => {
    resetCjkFontSlot();
    setImageFetch(null);
  });

  it("names a single picture in the title, keeps it inside the frame, and reports a picture the host lacks", async () => {
    resetPack(pack);
    const params = p({ style: "picture", pictureTopic: "dragon-boat", difficulty: "easy", count: 2, picturePerPage: 1 });
    pack.missing.add("zongzi-easy");
    const { bytes, missingPictures } = await generateSheet(generateColoringPdf, params);
    const pages = await readPdf(bytes);
    expect(pages).toHaveLength(2);
    const names = [pictureForIndex(params, 0)!, pictureForIndex(params, 1)!];
    names.forEach((pic, i) => {
      expect(pages[i]!.text).toContain(pic.zh);
      expect(pages[i]!.text).toContain("主题：端午");
    });
    expect(missingPictures.map((m) => m.key)).toEqual(["coloring/dragon-boat/zongzi-easy"]);
    // the picture's placement: "w 0 0 h x y cm" inside the frame
    const ops = await pageOperators(bytes);
    const shown = names.findIndex((n) => n.slug !== "zongzi-easy");
    expect(drawnImages(ops[1 - shown]!).filter((d) => d.width > 100)).toHaveLength(0);
    const big = drawnImages(ops[shown]!).filter((d) => d.width > 100);
    expect(big).toHaveLength(1);
    for (const d of big) {
      expect(d.x).toBeGreaterThanOrEqual(26);
      expect(d.x + d.width).toBeLessThanOrEqual(595 - 26);
      expect(d.y).toBeGreaterThanOrEqual(102);
      expect(d.y + d.height).toBeLessThanOrEqual(720);
    }
    expect(pictureBox.x).toBeGreaterThan(26);
  });

  it("prints the caption without an empty box for the palette, drawn as a picture instead", async () => {
    resetPack(pack);
    const { bytes } = await generateSheet(generateColoringPdf, p({ count: 1 }));
    const [page] = await readPdf(bytes);
    expect(page!.text).toContain("拿起彩笔，给它涂上你最喜欢的颜色吧");
    expect(page!.text).not.toContain("🎨");
    expect(page!.text).toContain("图样：");
    expect(pack.fetched.some((u) => u.includes("artist-palette"))).toBe(true);
    expect(coloringPictures).toHaveLength(40);
  });
});

describe("two colouring pictures a page", () => {
  let shape: [number, number] = [64, 64];
  let pack: ReturnType<typeof servePack>;
  beforeAll(() => {
    pack = servePack((path) => (path.includes("/coloring/") ? makePng(shape[0], shape[1], () => [0, 0, 0, 255]) : makePng(8, 8, () => [200, 90, 20, 255])));
    provideCjkFontBytes(cjkFontBytesForTests());
  });
  afterAll(() => {
    resetCjkFontSlot();
    setImageFetch(null);
  });

  it.each([
    ["square", [64, 64]],
    ["tall", [40, 64]],
    ["wide", [64, 30]],
  ] as const)("keeps each name under a %s picture that is drawn to its canvas's edges", async (_, size) => {
    shape = [...size];
    resetPack(pack);
    const params = p({ style: "picture", pictureTopic: "nature-animals", difficulty: "hard", picturePerPage: 2, count: 2 });
    const { bytes } = await generateSheet(generateColoringPdf, params);
    const [page] = await readPdf(bytes);
    const pictures = drawnImages((await pageOperators(bytes))[0]!).filter((d) => d.width > 100);
    expect(pictures).toHaveLength(2);
    const names = [0, 1].map((i) => page!.runs.find((r) => r.str === pictureForIndex(params, i)!.zh)!);
    const slotHeight = (pictureBox.height - 12) / 2;
    names.forEach((name, i) => {
      expect(name, `name ${i}`).toBeDefined();
      const slotBottom = pictureBox.y + (i === 0 ? slotHeight + 12 : 0);
      const picture = pictures.find((d) => d.y >= slotBottom - 0.01 && d.y + d.height <= slotBottom + slotHeight + 0.01)!;
      expect(picture, `picture ${i} inside its slot`).toBeDefined();
      // the name's glyphs rise about 10 pt over its baseline; the picture starts above them
      expect(picture.y).toBeGreaterThanOrEqual(name.y + 10);
      expect(name.y).toBeGreaterThanOrEqual(slotBottom);
    });
  });
});
