import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { Generator } from "../../framework/contract";
import { allCountTopicImageKeys } from "../../framework/countTopics";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests } from "../../framework/nodeSupport";
import { buildCircleTargetPage, circleTargetDefaults, circleTargetGenerator } from "./circleTarget";
import { buildCompareQuantityPage, compareQuantityDefaults, compareQuantityGenerator } from "./compareQuantity";
import { buildCrossOutPage, crossOutDefaults, crossOutGenerator } from "./crossOut";
import { buildEyeCountPage, eyeCountDefaults, eyeCountGenerator } from "./eyeCount";
import { buildNumberGridPage, numberGridDefaults, numberGridGenerator } from "./numberGrid";
import { buildOddOneOutPage, oddOneOutDefaults, oddOneOutGenerator } from "./oddOneOut";
import { buildPictureMemoryPage, pictureMemoryDefaults, pictureMemoryGenerator, pictureMemoryPageSeed, pictureMemoryTopic, type PictureMemoryParams } from "./pictureMemory";
import { buildSpotExtraPage, spotExtraDefaults, spotExtraGenerator } from "./spotExtra";
import { buildVisualTracingPage, visualTracingDefaults, visualTracingGenerator, type VisualTracingParams } from "./visualTracing";
import { drawnEllipses, drawnImages, injectPictures, pageOperators, resetPictures, type PictureRequests } from "./sheetReadBack";

// An answer key must never ring, slash, tick or number a place whose picture did not arrive.
// Each case names, from the page's model, how many marks the answer page carries when only
// some pictures are drawn; the sheet is then built with pictures answering 404.

vi.setConfig({ testTimeout: 120_000, hookTimeout: 90_000 });

let pictures: PictureRequests;
beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  pictures = injectPictures();
});
afterEach(() => resetPictures(pictures));

const red = "0.86 0.15 0.15";
const PAGES = 2;

type Drawn = (key: string) => boolean;

interface Case {
  name: string;
  // each case has params of its own
  generator: Generator<any>;
  params: Record<string, unknown>;
  /** Marks the answer page `page` must carry when exactly the pictures `drawn` are drawn. */
  marks(page: number, drawn: Drawn): number;
  /** Keys of page 0 that carry (or decide) a mark, most telling first. */
  marked(): string[];
  /** Rings or slashes stand centred on the picture they mark. */
  onPicture: "rings" | "slashes" | null;
}

const count = <T>(xs: readonly T[], f: (x: T, i: number) => boolean) => xs.filter(f).length;

const memory = (p: PictureMemoryParams, page: number) =>
  buildPictureMemoryPage(pictureMemoryPageSeed(p.seed, page), pictureMemoryTopic(p.seed, page, p.topic).pool, p.mode, p.memorizeCount, p.distractors);

const circleP = { ...circleTargetDefaults, count: PAGES, seed: 5 };
const compareP = { ...compareQuantityDefaults, count: PAGES, seed: 5 };
const eyeP = { ...eyeCountDefaults, count: PAGES, seed: 5 };
const crossP = { ...crossOutDefaults, count: PAGES, targetKinds: 2, seed: 5 };
const oddP = { ...oddOneOutDefaults, count: PAGES, seed: 5 };
const extraP = { ...spotExtraDefaults, count: PAGES, seed: 5 };
const recallP: PictureMemoryParams = { ...pictureMemoryDefaults, pages: PAGES, seed: 5 };
const missingP: PictureMemoryParams = { ...pictureMemoryDefaults, mode: "missing", pages: PAGES, seed: 5 };
const gridP = { ...numberGridDefaults, count: PAGES, seed: 5 };
const linearP: VisualTracingParams = { ...visualTracingDefaults, count: PAGES, seed: 5 };
const circularP: VisualTracingParams = { ...visualTracingDefaults, layout: "circular", count: PAGES, seed: 5 };

const tracing = (p: VisualTracingParams): Pick<Case, "marks" | "marked"> => ({
  marks: (page, drawn) => {
    const c = buildVisualTracingPage(p, page);
    return count(c.match, (b, t) => drawn(c.topSlugs[t]!) && drawn(c.botSlugs[b]!));
  },
  // a start and an end of two different paths
  marked: () => {
    const c = buildVisualTracingPage(p, 0);
    return [c.topSlugs[0]!, c.botSlugs[c.match[1]!]!];
  },
});

const cases: Case[] = [
  {
    name: "circle-target",
    generator: circleTargetGenerator,
    params: circleP,
    marks: (page, drawn) => buildCircleTargetPage(circleP, page).reduce((n, g) => n + count(g.items, (it) => it.isTarget && drawn(it.slug)), 0),
    marked: () => buildCircleTargetPage(circleP, 0)[0]!.targetSlugs.slice(0, 2),
    onPicture: "rings",
  },
  {
    name: "compare-quantity",
    generator: compareQuantityGenerator,
    params: compareP,
    marks: (page, drawn) => count(buildCompareQuantityPage(compareP, page).rows, (r) => drawn(r.leftSlug) && drawn(r.rightSlug)),
    // the losing side of a row: the answer ring is on the other side, yet there is nothing to compare
    marked: () => buildCompareQuantityPage(compareP, 0).rows.slice(0, 2).map((r) => (r.answerSide === "left" ? r.rightSlug : r.leftSlug)),
    onPicture: null,
  },
  {
    name: "eye-count",
    generator: eyeCountGenerator,
    params: eyeP,
    marks: (page, drawn) => count(buildEyeCountPage(eyeP, page), (r) => drawn(r.slug)),
    marked: () => buildEyeCountPage(eyeP, 0).slice(0, 2).map((r) => r.slug),
    onPicture: null,
  },
  {
    name: "cross-out",
    generator: crossOutGenerator,
    params: crossP,
    marks: (page, drawn) => {
      const c = buildCrossOutPage(crossP, page);
      return count(c.grid.flat(), (k) => k < crossP.targetKinds && drawn(c.slugs[k]!));
    },
    // one of the two target kinds
    marked: () => [buildCrossOutPage(crossP, 0).slugs[0]!],
    onPicture: "slashes",
  },
  {
    name: "odd-one-out",
    generator: oddOneOutGenerator,
    params: oddP,
    marks: (page, drawn) =>
      count(buildOddOneOutPage(oddP, page), (r) => drawn(r.slugs[r.oddIndex]!) && count(r.slugs, (s, k) => k !== r.oddIndex && drawn(s)) >= 2),
    marked: () => {
      const [a, b] = buildOddOneOutPage(oddP, 0);
      // row 0 loses its odd one; row 1 keeps only one of its family
      const family = b!.slugs.filter((_, k) => k !== b!.oddIndex);
      return [a!.slugs[a!.oddIndex]!, ...family.slice(1)];
    },
    onPicture: "rings",
  },
  {
    name: "spot-extra",
    generator: spotExtraGenerator,
    params: extraP,
    marks: (page, drawn) => count(buildSpotExtraPage(extraP, page), (r) => drawn(r.right[r.extraIndex]!)),
    marked: () => buildSpotExtraPage(extraP, 0).slice(0, 2).map((r) => r.right[r.extraIndex]!),
    onPicture: "rings",
  },
  {
    name: "picture-memory, recall",
    generator: pictureMemoryGenerator,
    params: recallP,
    marks: (page, drawn) => {
      const c = memory(recallP, page);
      return count(c.answerZone, (k, g) => c.seenFlags[g]! && drawn(k));
    },
    marked: () => memory(recallP, 0).memory.slice(0, 2),
    onPicture: "rings",
  },
  {
    name: "picture-memory, missing one",
    generator: pictureMemoryGenerator,
    params: missingP,
    marks: (page, drawn) => {
      const { missingSlug } = memory(missingP, page);
      return missingSlug && drawn(missingSlug) ? 1 : 0;
    },
    marked: () => [memory(missingP, 0).missingSlug!],
    onPicture: "rings",
  },
  {
    name: "number-grid",
    generator: numberGridGenerator,
    params: gridP,
    marks: (page, drawn) => count(buildNumberGridPage(gridP, page).indexItems, (it) => drawn(it.slug)),
    marked: () => buildNumberGridPage(gridP, 0).indexItems.slice(0, 2).map((it) => it.slug),
    onPicture: null,
  },
  { name: "visual-tracing, linear", generator: visualTracingGenerator, params: linearP, ...tracing(linearP), onPicture: null },
  { name: "visual-tracing, circular", generator: visualTracingGenerator, params: circularP, ...tracing(circularP), onPicture: null },
];

/** Red straight strokes, whatever their cap and dash. */
function redLines(ops: string): { x1: number; y1: number; x2: number; y2: number }[] {
  const re = /0\.86 0\.15 0\.15 RG\n\S+ w\n(?:[^\n]*\n)*?(\S+) (\S+) m\n(\S+) (\S+) l\nS/g;
  return [...ops.matchAll(re)].map((m) => ({ x1: +m[1]!, y1: +m[2]!, x2: +m[3]!, y2: +m[4]! }));
}

/** Every red stroke or fill set on the page: one per ring, slash, frame or answer number. */
const redMarks = (ops: string) => (ops.match(new RegExp(`${red.replace(/\./g, "\\.")} (RG|rg)\\n`, "g")) ?? []).length;

async function answerPages(c: Case): Promise<string[]> {
  const ops = await pageOperators(await c.generator.generatePdf({ ...c.params, withAnswer: true }));
  expect(ops).toHaveLength(c.generator.getPageCount(c.params));
  return ops;
}

/** Each ring or slash sits centred on a picture drawn on its page. */
function expectMarksOnPictures(c: Case, ops: string): void {
  if (!c.onPicture) return;
  const centres =
    c.onPicture === "rings"
      ? drawnEllipses(ops, red).map((m) => ({ x: m.cx, y: m.cy }))
      : redLines(ops).map((l) => ({ x: (l.x1 + l.x2) / 2, y: (l.y1 + l.y2) / 2 }));
  expect(centres).toHaveLength(redMarks(ops));
  const images = drawnImages(ops);
  for (const at of centres) {
    expect(images.some((im) => Math.abs(im.x + im.width / 2 - at.x) < 1e-3 && Math.abs(im.y + im.height / 2 - at.y) < 1e-3)).toBe(true);
  }
}

describe("answer marks stand only where their picture was drawn", () => {
  it.each(cases)("$name: with every picture at hand, every answer is marked", async (c) => {
    const ops = await answerPages(c);
    ops.forEach((page, i) => {
      const want = c.marks(i, () => true);
      expect(want).toBeGreaterThan(0);
      expect(redMarks(page)).toBe(want);
      expectMarksOnPictures(c, page);
    });
    const plain = await pageOperators(await c.generator.generatePdf({ ...c.params, withAnswer: false }));
    expect(plain.map(redMarks)).toEqual(plain.map(() => 0));
  });

  it.each(cases)("$name: with no picture at hand, no answer is marked", async (c) => {
    for (const key of allCountTopicImageKeys()) pictures.missing.add(key);
    const ops = await answerPages(c);
    for (const page of ops) {
      expect(drawnImages(page)).toHaveLength(0);
      expect(redMarks(page)).toBe(0);
    }
  });

  it.each(cases)("$name: the marks of missing pictures are left off, the others stay", async (c) => {
    const lost = new Set(c.marked());
    expect(lost.size).toBeGreaterThan(0);
    for (const key of lost) pictures.missing.add(key);
    const drawn: Drawn = (k) => !lost.has(k);
    const ops = await answerPages(c);
    // the lost pictures carried marks on the first page, and some marks remain on the sheet
    expect(c.marks(0, drawn)).toBeLessThan(c.marks(0, () => true));
    expect(ops.reduce((n, _, i) => n + c.marks(i, drawn), 0)).toBeGreaterThan(0);
    ops.forEach((page, i) => {
      expect(redMarks(page)).toBe(c.marks(i, drawn));
      expectMarksOnPictures(c, page);
    });
  });
});
