import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generateSheet } from "../../framework/document";
import { provideCjkFontBytes, resetCjkFontSlot } from "../../framework/fonts";
import { cjkFontBytesForTests, makePng, readPdf } from "../../framework/nodeSupport";
import { setImageFetch } from "../../framework/pictures";
import { colorTraceTopics } from "./colorTraceData";
import {
  colorTraceMaxCount,
  colorTracePageCount,
  generateColorTracePdf,
  normalizeColorTraceParams,
  planColorTracePages,
  traceOutline,
} from "./colorTrace";
import { itemForPage, itemsOfTopic } from "./craftPage";
import { decodePng, pictureToPixels } from "./pixels";
import { traceEdges, traceScaled } from "./trace";
import { resetPack, servePack } from "./craftTestSupport";
import { pageOperators } from "../cognition/sheetReadBack";

const img = (w: number, h: number, f: (x: number, y: number) => [number, number, number, number]) => decodePng(makePng(w, h, f));

describe("line drawing", () => {
  it("is pure black and white, opaque and exactly twice the size, also for an anti-aliased picture", () => {
    // a disc with a soft, half-transparent rim and a colour change inside
    const pic = img(21, 17, (x, y) => {
      const d = Math.hypot(x - 10, y - 8);
      const a = Math.max(0, Math.min(255, Math.round((7 - d) * 128)));
      return [x < 10 ? 250 : 30, 120, 60, a];
    });
    const out = traceEdges(pic);
    expect([out.width, out.height]).toEqual([42, 34]);
    let black = 0;
    for (let i = 0; i < out.width * out.height; i++) {
      const px = [...out.data.subarray(i * 4, i * 4 + 4)];
      expect(px[3]).toBe(255);
      expect([0, 255]).toContain(px[0]);
      expect(px[0] === px[1] && px[1] === px[2]).toBe(true);
      if (px[0] === 0) black++;
    }
    expect(black).toBeGreaterThan(40);
    // the corners lie outside the disc and stay white
    expect(out.data[0]).toBe(255);
  });

  it("gives a blank drawing for a fully transparent picture", () => {
    const out = traceEdges(img(8, 8, () => [0, 0, 0, 0]));
    expect(out.data.every((v) => v === 255)).toBe(true);
  });

  it("draws along the image border where an opaque picture touches it", () => {
    const out = traceEdges(img(6, 6, () => [90, 90, 90, 255]));
    const at = (x: number, y: number) => out.data[(y * out.width + x) * 4];
    expect([at(0, 0), at(5, 0), at(0, 11), at(11, 6)]).toEqual([0, 0, 0, 0]);
    expect(at(6, 6)).toBe(255); // the flat middle has no edge
  });

  it.each([
    [28, false],
    [29, true],
  ])("two opaque halves %i apart in one channel: edge %s", (step, edge) => {
    const big = img(12, 6, (x) => [x < 6 ? 100 : 100 + step, 50, 50, 255]);
    const out = traceScaled(big);
    const inner = (x: number) => out.data[(3 * 12 + x) * 4];
    expect(inner(5) === 0 && inner(6) === 0).toBe(edge);
    expect(inner(2)).toBe(255);
  });

  it("is worked once per picture for the page's life", () => {
    const png = makePng(10, 10, (x) => [x * 20, 0, 0, 255]);
    const a = traceOutline("u:one", png);
    expect(a).not.toBeNull();
    expect(traceOutline("u:one", png)).toBe(a);
    expect([a!.width, a!.height]).toEqual([20, 20]);
  });
});

describe("picture pixels", () => {
  it("reduces a large picture to the processing cap and decodes each picture once", () => {
    const png = makePng(1024, 600, (x, y) => [x & 255, y & 255, 0, 255]);
    const px = pictureToPixels(png)!;
    expect([px.width, px.height]).toEqual([512, 300]);
    expect(pictureToPixels(png)).toBe(px);
    expect(pictureToPixels(new Uint8Array([1, 2, 3]))).toBeNull();
  });
});

describe("colour-by-trace plan", () => {
  it("clamps stored params: unknown topic, counts out of range, a missing switch", () => {
    expect(normalizeColorTraceParams({ topic: "nope", count: 999 } as never)).toMatchObject({ topic: "random", count: 30, showReference: true, decorate: false });
    expect(normalizeColorTraceParams({ topic: "flowers", count: 20 } as never).count).toBe(14);
    expect(colorTracePageCount({ count: -3 } as never)).toBe(1);
    expect(colorTraceMaxCount("birds")).toBe(15);
  });

  it("uses every item of a topic once before repeating, in a fresh order on the next pass", () => {
    const items = itemsOfTopic("flowers", colorTraceTopics);
    const pages = Array.from({ length: 28 }, (_, r) => itemForPage(items, 5, r)!.slug);
    expect(new Set(pages.slice(0, 14)).size).toBe(14);
    expect(new Set(pages.slice(14)).size).toBe(14);
    expect(pages.slice(14)).not.toEqual(pages.slice(0, 14));
  });

  it("in the random mix never takes an item twice within thirty pages, and names each page by its own topic", () => {
    const plan = planColorTracePages({ topic: "random", count: 30, showReference: true, decorate: false, seed: 9 });
    expect(plan).toHaveLength(30);
    expect(new Set(plan.map((p) => `${p.topic}/${p.slug}`)).size).toBe(30);
    for (const p of plan) expect(p.theme.pool.some((i) => i.slug === p.slug && i.zh === p.zh)).toBe(true);
    expect(plan.find((p) => p.slug === "pig")?.zh ?? "小猪").toBe("小猪");
  });
});

describe("colour-by-trace document", () => {
  const pack = servePack();
  beforeAll(() => provideCjkFontBytes(cjkFontBytesForTests()));
  afterAll(() => {
    resetCjkFontSlot();
    setImageFetch(null);
  });

  it("makes one page per item with its name as title, and reports a picture that did not arrive", async () => {
    resetPack(pack);
    const params = { topic: "flowers", count: 3, showReference: true, decorate: true, seed: 4 };
    const plan = planColorTracePages(params);
    pack.missing.add(plan[1]!.slug);
    const { bytes, missingPictures } = await generateSheet(generateColorTracePdf, params);
    const pages = await readPdf(bytes);
    expect(pages).toHaveLength(3);
    plan.forEach((p, i) => {
      expect(pages[i]!.text).toContain(p.zh);
      expect(pages[i]!.text).toContain(`第 ${i + 1} / 3 页`);
      expect(pages[i]!.text).toContain("主题：花卉");
      expect(pages[i]!.text).toContain("照 着 画 一 画");
    });
    expect(missingPictures.map((m) => m.key)).toContain(plan[1]!.slug);
  });

  it.each([
    ["with the font", true],
    ["in the English fallback", false],
  ])("draws no dash of the rule that the label's box would cut short, %s", async (_, withFont) => {
    resetCjkFontSlot();
    provideCjkFontBytes(withFont ? cjkFontBytesForTests() : null);
    for (const decorate of [true, false]) {
      resetPack(pack);
      const { bytes } = await generateSheet(generateColorTracePdf, { topic: "toys", count: 1, showReference: true, decorate, seed: 2 });
      const [page] = await readPdf(bytes);
      const [ops] = await pageOperators(bytes);
      const label = page!.runs.find((r) => r.str === (withFont ? "照 着 画 一 画" : "Trace it!"))!;
      expect(label).toBeDefined();
      const dashes = [...ops!.matchAll(/\d J\n(\S+) (\S+) m\n(\S+) (\S+) l\nS/g)].filter((m) => +m[2]! === 438 && +m[4]! === 438).map((m) => [+m[1]!, +m[3]!] as const);
      expect(dashes.length).toBeGreaterThanOrEqual(10);
      for (const [x1, x2] of dashes) {
        const clear = x2 <= label.x - 8 || x1 >= label.x + label.width + 8;
        expect(clear, `dash ${x1.toFixed(1)}-${x2.toFixed(1)} by the label at ${label.x.toFixed(1)}+${label.width.toFixed(1)}`).toBe(true);
      }
    }
    resetCjkFontSlot();
    provideCjkFontBytes(cjkFontBytesForTests());
  });

  it("without the font prints the English texts", async () => {
    resetCjkFontSlot();
    provideCjkFontBytes(null);
    const { bytes } = await generateSheet(generateColorTracePdf, { topic: "toys", count: 1, showReference: false, decorate: false, seed: 2 });
    const [page] = await readPdf(bytes);
    expect(page!.text).toContain("Color Trace");
    expect(page!.text).toContain("Great work today!");
    expect(page!.text).toContain("Mirelo · Notes for childhood");
    resetCjkFontSlot();
    provideCjkFontBytes(cjkFontBytesForTests());
  });
});

describe("page-life results", () => {
  it("keep the most recently used ones within the limit", async () => {
    const { madeOnce, madeCount, madeLimit } = await import("./pixels");
    let made = 0;
    const first = madeOnce("limit:first", () => ({ n: made++ }));
    for (let i = 0; i < madeLimit + 10; i++) {
      madeOnce(`limit:${i}`, () => made++);
      if (i % 100 === 0) expect(madeOnce("limit:first", () => ({ n: -1 }))).toBe(first); // used, so kept
    }
    expect(madeCount()).toBeLessThanOrEqual(madeLimit);
    expect(madeOnce("limit:0", () => "again")).toBe("again"); // the oldest went
  });
});
