import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { pickCountTopic } from "../../framework/countTopics";
import { mulberry32, shuffle } from "../../framework/random";
import {
  buildPictureMemoryPage,
  gridPositions,
  MEMORY_AREA,
  MISSING_AREA,
  normalizePictureMemoryParams,
  pictureMemoryDefaults,
  pictureMemoryGenerator,
  pictureMemoryPageSeed,
  pictureMemoryTopic,
  RECALL_AREA,
  type PictureMemoryParams,
} from "./pictureMemory";
import { drawnEllipses, drawnImages, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<PictureMemoryParams> = {}): PictureMemoryParams => ({ ...pictureMemoryDefaults, ...patch });
const pool = Array.from({ length: 13 }, (_, i) => `k${i}`);
const red = "0.86 0.15 0.15";

describe("picture-memory content", () => {
  it("recall: the memory first from the shuffled pool, then memory and distractors shuffled, seen flags right", () => {
    for (const [m, d] of [
      [3, 2],
      [5, 4],
      [7, 5],
    ]) {
      for (const seed of [8, 1234]) {
        const c = buildPictureMemoryPage(seed, pool, "recall", m, d);
        const r = mulberry32(seed);
        const S = shuffle(pool, r);
        expect(c.memory).toEqual(S.slice(0, m));
        expect(c.answerZone).toEqual(shuffle(S.slice(0, m + d), r));
        expect(c.seenFlags).toEqual(c.answerZone.map((k) => c.memory.includes(k)));
        expect(c.seenFlags.filter(Boolean)).toHaveLength(m);
        expect(new Set(c.answerZone).size).toBe(m + d);
        expect(c.missingSlug).toBeNull();
      }
    }
  });

  it("missing: one memory picture left out of the shuffled rest; distractors unused", () => {
    for (const m of [3, 5, 7]) {
      const c = buildPictureMemoryPage(77, pool, "missing", m, 5);
      const r = mulberry32(77);
      const S = shuffle(pool, r);
      const j = Math.floor(r() * m);
      expect(c.missingSlug).toBe(S[j]);
      expect(c.answerZone).toHaveLength(m - 1);
      expect(c.answerZone).not.toContain(c.missingSlug);
      expect([...c.answerZone, c.missingSlug].sort()).toEqual([...c.memory].sort());
      expect(c.seenFlags).toEqual([]);
      expect(buildPictureMemoryPage(77, pool, "missing", m, 2)).toEqual(c);
    }
  });

  it("a small pool cuts the memory and then the distractors", () => {
    const small = ["a", "b", "c", "d", "e", "f"];
    const c = buildPictureMemoryPage(5, small, "recall", 5, 4);
    expect(c.memory).toHaveLength(5);
    expect(c.answerZone).toHaveLength(6);
    const tiny = buildPictureMemoryPage(5, ["a", "b"], "recall", 5, 4);
    expect(tiny.memory).toHaveLength(2);
    expect(tiny.answerZone).toHaveLength(2);
  });

  it("the page topic comes from (seed||1) × 37 + page × 101; a named topic stays", () => {
    expect(pictureMemoryTopic(0, 3, "random").key).toBe(pickCountTopic(1 * 37 + 3 * 101, "random").key);
    expect(pictureMemoryTopic(9, 2, "random").key).toBe(pickCountTopic(9 * 37 + 2 * 101, "random").key);
    expect(pictureMemoryTopic(9, 2, "body").key).toBe("body");
    expect(pictureMemoryPageSeed(0, 4)).toBe(7919 + 4 * 131);
  });

  it("gridPositions: seven memory pictures stand in a line of six and a centred line of one", () => {
    const g = gridPositions(7, ...MEMORY_AREA);
    expect(new Set(g.centres.map((c) => c.y)).size).toBe(2);
    expect(g.centres.slice(0, 6).every((c) => c.y === g.centres[0]!.y)).toBe(true);
    expect(g.centres[6]!.x).toBeCloseTo(62 + 471 / 2, 6);
    expect(g.size).toBeCloseTo(Math.min(62, 0.74 * (471 / 6), 0.74 * 82), 6);
    const one = gridPositions(5, ...MEMORY_AREA);
    expect(one.centres.every((c) => c.y === 498 + 82)).toBe(true);
    const areas: [number, readonly [number, number, number, number, number]][] = [
      [12, RECALL_AREA],
      [6, MISSING_AREA],
    ];
    for (const [n, area] of areas) {
      const p = gridPositions(n, area[0], area[1], area[2], area[3], area[4]);
      for (const c of p.centres) {
        expect(c.x - p.size / 2).toBeGreaterThanOrEqual(area[0]);
        expect(c.x + p.size / 2).toBeLessThanOrEqual(area[0] + area[2]);
        expect(c.y - p.size / 2).toBeGreaterThanOrEqual(area[1]);
        expect(c.y + p.size / 2).toBeLessThanOrEqual(area[1] + area[3]);
      }
    }
  });
});

describe("picture-memory params", () => {
  it.each([
    [{ memorizeCount: 9, distractors: 0 }, { memorizeCount: 7, distractors: 2 }],
    [{ pages: 40 }, { pages: 10 }],
    [{ pages: -3 }, { pages: 1 }],
    [{ mode: "other" }, { mode: "recall" }],
    [{ withAnswer: 1, decorate: false, seed: 4.5 }, { withAnswer: false, decorate: false, seed: 4 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizePictureMemoryParams({ ...pictureMemoryDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("page count is the pages param", () => {
    expect(pictureMemoryGenerator.getPageCount(params())).toBe(4);
    expect(pictureMemoryGenerator.getPageCount(params({ pages: 99 }))).toBe(10);
  });
});

describe("picture-memory sheet", () => {
  const centreOf = (im: { x: number; y: number; width: number }) => ({ x: im.x + im.width / 2, y: im.y + im.width / 2 });

  it("recall: memory pictures in the box, answer zone below; the answer version circles exactly the seen ones", async () => {
    const p = params({ pages: 2, memorizeCount: 6, distractors: 3, seed: 11, withAnswer: true });
    const bytes = await pictureMemoryGenerator.generatePdf(p);
    const text = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(text).toHaveLength(2);
    for (let i = 0; i < 2; i++) {
      const c = buildPictureMemoryPage(pictureMemoryPageSeed(11, i), pictureMemoryTopic(11, i, "random").pool, "recall", 6, 3);
      expect(text[i]!.text).toContain("看 图 记 忆");
      expect(text[i]!.text).toContain("先看 10～20 秒，记住下面这 6 个图");
      expect(text[i]!.text).toContain("用纸盖住上面，再做下面");
      expect(text[i]!.text).toContain("② 盖住上面，把刚才见过的图全部圈出来");
      expect(text[i]!.text).toContain("答案版（红圈为正确答案）");
      expect(text[i]!.text).not.toContain("第 ");
      const images = drawnImages(ops[i]!);
      const mem = gridPositions(6, ...MEMORY_AREA);
      const inBox = images.filter((im) => im.y > 486 && im.y < 674);
      expect(inBox).toHaveLength(6);
      inBox.forEach((im, g) => {
        expect(centreOf(im).x).toBeCloseTo(mem.centres[g]!.x, 3);
        expect(im.width).toBeCloseTo(mem.size, 3);
      });
      const zone = gridPositions(9, ...RECALL_AREA);
      expect(images.filter((im) => im.y > 110 && im.y < 440)).toHaveLength(9);
      const marks = drawnEllipses(ops[i]!, red);
      const seen = zone.centres.filter((_, g) => c.seenFlags[g]);
      expect(marks).toHaveLength(6);
      expect(marks.map((m) => [m.cx.toFixed(2), m.cy.toFixed(2)]).sort()).toEqual(seen.map((s) => [s.x.toFixed(2), s.y.toFixed(2)]).sort());
      for (const m of marks) {
        expect(m.rx).toBeCloseTo(0.62 * zone.size, 4);
        expect(m.width).toBe(1.6);
      }
    }
    const plain = await pageOperators(await pictureMemoryGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(drawnEllipses(plain[0]!, red)).toHaveLength(0);
  });

  it("missing: the rest below, an empty box; the answer version puts the missing picture in the box, circled", async () => {
    const p = params({ pages: 1, mode: "missing", memorizeCount: 3, seed: 6 });
    const plain = await pictureMemoryGenerator.generatePdf(p);
    const answer = await pictureMemoryGenerator.generatePdf({ ...p, withAnswer: true });
    const [t] = await readPdf(plain);
    expect(t!.text).toContain("② 盖住上面，下面少了哪一个？");
    expect(t!.text).toContain("缺的图画 / 写在这里：");
    expect(t!.text).toContain("记不住没关系，多练几次");
    const [po] = await pageOperators(plain);
    const [ao] = await pageOperators(answer);
    expect(drawnImages(po!).filter((im) => im.y > 232 && im.y < 440)).toHaveLength(2);
    const inBox = (ops: string) => drawnImages(ops).filter((im) => im.y >= 120 && im.y < 198 && im.x > 258 && im.x < 337);
    expect(inBox(po!)).toHaveLength(0);
    const [pic] = inBox(ao!);
    expect(pic).toMatchObject({ x: 297.5 - 39 + 12, y: 132, width: 54, height: 54 });
    const marks = drawnEllipses(ao!, red);
    expect(marks).toHaveLength(1);
    expect(marks[0]!.cx).toBeCloseTo(297.5, 4);
    expect(marks[0]!.cy).toBeCloseTo(159, 4);
    expect(marks[0]!.rx).toBeCloseTo(35.88, 4);
  });

  it("the English fallback builds; seed 0 gives the pages of seed 1", async () => {
    provideCjkFontBytes(null);
    const a = await pictureMemoryGenerator.generatePdf(params({ pages: 1 }));
    const [page] = await readPdf(a);
    for (const s of ["Picture Memory", "1. Memorize these 5 pictures", "Cover the top, then continue", "2. Circle the ones you saw above", "Keep practicing", "Mirelo"]) {
      expect(page!.text).toContain(s);
    }
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    const b = await pictureMemoryGenerator.generatePdf(params({ pages: 1, seed: 0 }));
    const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
    expect(strip(await pageOperators(b))).toEqual(strip(await pageOperators(a)));
  });
});
