import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { countTopicKeys, countTopicRows } from "../../framework/countTopics";
import { getGenerator } from "../../sheets/registry";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { drawingOf, lookOf, readDrawings } from "./pictureDrawings";
import { buildNumberGridPage, numberGridDefaults } from "./numberGrid";
import { buildCrossOutPage, crossOutDefaults } from "./crossOut";
import { buildPictureMemoryPage, pictureMemoryTopic } from "./pictureMemory";
import { buildSpotExtraPage, spotExtraDefaults } from "./spotExtra";
import { buildOddOneOutPage, oddOneOutDefaults } from "./oddOneOut";
import { buildCircleTargetPage, circleTargetBoxes, circleTargetDefaults, headerBand } from "./circleTarget";
import { answerRingFaults } from "./circleTargetRings";
import { buildMatchByQuantityPage, matchByQuantityDefaults } from "./matchByQuantity";
import { compareQuantityDefaults } from "./compareQuantity";

// Faults a parent saw on the printed sheets, each checked over many seeds.

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

useSheetTestHost();

const seeds = Array.from({ length: 500 }, (_, i) => i + 1);
// Pictures a parent cannot tell apart on paper, whatever the table's codes say: plain busts,
// and our drawings of buns, zithers, purple berry clusters and leafy greens.
const alikeBusts = [
  ["boy", "child", "man", "person"],
  ["girl", "woman"],
  ["old-woman", "older-person"],
  ["baozi", "mantou"],
  ["guqin", "guzheng"],
  ["mulberry", "grapes"],
  ["spinach", "bok-choy"],
];
const bustOf = new Map(alikeBusts.flatMap((g) => g.map((k) => [k, `bust:${g[0]}`] as const)));
const look = (key: string) => bustOf.get(key) ?? drawingOf(key);
const drawn = (keys: readonly string[]) => keys.map(look);
const repeats = (keys: readonly string[]) => new Set(drawn(keys)).size !== keys.length;
const quiet = () => vi.spyOn(console, "log").mockImplementation(() => {});

// A circle-target page is built once and read by every check of it below, with the scatter
// fallbacks its build logged.
const circlePages = new Map<string, { groups: ReturnType<typeof buildCircleTargetPage>; fallbacks: number }>();
function circlePage(groupsPerPage: number, seed: number, page: number) {
  const key = `${groupsPerPage} ${seed} ${page}`;
  let built = circlePages.get(key);
  if (!built) {
    const log = quiet();
    const groups = buildCircleTargetPage({ ...circleTargetDefaults, groupsPerPage, seed }, page);
    const fallbacks = log.mock.calls.filter((c) => String(c[0]).startsWith("[circle-target] scatter fallback")).length;
    log.mockRestore();
    built = { groups, fallbacks };
    circlePages.set(key, built);
  }
  return built;
}

describe("look-alike pictures are told apart by what is drawn", () => {
  it("reads which keys share a drawing from the pack's picture table", () => {
    const table = ["# comment", "folder\tkey\tpicture\tname", "a\tman\t1F468\tman", "b\tfather\t1F468\tman", "a\tapple\t1F34E\tred apple", "b\tlychee\t\t", ""].join("\n");
    const d = readDrawings(table);
    expect([...d.keys()]).toEqual(["man", "father", "apple"]);
    expect(d.get("man")).toBe(d.get("father"));
    const onDisk = readFileSync(fileURLToPath(new URL("../../../content/tables/flashcard.tsv", import.meta.url)), "utf8");
    for (const [key, picture] of readDrawings(onDisk)) expect(drawingOf(key)).toBe(lookOf(picture));
    // The same job or sport by person, man or woman looks alike; man and woman alone do not.
    expect(lookOf("1F9D1-200D-1F680")).toBe(lookOf("1F469-200D-1F680"));
    expect(lookOf("1F3C3-200D-2642-FE0F")).toBe(lookOf("1F3C3"));
    expect(lookOf("1F468")).not.toBe(lookOf("1F469"));
    // Plain busts drawn alike: boy, child, man and person; girl and woman; old woman and older person.
    const alike = [
      ["1F466", "1F9D2", "1F468", "1F9D1"],
      ["1F467", "1F469"],
      ["1F475", "1F9D3"],
    ];
    for (const group of alike) for (const code of group) expect(lookOf(code), code).toBe(lookOf(group[0]!));
    for (const [a, b] of [["1F468", "1F474"], ["1F469", "1F475"], ["1F466", "1F476"], ["1F468", "1F468-200D-1F466"]]) expect(lookOf(a!), `${a} ${b}`).not.toBe(lookOf(b!));
    expect(drawingOf("man")).toBe(drawingOf("boy"));
    expect(drawingOf("girl")).toBe(drawingOf("woman"));
    expect(drawingOf("father")).not.toBe(drawingOf("man"));
    for (const [a, b] of [["baozi", "mantou"], ["guqin", "guzheng"], ["mulberry", "grapes"], ["spinach", "bok-choy"]]) expect(drawingOf(a!), a).toBe(drawingOf(b!));
    expect(drawingOf("baozi")).not.toBe(drawingOf("xiaolongbao"));
    expect(lookOf("1F9D1-200D-1F373+1F956")).not.toBe(lookOf("1F9D1-200D-1F373"));
    // A key without a picture is a drawing of its own.
    expect(drawingOf("no-such-key")).not.toBe(drawingOf("another-missing-key"));
  });

  // These topics hold pictures drawn alike under different keys (boy, man, person; baozi, mantou).
  const topics = ["random", "family", "food", "instruments", "fruits", "vegetables"] as const;

  it.each(topics)("number-grid, %s: never hides two cells that look alike", (topic) => {
    for (const seed of seeds) {
      for (let page = 0; page < 4; page++) {
        const c = buildNumberGridPage({ ...numberGridDefaults, topic, seed }, page);
        const hidden = c.cells.filter((x) => x.slug !== null).map((x) => x.slug!);
        expect(hidden).toHaveLength(numberGridDefaults.iconCount);
        expect(repeats(hidden), `seed ${seed} page ${page}: ${hidden}`).toBe(false);
      }
    }
  });

  it.each(topics)("cross-out, %s: no kept cell shows a target's picture", (topic) => {
    for (const seed of seeds) {
      for (let page = 0; page < 4; page++) {
        const c = buildCrossOutPage({ ...crossOutDefaults, topic, seed }, page);
        const targets = new Set(drawn(c.slugs.slice(0, crossOutDefaults.targetKinds)));
        const kept = c.grid.flat().filter((k) => k >= crossOutDefaults.targetKinds).map((k) => look(c.slugs[k]!));
        expect(kept.some((d) => targets.has(d)), `seed ${seed} page ${page}`).toBe(false);
        expect(c.slugs).toHaveLength(crossOutDefaults.kinds);
      }
    }
  });

  it.each(topics)("picture-memory, %s: no distractor looks like a memorised picture, no two memorised ones alike", (topic) => {
    for (const seed of seeds) {
      for (let page = 0; page < 4; page++) {
        const T = pictureMemoryTopic(seed, page, topic);
        const c = buildPictureMemoryPage(seed * 7919 + page * 131, T.pool, "recall", 5, 4);
        const memory = new Set(drawn(c.memory));
        expect(memory.size).toBe(c.memory.length);
        c.answerZone.forEach((k, i) => expect(memory.has(look(k)), `seed ${seed} ${k}`).toBe(c.seenFlags[i]));
      }
    }
  });

  it.each(topics)("spot-extra, %s: the extra never looks like a picture of the left set", (topic) => {
    for (const seed of seeds) {
      for (let page = 0; page < 2; page++) {
        for (const row of buildSpotExtraPage({ ...spotExtraDefaults, topic, seed }, page)) {
          const left = new Set(drawn(row.left));
          expect(left.has(look(row.right[row.extraIndex]!)), `seed ${seed}`).toBe(false);
        }
      }
    }
  });

  it("circle-target: no distractor looks like a named target", () => {
    for (const seed of seeds.slice(0, 200)) {
      for (const g of circlePage(circleTargetDefaults.groupsPerPage, seed, 0).groups) {
        const targets = new Set(drawn(g.targetSlugs));
        for (const it of g.items) if (!it.isTarget) expect(targets.has(drawingOf(it.slug)), `seed ${seed} ${it.slug}`).toBe(false);
      }
    }
  });
});

describe("odd-one-out: the odd picture is of another family", () => {
  // A topic's family: every pool sharing a picture with its pool.
  const familyDrawings = (topic: string) => {
    const own = new Set(drawn(countTopicRows.find((t) => t.key === topic)!.pool));
    const members = countTopicRows.filter((t) => t.pool.some((k) => own.has(drawingOf(k))));
    return new Set(drawn(members.flatMap((t) => t.pool)));
  };

  it.each(countTopicKeys)("%s rows never take their odd picture from their own family", (topic) => {
    const family = familyDrawings(topic);
    for (const seed of seeds.slice(0, 40)) {
      for (const row of buildOddOneOutPage({ ...oddOneOutDefaults, topic, seed }, 0)) {
        const odd = row.slugs[row.oddIndex]!;
        expect(family.has(drawingOf(odd)), `${topic} seed ${seed}: ${odd}`).toBe(false);
      }
    }
  });

  it("a wild-animals row never gets a farm animal or a dog; a farm row never a tractor", () => {
    for (const seed of seeds.slice(0, 100)) {
      for (const row of buildOddOneOutPage({ ...oddOneOutDefaults, topic: "wild-animals", seed }, 0)) {
        expect(["pig", "cow", "dog", "corgi", "husky", "horse"]).not.toContain(row.slugs[row.oddIndex]);
      }
      for (const row of buildOddOneOutPage({ ...oddOneOutDefaults, topic: "farm-animals", seed }, 0)) {
        expect(row.slugs[row.oddIndex]).not.toBe("tractor");
      }
    }
  });
});

describe("circle-target: pictures apart, list inside its band", () => {
  it.each([2, 4, 6])("%i groups: no two pictures overlap, each inside its box under the band", (groupsPerPage) => {
    const band = headerBand(groupsPerPage);
    const faults: string[] = [];
    for (const seed of seeds) {
      for (const g of circlePage(groupsPerPage, seed, 0).groups) {
        const { box } = g;
        for (const [i, a] of g.items.entries()) {
          const at = `seed ${seed}: ${a.slug} at ${a.cx.toFixed(1)},${a.cy.toFixed(1)} r ${a.r.toFixed(1)}`;
          if (!(a.cx - a.r >= box.x)) faults.push(`${at} crosses its box's left edge ${box.x}`);
          if (!(a.cx + a.r <= box.x + box.w)) faults.push(`${at} crosses its box's right edge ${box.x + box.w}`);
          if (!(a.cy - a.r >= box.y)) faults.push(`${at} crosses its box's bottom ${box.y}`);
          if (!(a.cy + a.r <= box.y + box.h - band)) faults.push(`${at} reaches into the band above ${box.y + box.h - band}`);
          for (const b of g.items.slice(i + 1)) {
            if (!(Math.hypot(a.cx - b.cx, a.cy - b.cy) >= 2 * a.r)) faults.push(`${at} overlaps ${b.slug}`);
          }
        }
      }
    }
    expect(faults.slice(0, 10)).toEqual([]);
  });

  it.each([2, 4, 6])("%i groups: an answer ring goes round its whole picture and crosses no other ring, no neighbouring picture, the band line or the box", (groupsPerPage) => {
    const band = headerBand(groupsPerPage);
    const faults: string[] = [];
    for (const seed of seeds) {
      for (const page of [0, 1]) {
        for (const g of circlePage(groupsPerPage, seed, page).groups) {
          faults.push(...answerRingFaults(g.items, g.box, g.box.y + g.box.h - band).map((f) => `seed ${seed} page ${page}: ${f}`));
        }
      }
    }
    expect(faults).toEqual([]);
  });

  it.each([
    [2, 0],
    [4, 0.2],
    [6, 0.01],
  ])("%i groups: the room kept for rings still lets pictures scatter (grid fallback in at most %d of the boxes)", (groupsPerPage, share) => {
    let fallbacks = 0;
    for (const seed of seeds) for (const page of [0, 1]) fallbacks += circlePage(groupsPerPage, seed, page).fallbacks;
    expect(fallbacks).toBeLessThanOrEqual(share * seeds.length * 2 * groupsPerPage);
  });

  it.each([
    ["emotions", 4, true],
    ["emotions", 6, true],
    ["hand-gestures", 4, true],
    ["random", 4, true],
    ["emotions", 4, false],
    ["emotions", 6, false],
    ["random", 2, false],
  ] as const)("%s, %i groups, CJK font %s: every list line stands inside its band", async (topic, groupsPerPage, cjk) => {
    const log = quiet();
    if (!cjk) provideCjkFontBytes(null);
    const band = headerBand(groupsPerPage);
    const boxes = circleTargetBoxes(groupsPerPage);
    for (const seed of [1, 2, 3, 4, 5, 6]) {
      const pages = await readPdf(await getGenerator("circle-target")!.generatePdf({ ...circleTargetDefaults, topic, groupsPerPage, seed, count: 2 }));
      for (const page of pages) {
        for (const box of boxes) {
          const top = box.y + box.h;
          const inBand = page.runs.filter((r) => r.str.trim() !== "" && r.y > top - band && r.y < top && r.x >= box.x - 1 && r.x < box.x + box.w);
          expect(inBand.map((r) => r.str).join("")).toMatch(cjk ? /^圈出：/ : /^Circle: /);
          for (const r of inBand) {
            expect(r.x, `${r.str}`).toBeGreaterThanOrEqual(box.x + 8 - 0.5);
            expect(r.x + r.width, `${r.str}`).toBeLessThanOrEqual(box.x + box.w - 8 + 0.5);
          }
        }
      }
    }
    log.mockRestore();
  });
});

describe("match-by-quantity never joins two empty boxes", () => {
  it("6 rows with counts up to 5: every box holds pictures", () => {
    for (const seed of seeds.slice(0, 100)) {
      const c = buildMatchByQuantityPage({ ...matchByQuantityDefaults, rows: 6, maxCount: 5, seed }, 0);
      for (const b of [...c.left, ...c.right]) expect(b.count).toBeGreaterThan(0);
    }
  });
});

describe("panel, caption and document agree on the page count", () => {
  it.each([
    ["compare-quantity", compareQuantityDefaults],
    ["match-by-quantity", matchByQuantityDefaults],
    ["spot-extra", spotExtraDefaults],
  ] as const)("%s defaults: the document has the slider's pages and its label counts them", async (code, defaults) => {
    const g = getGenerator(code)!;
    // The panels show min(count, limit); with a random topic the limit is 2 here.
    const n = g.getPageCount(defaults);
    expect(n).toBeLessThanOrEqual(2);
    const pages = await readPdf(await g.generatePdf(defaults));
    expect(pages).toHaveLength(n);
    pages.forEach((p, i) => expect(p.text).toContain(`第 ${i + 1} / ${n} 页`));
  });
});

describe("a stored topic that is not offered falls back to the default", () => {
  it.each([
    "compare-quantity",
    "match-by-quantity",
    "eye-count",
    "dot-quantity-match",
    "number-grid",
    "spot-extra",
    "odd-one-out",
    "cross-out",
    "circle-target",
    "grid-merge",
    "visual-tracing",
    "picture-memory",
    "number-bonds",
  ])("%s", async (code) => {
    const log = quiet();
    const g = getGenerator(code)!;
    const stored = { ...g.defaultParams, topic: "no-such-topic", seed: 3 };
    const fallback = { ...g.defaultParams, topic: "random", seed: 3 };
    expect(g.getPageCount(stored)).toBe(g.getPageCount(fallback));
    const [a, b] = await Promise.all([readPdf(await g.generatePdf(stored)), readPdf(await g.generatePdf(fallback))]);
    expect(a.map((p) => p.text)).toEqual(b.map((p) => p.text));
    log.mockRestore();
  });
});
