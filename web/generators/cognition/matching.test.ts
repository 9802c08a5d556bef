import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { makePng, readPdf } from "../../framework/nodeSupport";
import { getGenerator } from "../../sheets/registry";
import { drawingOf } from "./pictureDrawings";
import { silhouettesApart } from "./silhouettes";
import {
  buildMatchingPage,
  clearSilhouetteCache,
  matchingDefaults,
  matchingGenerator,
  matchingLayout,
  matchingLimit,
  matchingTopics,
  normalizeMatchingParams,
  shadowsWork,
  shadowTopics,
  silhouettePixels,
  toSilhouette,
  type MatchingParams,
} from "./matching";
import { drawnImages, drawnLines, imageRefs, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

useSheetTestHost();

const params = (patch: Partial<MatchingParams> = {}): MatchingParams => ({ ...matchingDefaults, ...patch });
const topicKeys = ["random", ...matchingTopics.map((t) => t.key)];

describe("matching content", () => {
  it("over many seeds, topics and sizes: each line joins two equal pictures, no two rows alike", () => {
    for (let seed = 1; seed <= 60; seed++) {
      for (const topic of topicKeys) {
        const pairs = 4 + (seed % 5);
        const p = params({ seed, topic, pairs, count: 10 });
        for (let page = 0; page < matchingGenerator.getPageCount(p); page++) {
          const c = buildMatchingPage(p, page);
          expect(c.left).toHaveLength(pairs);
          expect(new Set(c.left.map(drawingOf)).size).toBe(pairs);
          expect([...c.right].sort()).toEqual([...c.left].sort());
          c.match.forEach((s, j) => expect(c.right[s]).toBe(c.left[j]));
          for (const k of c.left) expect(c.theme.pool).toContain(k);
          if (topic !== "random") expect(c.theme.key).toBe(topic);
        }
      }
    }
  });

  it("the right column is in another order than the left", () => {
    let same = 0;
    for (let seed = 1; seed <= 300; seed++) {
      const c = buildMatchingPage(params({ seed }), 0);
      if (c.match.every((s, j) => s === j)) same++;
    }
    expect(same).toBe(0);
  });

  it("shadow mode: only pictures whose shadows can be told apart share a page", () => {
    expect(shadowsWork("emotions")).toBe(false);
    expect(shadowsWork("world-flags")).toBe(false);
    expect(shadowsWork("birds")).toBe(true);
    for (let seed = 1; seed <= 80; seed++) {
      for (const topic of ["random", ...shadowTopics.map((t) => t.key)]) {
        const c = buildMatchingPage(params({ seed, topic, mode: "shadow", pairs: 8 }), seed % 3);
        expect(shadowTopics).toContain(c.theme);
        expect(c.left).toHaveLength(8);
        for (let i = 0; i < c.left.length; i++) for (let j = i + 1; j < c.left.length; j++) expect(silhouettesApart(c.left[i]!, c.left[j]!)).toBe(true);
      }
    }
  });

  it("a topic whose shadows look alike is matched in colour", () => {
    expect(normalizeMatchingParams(params({ topic: "emotions", mode: "shadow" })).mode).toBe("same");
    expect(normalizeMatchingParams(params({ topic: "birds", mode: "shadow" })).mode).toBe("shadow");
    expect(normalizeMatchingParams(params({ topic: "random", mode: "shadow" })).mode).toBe("shadow");
  });

  it("random takes each page's topic from the page hash; a named topic holds; pure; seed 0 is seed 1", () => {
    const themes = new Set<string>();
    for (let page = 0; page < 10; page++) themes.add(buildMatchingPage(params({ count: 10 }), page).theme.key);
    expect(themes.size).toBeGreaterThan(3);
    expect(buildMatchingPage(params({ seed: 0 }), 2)).toEqual(buildMatchingPage(params({ seed: 1 }), 2));
    expect(buildMatchingPage(params({ seed: 5 }), 2)).toEqual(buildMatchingPage(params({ seed: 5 }), 2));
  });
});

describe("matching params", () => {
  it("page limit: pool / pairs for a topic, 10 for random; a stored count above it gives the limit", () => {
    expect(matchingLimit("random", 5)).toBe(10);
    expect(matchingLimit("travel-places", 8)).toBe(2);
    expect(matchingLimit("wild-animals", 4)).toBe(5);
    expect(matchingGenerator.getPageCount(params({ topic: "travel-places", pairs: 8, count: 9 }))).toBe(2);
    expect(matchingGenerator.getPageCount(params({ count: 0 }))).toBe(1);
  });

  it.each([
    [{ pairs: 12 }, { pairs: 8 }],
    [{ pairs: "x" }, { pairs: 5 }],
    [{ topic: "no-such-topic" }, { topic: "random" }],
    [{ mode: "both" }, { mode: "same" }],
    [{ withAnswer: "yes", decorate: 0, seed: 2.7 }, { withAnswer: false, decorate: true, seed: 2 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeMatchingParams({ ...matchingDefaults, ...(stored as object) })).toMatchObject(want);
  });

  it("is registered with its answer field", () => {
    expect(getGenerator("matching")).toBe(matchingGenerator);
    expect(matchingGenerator.defaultParams).toMatchObject({ seed: 1, withAnswer: false });
  });
});

describe("silhouettes", () => {
  it("paints every visible pixel dark grey and keeps alpha; unreadable bytes give null and are tried again", () => {
    clearSilhouetteCache();
    const png = makePng(3, 2, (x, y) => [200, 10 * x, 30, x === 0 && y === 0 ? 0 : 100 + x]);
    const out = silhouettePixels(png);
    expect([out.width, out.height]).toEqual([3, 2]);
    const made = toSilhouette("probe", png);
    expect([made?.width, made?.height]).toEqual([3, 2]);
    expect(toSilhouette("probe", png)).toBe(made); // kept per key
    expect([...out.data.subarray(0, 4)]).toEqual([200, 0, 30, 0]);
    expect([...out.data.subarray(4, 8)]).toEqual([60, 60, 60, 101]);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(toSilhouette("broken", new Uint8Array([1, 2, 3]))).toBeNull();
    expect(toSilhouette("broken", new Uint8Array([1, 2, 3]))).toBeNull();
    expect(warn.mock.calls.filter((c) => String(c[0]) === "[matching] shadow_convert_failed")).toHaveLength(2);
    warn.mockRestore();
  });
});

describe("matching sheet", () => {
  it("answer lines join each left picture to the same picture on the right", async () => {
    const p = params({ seed: 9, pairs: 6, count: 2, withAnswer: true, topic: "fruits" });
    const bytes = await matchingGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    const l = matchingLayout(6);
    for (let i = 0; i < 2; i++) {
      expect(pages[i]!.text).toContain("找相同 · 水果");
      // The four spaces between the two parts read back as one.
      expect(pages[i]!.text.replace(/\s+/g, " ")).toContain("玩法：彩色相同 把相同的图案连起来");
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 2 页`);
      expect(pages[i]!.text).toContain("答案版（灰线为参考连线）");
      const imgs = drawnImages(ops[i]!);
      const at = (cx: number, cy: number) => imgs.find((im) => Math.abs(im.x + im.width / 2 - cx) < 0.01 && Math.abs(im.y + im.height / 2 - cy) < 0.01);
      const lines = drawnLines(ops[i]!, "0.38 0.4 0.45");
      expect(lines).toHaveLength(6);
      const c = buildMatchingPage(p, i);
      const refs = await imageRefs(bytes, i);
      const rowOf = (y: number) => l.middles.findIndex((m) => Math.abs(m - y) < 1e-6);
      for (const line of lines) {
        expect([line.x1, line.x2]).toEqual([l.leftDot, l.rightDot]);
        const j = rowOf(line.y1);
        const s = rowOf(line.y2);
        // Both ends have their picture drawn, and it is the same picture.
        expect(at(130, line.y1)!.width).toBeCloseTo(l.size, 6);
        expect(at(465, line.y2)!.width).toBeCloseTo(l.size, 6);
        expect(c.right[s]).toBe(c.left[j]);
        expect(refs.get(at(130, line.y1)!.name)).toBe(refs.get(at(465, line.y2)!.name));
      }
      expect(new Set(lines.map((x) => x.y1)).size).toBe(6);
    }
    const plain = await pageOperators(await matchingGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(drawnLines(plain[0]!, "0.38 0.4 0.45")).toHaveLength(0);
  });

  it("shadow mode draws the left column from silhouettes, the right one in colour", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const p = params({ seed: 4, mode: "shadow", topic: "birds", count: 1 });
    const bytes = await matchingGenerator.generatePdf(p);
    const refs = await imageRefs(bytes, 0);
    const imgs = drawnImages((await pageOperators(bytes))[0]!);
    const left = imgs.filter((im) => Math.abs(im.x + im.width / 2 - 130) < 0.01).map((im) => refs.get(im.name));
    const right = imgs.filter((im) => Math.abs(im.x + im.width / 2 - 465) < 0.01).map((im) => refs.get(im.name));
    expect(left).toHaveLength(5);
    expect(right).toHaveLength(5);
    for (const ref of left) expect(right).not.toContain(ref);
    log.mockRestore();
  });

  it("logs its preload; the English fallback builds with printable texts", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    provideCjkFontBytes(null);
    const [page] = await readPdf(await matchingGenerator.generatePdf(params({ count: 1 })));
    expect(log.mock.calls.some((c) => /^\[matching\] preload_slugs count=\d+$/.test(String(c[0])))).toBe(true);
    for (const t of ["Match", "Same picture Connect pairs", "Page 1 / 1", "Connect the matching pairs.", "Mirelo · Notes for childhood"]) expect(page!.text.replace(/\s+/g, " ")).toContain(t);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    log.mockRestore();
  });
});
