import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { makePng, readPdf } from "../../framework/nodeSupport";
import { getGenerator } from "../../sheets/registry";
import { drawingOf } from "./pictureDrawings";
import { alikeTops } from "./pictureLookData";
import { alikeIn } from "./pictureLooks";
import {
  buildPeekabooPage,
  clearCropCache,
  cropTopPart,
  cropTopPixels,
  normalizePeekabooParams,
  peekabooDefaults,
  peekabooGenerator,
  peekabooCaption,
  peekabooLayout,
  peekabooLimit,
  peekabooTheme,
  peekabooTopics,
  type PeekabooParams,
} from "./peekaboo";
import { pageCountText } from "../../framework/PageCountCaption";
import { drawnImages, drawnLines, imageRefs, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

useSheetTestHost();

const params = (patch: Partial<PeekabooParams> = {}): PeekabooParams => ({ ...peekabooDefaults, ...patch });
const topsAlikeInTable = alikeIn(alikeTops);

describe("peekaboo content", () => {
  it("over many seeds: each box is joined to the whole animal hiding in it, no two animals alike", () => {
    for (let seed = 1; seed <= 100; seed++) {
      for (const topic of ["random", ...peekabooTopics.map((t) => t.key)]) {
        for (const pairs of [4, 6, 8]) {
          const p = params({ seed, topic, pairs, count: 20 });
          const page = seed % peekabooGenerator.getPageCount(p);
          const c = buildPeekabooPage(p, page);
          expect(new Set(c.left.map(drawingOf)).size).toBe(c.left.length);
          // A row is left out only when every other animal of the pool is drawn like one shown
          // or peeks out of its box like one shown.
          if (c.left.length < pairs)
            for (const k of c.theme.pool)
              expect(c.left.some((l) => drawingOf(l) === drawingOf(k) || topsAlikeInTable(l, k)), `${topic} ${pairs} seed ${seed}: ${k} left out`).toBe(true);
          expect([...c.right].sort()).toEqual([...c.left].sort());
          c.match.forEach((s, j) => expect(c.right[s]).toBe(c.left[j]));
          for (const k of c.left) expect(c.theme.pool).toContain(k);
        }
      }
    }
  });

  it("small pets with 8 pairs: every page shows all its animals a child can tell apart, in a new order", () => {
    const p = params({ topic: "small-pets", pairs: 8 });
    const orders = new Set<string>();
    for (let page = 0; page < 4; page++) {
      const c = buildPeekabooPage(p, page);
      const pool = peekabooTopics.find((t) => t.key === "small-pets")!.pool;
      // The cat's and the hamster's orange ears peeking out of a box look alike: one of them stands.
      expect(c.left).toHaveLength(pool.length - 1);
      expect(["cat-face", "hamster"].filter((k) => c.left.includes(k))).toHaveLength(1);
      const shown = new Set(c.left.map(drawingOf));
      for (const k of pool.filter((k) => k !== "cat-face" && k !== "hamster")) expect(shown.has(drawingOf(k)), k).toBe(true);
      orders.add(c.right.join());
    }
    expect(orders.size).toBeGreaterThan(1);
  });

  it("the random theme hash is (seed||1) × 7919 + page × 101", () => {
    for (let page = 0; page < 10; page++) {
      const h = 3 * 7919 + page * 101;
      expect(peekabooTheme(3, page, "random")).toBe(peekabooTopics[h % 10]);
    }
  });

  it("page limit and page count; stored values clamped", () => {
    expect(peekabooLimit("random", 6)).toBe(Math.ceil(155 / 6));
    expect(peekabooLimit("small-pets", 8)).toBe(1);
    expect(peekabooGenerator.getPageCount(params({ topic: "small-pets", pairs: 8, count: 4 }))).toBe(1);
    expect(normalizePeekabooParams({ ...peekabooDefaults, pairs: 5, topic: "cats", count: -3 } as PeekabooParams)).toMatchObject({ pairs: 6, topic: "random", count: 1 });
  });
});

describe("top parts", () => {
  it("cuts the top 40 % of the visible part, as wide as it; a picture with nothing visible gives null", () => {
    clearCropCache();
    // Visible rows 2..11 and columns 3..6 of a 10 × 14 picture.
    const png = makePng(10, 14, (x, y) => (x >= 3 && x <= 6 && y >= 2 && y <= 11 ? [y * 10, 0, 0, 255] : [0, 0, 0, 0]));
    const top = cropTopPixels(png)!;
    expect([top.width, top.height]).toEqual([4, 4]);
    expect(top.data[0]).toBe(20);
    const made = cropTopPart("probe", png);
    expect([made?.width, made?.height]).toEqual([4, 4]);
    expect(cropTopPart("probe", png)).toBe(made); // kept per key
    expect(cropTopPart("empty", makePng(4, 4, () => [0, 0, 0, 0]))).toBeNull();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(cropTopPart("bad", new Uint8Array([9, 9]))).toBeNull();
    expect(cropTopPart("bad", png)).toBeNull(); // a stored null is kept
    expect(warn.mock.calls.filter((c) => String(c[0]) === "[peekaboo] crop_failed key=bad")).toHaveLength(1);
    warn.mockRestore();
  });
});

describe("peekaboo sheet", () => {
  it("boxes on the left, whole animals on the right, answer lines joining each box to its animal", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const p = params({ seed: 6, count: 2, withAnswer: true, topic: "savanna" });
    const bytes = await peekabooGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    const l = peekabooLayout(6);
    for (let i = 0; i < 2; i++) {
      const c = buildPeekabooPage(p, i);
      expect(pages[i]!.text).toContain("谁藏起来啦·非洲草原");
      expect(pages[i]!.text).toContain("6 对 · 找出箱子里藏着谁");
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      const imgs = drawnImages(ops[i]!);
      const right = imgs.filter((im) => Math.abs(im.x + im.width / 2 - 465) < 0.01 && Math.abs(im.width - l.size) < 0.01);
      expect(right).toHaveLength(6);
      const lines = drawnLines(ops[i]!, "0.38 0.4 0.45");
      expect(lines).toHaveLength(6);
      const rowOf = (y: number) => l.middles.findIndex((m) => Math.abs(m - y) < 1e-6);
      for (const line of lines) expect(c.right[rowOf(line.y2)]).toBe(c.left[rowOf(line.y1)]);
      // The top parts are pictures of their own, drawn over the boxes.
      const refs = await imageRefs(bytes, i);
      const peeks = imgs.filter((im) => Math.abs(im.x + im.width / 2 - 130) < 0.01 && im.width < l.size);
      expect(peeks).toHaveLength(6);
      for (const pk of peeks) expect(right.map((r) => refs.get(r.name))).not.toContain(refs.get(pk.name));
    }
    log.mockRestore();
  });

  // The caption's pairs are the ones the pages draw, as the PDF's subtitles and answer lines show them.
  it.each([
    ["small-pets", 8, 1],
    ["small-pets", 6, 1],
    ["savanna", 8, 3],
    ["random", 8, 3],
  ] as const)("the panel's caption counts the pairs the PDF draws: %s, %i pairs, %i pages", async (topic, pairs, count) => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const p = params({ seed: 3, count, pairs, topic, withAnswer: true });
    const bytes = await peekabooGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    const drawn = pages.map((pg, i) => {
      const n = Number(/(\d+) 对 · 找出箱子里藏着谁/.exec(pg.text)?.[1]);
      expect(drawnLines(ops[i]!, "0.38 0.4 0.45"), `page ${i + 1}`).toHaveLength(n);
      return n;
    });
    const total = drawn.reduce((a, b) => a + b, 0);
    const c = peekabooCaption(p);
    const text = pageCountText(pages.length, c.unit, c.perPage, c.total);
    expect(text).toContain(`${total} 对`);
    if (drawn.every((n) => n === drawn[0])) expect(text).toContain(`× ${drawn[0]} 对 / 页`);
    log.mockRestore();
  });

  it("logs its preload; is registered; the English fallback builds", async () => {
    expect(getGenerator("peekaboo")).toBe(peekabooGenerator);
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    provideCjkFontBytes(null);
    const [page] = await readPdf(await peekabooGenerator.generatePdf(params({ count: 1 })));
    expect(log.mock.calls.some((c) => /^\[peekaboo\] preload_slugs count=\d+$/.test(String(c[0])))).toBe(true);
    const text = page!.text.replace(/\s+/g, " ");
    for (const t of ["Peekaboo", "6 pairs · Peek and match", "Page 1 / 1", "Guess who's hiding in each box.", "Mirelo · Notes for childhood"]) expect(text).toContain(t);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    log.mockRestore();
  });
});
