import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { countTopicKeys, countTopicRows } from "../../framework/countTopics";
import { mulberry32, poolWindow, toInt32 } from "../../framework/random";
import {
  buildCircleTargetPage,
  circleTargetBoxes,
  circleTargetDefaults,
  circleTargetGenerator,
  circleTargetLimit,
  circleTargetName,
  namedAlone,
  circleTargetNames,
  distractorPool,
  groupTopicKey,
  headerBand,
  normalizeCircleTargetParams,
  ringRadius,
  scatterItems,
  type CircleTargetParams,
} from "./circleTarget";
import { drawnEllipses, drawnImages, pageOperators } from "./sheetReadBack";
import { answerRingFaults } from "./circleTargetRings";
import { drawingOf, poolWalk } from "./pictureDrawings";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<CircleTargetParams> = {}): CircleTargetParams => ({ ...circleTargetDefaults, ...patch });
const red = "0.86 0.15 0.15";
const pool = (k: string) => countTopicRows.find((t) => t.key === k)!.pool;

describe("circle-target content", () => {
  it.each([
    // Half sides small enough that rings round whole squares leave the pictures room to scatter.
    [2, 5, 5, 28],
    [4, 4, 4, 23],
    [6, 3, 3, 20],
  ])("%i groups: %i targets and %i distractors in each box, apart and inside", (groups, targets, distract, radius) => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    for (const topic of ["random", "fruits"]) {
      for (let page = 0; page < 3; page++) {
        log.mockClear();
        const got = buildCircleTargetPage(params({ groupsPerPage: groups, topic, seed: 11 }), page);
        expect(got).toHaveLength(groups);
        got.forEach((g, o) => {
          const h = (11 * 7919 + page * 131) * 37 + o * 101;
          expect(g.topicKey).toBe(topic === "random" ? countTopicKeys[Math.abs(toInt32(h)) % 29] : topic);
          // The window, unless it holds a key a child could not name from its picture.
          const win = poolWindow(pool(g.topicKey), targets, 11 * 7919, page * groups + o);
          const nameable = win.every(namedAlone) && new Set(win.map(circleTargetName)).size === win.length && new Set(win.map(drawingOf)).size === win.length;
          if (nameable && o === 0) expect(g.targetSlugs).toEqual(win);
          else {
            const walk = poolWalk(pool(g.topicKey), targets, 11 * 7919, page * groups + o);
            let at = 0;
            for (const k of g.targetSlugs) {
              const found = walk.indexOf(k, at);
              expect(found).toBeGreaterThanOrEqual(at);
              at = found + 1;
            }
            expect(g.targetSlugs).toHaveLength(targets);
          }
          expect(g.box).toEqual(circleTargetBoxes(groups)[o]);
          const t = g.items.filter((it) => it.isTarget);
          const d = g.items.filter((it) => !it.isTarget);
          expect(t.map((it) => it.slug).sort()).toEqual([...g.targetSlugs].sort());
          expect(d).toHaveLength(distract);
          for (const it of d) {
            expect(g.targetSlugs).not.toContain(it.slug);
            expect(distractorPool(g.topicKey)).toContain(it.slug);
          }
          const topLimit = g.box.y + g.box.h - headerBand(groups) - 4;
          for (const it of g.items) {
            expect(it.r).toBe(radius);
            expect(it.cx - it.r).toBeGreaterThanOrEqual(g.box.x + 8 - 1e-9);
            expect(it.cx + it.r).toBeLessThanOrEqual(g.box.x + g.box.w - 8 + 1e-9);
            expect(it.cy - it.r).toBeGreaterThanOrEqual(g.box.y + 8 - 1e-9);
            expect(it.cy + it.r).toBeLessThanOrEqual(topLimit + 1e-9);
          }
          // only an item placed by the logged fallback may stand too close
          const fallback = new Set(log.mock.calls.map((c) => /slug=(\S+)/.exec(String(c[0]))?.[1]));
          g.items.forEach((a, k) =>
            g.items.slice(k + 1).forEach((b) => {
              if (!fallback.has(b.slug)) expect((a.cx - b.cx) ** 2 + (a.cy - b.cy) ** 2).toBeGreaterThanOrEqual((2 * radius + 8) ** 2 - 1e-6);
            }),
          );
        });
      }
    }
    log.mockRestore();
  });

  it("boxes fill the area row by row with their gaps", () => {
    expect(circleTargetBoxes(2)).toEqual([
      { x: 50, y: 712 - 298, w: 495, h: 298 },
      { x: 50, y: 100, w: 495, h: 298 },
    ]);
    const four = circleTargetBoxes(4);
    expect(four.map((b) => [b.x, b.w])).toEqual([
      [50, 240.5],
      [304.5, 240.5],
      [50, 240.5],
      [304.5, 240.5],
    ]);
    const six = circleTargetBoxes(6);
    expect(six[0]!.y + six[0]!.h).toBeCloseTo(712, 9);
    expect(six[5]!.y).toBeCloseTo(100, 9);
    expect(six[0]!.y - (six[2]!.y + six[2]!.h)).toBeCloseTo(12, 9);
  });

  it("a crowded box whose budget runs out says so once and lays its pictures on a grid, rings clear of each other", () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const box = { x: 0, y: 0, w: 190, h: 150 };
    const items = Array.from({ length: 12 }, (_, k) => ({ slug: `k${k}`, isTarget: k < 6 }));
    const placed = scatterItems(items, mulberry32(5), box, 146);
    expect(placed.map((p) => p.slug)).toEqual(items.map((i) => i.slug));
    const lines = log.mock.calls.map((c) => String(c[0])).filter((l) => l.startsWith("[circle-target] scatter fallback"));
    expect(lines).toHaveLength(1);
    expect(lines[0]).toMatch(/^\[circle-target\] scatter fallback slug=k\d+ tries=7200$/);
    for (const [i, a] of placed.entries()) {
      expect(a.cx - a.r).toBeGreaterThanOrEqual(8);
      expect(a.cx + a.r).toBeLessThanOrEqual(182);
      expect(a.cy - a.r).toBeGreaterThanOrEqual(8);
      expect(a.cy + a.r).toBeLessThanOrEqual(146);
      for (const b of placed.slice(i + 1)) expect(Math.max(Math.abs(a.cx - b.cx), Math.abs(a.cy - b.cy))).toBeGreaterThanOrEqual(2 * a.r);
    }
    // every picture's ring (drawn or not) keeps inside the box, under the band line 4 pt above, and clear of the others
    expect(answerRingFaults(placed.map((it) => ({ ...it, isTarget: true })), box, 150)).toEqual([]);
    log.mockRestore();
  });

  it("group topics follow their hashes; named topic holds for every group", () => {
    expect(groupTopicKey({ topic: "sports" }, 123456789)).toBe("sports");
    const h = 2 ** 33 + 77;
    expect(groupTopicKey({ topic: "random" }, h)).toBe(countTopicKeys[Math.abs(toInt32(h)) % 29]);
    const topics = new Set<string>();
    for (let seed = 1; seed < 10; seed++) for (const g of buildCircleTargetPage(params({ seed, groupsPerPage: 6 }), 0)) topics.add(g.topicKey);
    expect(topics.size).toBeGreaterThan(3);
  });

  it("distractor pool: other topics in order, first occurrence kept, own topic left out", () => {
    const d = distractorPool("fruits");
    expect(new Set(d).size).toBe(d.length);
    expect(d[0]).toBe(pool("vegetables")[0]);
    for (const k of d.slice(0, 5)) expect(pool("vegetables")).toContain(k);
  });

  it("every picture a list can name has a Chinese name, never an English key", () => {
    for (const key of new Set(countTopicRows.flatMap((t) => t.pool))) expect(circleTargetName(key), key).not.toMatch(/[a-z]/);
  });

  it("names: 119 entries, other keys named by the picture dictionaries; is pure, seed 0 ≡ seed 1", () => {
    expect(Object.keys(circleTargetNames)).toHaveLength(119);
    expect(circleTargetName("lion")).toBe("狮子");
    // Keys without a sheet name take the picture dictionaries' name, never the key.
    expect(circleTargetName("butterfly")).toBe("蝴蝶");
    expect(circleTargetName("hulusi")).toBe("葫芦丝");
    expect(circleTargetName("sport-utility-vehicle")).toBe("越野车");
    expect(buildCircleTargetPage(params({ seed: 0 }), 1)).toEqual(buildCircleTargetPage(params({ seed: 1 }), 1));
    expect(buildCircleTargetPage(params({ seed: 2 }), 1)).not.toEqual(buildCircleTargetPage(params({ seed: 3 }), 1));
  });
});

describe("circle-target params", () => {
  it("limit and page count: the stored count is capped by the limit", () => {
    expect(circleTargetLimit("random", 2)).toBe(3);
    expect(circleTargetLimit("random", 4)).toBe(4);
    expect(circleTargetLimit("random", 6)).toBe(5);
    expect(circleTargetLimit("fruits", 4)).toBe(12);
    expect(circleTargetGenerator.getPageCount(params({ count: 9, groupsPerPage: 2 }))).toBe(3);
    expect(circleTargetGenerator.getPageCount(params({ count: 0 }))).toBe(1);
  });

  it.each([
    [{ groupsPerPage: 5 }, { groupsPerPage: 4 }],
    [{ groupsPerPage: 100 }, { groupsPerPage: 6 }],
    [{ withAnswer: "true", seed: -4.5 }, { withAnswer: false, seed: -4 }],
  ])("stored %j becomes %j", (stored, want) => {
    expect(normalizeCircleTargetParams({ ...circleTargetDefaults, ...(stored as object) })).toMatchObject(want);
  });
});

describe("circle-target sheet", () => {
  it("a stored count above the limit makes the limit's pages; every target circled, every picture at its point", async () => {
    const p = params({ groupsPerPage: 2, count: 9, withAnswer: true, seed: 3 });
    const bytes = await circleTargetGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(3);
    for (let i = 0; i < 3; i++) {
      const text = pages[i]!.text;
      expect(text).toContain("我说你圈");
      expect(text).toContain("每页 2 组小练习 · 把名单里的圈起来");
      expect(text).toContain(`第 ${i + 1} / 3 页`);
      expect(text).toContain("答案版（红圈为目标）");
      const groups = buildCircleTargetPage(p, i);
      const images = drawnImages(ops[i]!);
      const marks = drawnEllipses(ops[i]!, red);
      expect(marks).toHaveLength(10);
      for (const g of groups) {
        expect(text).toContain(`圈出：${g.targetSlugs.map(circleTargetName).join("、")}`);
        for (const it of g.items) {
          expect(images.some((im) => Math.abs(im.x - (it.cx - it.r)) < 1e-3 && Math.abs(im.y - (it.cy - it.r)) < 1e-3 && im.width === 2 * it.r)).toBe(true);
          const circled = marks.some((m) => Math.abs(m.cx - it.cx) < 1e-3 && Math.abs(m.cy - it.cy) < 1e-3 && Math.abs(m.rx - ringRadius(it.r)) < 1e-3);
          expect(circled).toBe(it.isTarget);
        }
      }
    }
    const plain = await pageOperators(await circleTargetGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(drawnEllipses(plain[0]!, red)).toHaveLength(0);
  });

  it("logs the preload; the English fallback lists image keys as words and builds", async () => {
    const log = vi.spyOn(console, "log");
    provideCjkFontBytes(null);
    const p = params({ count: 1 });
    const [page] = await readPdf(await circleTargetGenerator.generatePdf(p));
    expect(log.mock.calls.some((c) => /^\[circle-target\] preload_slugs count=\d+$/.test(String(c[0])))).toBe(true);
    log.mockRestore();
    for (const t of ["Circle Target", "4 groups per page", "Page 1 / 1", "Circle each item on the list above.", "Mirelo · Notes for childhood"]) expect(page!.text).toContain(t);
    const squeezed = page!.text.replace(/\s+/g, "");
    for (const g of buildCircleTargetPage(p, 0)) expect(squeezed).toContain(`Circle:${g.targetSlugs.join(",")}`.replace(/-/g, ""));
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff、]/);
  });
});
