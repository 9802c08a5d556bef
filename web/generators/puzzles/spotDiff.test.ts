import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { PDFPage } from "pdf-lib";
import fontkit from "@pdf-lib/fontkit";
import { provideCjkFontBytes } from "../../framework/fonts";
import { flashcardImageUrl, imageCache, setImageFetch } from "../../framework/pictures";
import { cjkFontBytesForTests, makePng, readPdf } from "../../framework/nodeSupport";
import {
  LOWER_PANEL_BOTTOM,
  PANEL_HEIGHT,
  PANEL_WIDTH,
  PANEL_X,
  UPPER_PANEL_BOTTOM,
  RING_RADIUS,
  circledNumber,
  findableDifferences,
  makeSpotDiffPage,
  normalizeSpotDiffParams,
  panelPoint,
  placeRingNumbers,
  ringCentre,
  spotDiffDefaults,
  spotDiffDifficulties,
  spotDiffGenerator,
  spotDiffLevels,
  spotDiffThemes,
  type SceneObject,
  type SpotDiffPage,
  type SpotDiffParams,
} from "./spotDiff";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

// Each picture URL gets a PNG of its own width, so a drawn image names its key.
const urlIndex = new Map<string, number>();
const keyOfWidth = new Map<number, string>();
let failing = new Set<string>();
function fetchByUrl(url: string): Response {
  if ([...failing].some((k) => flashcardImageUrl(k) === url)) return new Response("", { status: 404 });
  let w = urlIndex.get(url);
  if (w === undefined) {
    w = urlIndex.size + 1;
    urlIndex.set(url, w);
  }
  return new Response(makePng(w, 1, () => [200, 100, 50, 255]) as BodyInit, { status: 200 });
}
const keyWidth = (key: string) => {
  const url = flashcardImageUrl(key);
  return url ? urlIndex.get(url) : undefined;
};

beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  setImageFetch(async (input: RequestInfo | URL) => fetchByUrl(String(input)));
});
afterEach(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  imageCache.clear();
  failing = new Set();
  vi.restoreAllMocks();
});

const params = (patch: Partial<SpotDiffParams> = {}): SpotDiffParams => ({ ...spotDiffDefaults, ...patch });
const squash = (s: string) => s.replace(/\s+/g, " ");
const near = (a: readonly number[], b: readonly number[]) => Math.abs(a[0]! - b[0]!) < 1e-9 && Math.abs(a[1]! - b[1]!) < 1e-9;

/** The changes seen by comparing both scenes object by object. */
function observedChanges(p: SpotDiffPage): { type: string; pos: [number, number] }[] {
  const out: { type: string; pos: [number, number] }[] = [];
  const inB = new Map(p.sceneB.map((o) => [o.id, o]));
  const inA = new Map(p.sceneA.map((o) => [o.id, o]));
  for (const a of p.sceneA) {
    const b = inB.get(a.id);
    if (!b) out.push({ type: "REMOVE", pos: [a.x, a.y] });
    else if (b.emoji !== a.emoji) out.push({ type: "CHANGE", pos: [b.x, b.y] });
    else if (b.size !== a.size) out.push({ type: "SIZE", pos: [b.x, b.y] });
    else if (b.x !== a.x || b.y !== a.y) out.push({ type: "MOVE", pos: [b.x, b.y] });
  }
  for (const b of p.sceneB) if (!inA.has(b.id)) out.push({ type: "ADD", pos: [b.x, b.y] });
  return out;
}

describe("themes", () => {
  it("twenty rows in their order, pools of 12 to 33 keys, look-alikes 1 to 5 and never the picture itself", () => {
    expect(spotDiffThemes.map((t) => `${t.title}:${t.start}>${t.end}`)).toEqual([
      "海底找不同:tropical-fish>crab", "森林找不同:deer>deciduous-tree", "农场找不同:cow-face>sheaf-of-rice",
      "海滩找不同:palm-tree>spiral-shell", "花园找不同:cherry-blossom>butterfly", "太空找不同:rocket>ringed-planet",
      "雪国找不同:snowflake>snowman", "厨房找不同:apple>egg", "玩具房找不同:teddy-bear>balloon",
      "城市找不同:automobile>office-building", "校园找不同:school>graduation-cap", "节日庆典找不同:balloon>wrapped-gift",
      "运动场找不同:soccer-ball>trophy", "市场找不同:shopping-cart>tomato", "春节庆典找不同:lantern-string>red-envelope",
      "生肖派对找不同:zodiac-dragon>zodiac-rabbit", "丛林探险找不同:lion>elephant", "天空气象找不同:rainbow>sun",
      "音乐会找不同:guitar>piano", "交通工程找不同:excavator>dump-truck",
    ]);
    for (const t of spotDiffThemes) {
      expect(t.pool.length).toBeGreaterThanOrEqual(12);
      expect(t.pool.length).toBeLessThanOrEqual(33);
      for (const [key, list] of Object.entries(t.alternates)) {
        expect(t.pool, t.title).toContain(key);
        expect(list.length).toBeGreaterThanOrEqual(1);
        expect(list.length).toBeLessThanOrEqual(5);
        expect(list, `${t.title} ${key}`).not.toContain(key);
      }
    }
  });
});

describe("pages", () => {
  it("seed 1, easy, page 1: sky theme, tornado first, REMOVE ×3, ADD, REMOVE", () => {
    const p = makeSpotDiffPage(params(), 0);
    expect(p.theme.title).toBe("天空气象找不同");
    expect(p.sceneA[0]!.emoji).toBe("tornado");
    expect(p.diffs.map((d) => d.type)).toEqual(["REMOVE", "REMOVE", "REMOVE", "ADD", "REMOVE"]);
  });

  it.each(spotDiffDifficulties)("%s: object and difference counts; every difference is real and the only one", (difficulty) => {
    const level = spotDiffLevels[difficulty];
    for (let seed = 1; seed <= 40; seed++) {
      for (let i = 0; i < 3; i++) {
        const p = makeSpotDiffPage(params({ difficulty, seed }), i);
        expect(p.sceneA).toHaveLength(level.objects);
        expect(p.diffs).toHaveLength(level.diffs);
        expect(p.diffs.map((d) => d.index)).toEqual(Array.from({ length: level.diffs }, (_, k) => k + 1));
        if (difficulty === "starter") expect(p.diffs.some((d) => d.type === "MOVE")).toBe(false);
        const seen = observedChanges(p);
        expect(seen).toHaveLength(p.diffs.length);
        for (const d of p.diffs) expect(seen.some((s) => s.type === d.type && near(s.pos, d.pos)), `${seed}/${i} ${d.type}`).toBe(true);
        // every picture lies wholly inside its panel, clear of the border and the label above it
        for (const o of [...p.sceneA, ...p.sceneB]) {
          expect(o.x * PANEL_WIDTH - o.size / 2, `${seed}/${i} ${o.emoji}`).toBeGreaterThanOrEqual(1.99);
          expect(o.x * PANEL_WIDTH + o.size / 2).toBeLessThanOrEqual(PANEL_WIDTH - 1.99);
          expect(o.y * PANEL_HEIGHT - o.size / 2).toBeGreaterThanOrEqual(1.99);
          expect(o.y * PANEL_HEIGHT + o.size / 2).toBeLessThanOrEqual(PANEL_HEIGHT - 1.99);
        }
        // a move is never cut short by the border
        const before = new Map(p.sceneA.map((o) => [o.id, o]));
        for (const d of p.diffs.filter((x) => x.type === "MOVE")) {
          const a = before.get(d.id)!;
          expect(Math.abs(d.pos[0] - a.x)).toBeGreaterThanOrEqual(0.04 - 1e-12);
          expect(Math.abs(d.pos[1] - a.y)).toBeGreaterThanOrEqual(0.06 - 1e-12);
        }
        // Objects sit in distinct slots in both scenes.
        const slots = p.sceneB.map((o) => `${Math.floor(o.x * 5)},${Math.floor(o.y * 4)}`);
        if (!p.diffs.some((d) => d.type === "MOVE")) expect(new Set(slots).size).toBe(slots.length);
      }
    }
  });

  it("expert: ADDs beyond the six free slots become CHANGEs, still twelve in all", () => {
    const level = spotDiffLevels.expert as { weights: readonly number[] };
    const weights = level.weights;
    // Only ADDs drawn: six fit the free slots, the other six must turn into look-alikes; so does
    // an addition whose ring would meet an earlier one's, which is rare.
    level.weights = [0, 1, 0, 0, 0];
    let allSix = 0;
    try {
      for (let seed = 1; seed <= 20; seed++) {
        const p = makeSpotDiffPage(params({ difficulty: "expert", seed }), 0);
        const adds = p.diffs.filter((d) => d.type === "ADD").length;
        expect(adds).toBeLessThanOrEqual(6);
        if (adds === 6) allSix++;
        expect(p.diffs.map((d) => d.type)).toEqual([...Array(adds).fill("ADD"), ...Array(12 - adds).fill("CHANGE")]);
        expect(p.sceneB).toHaveLength(14 + adds);
        expect(observedChanges(p)).toHaveLength(12);
      }
      expect(allSix).toBeGreaterThanOrEqual(18);
    } finally {
      level.weights = weights;
    }
    for (let seed = 1; seed <= 200; seed++) {
      const p = makeSpotDiffPage(params({ difficulty: "expert", seed }), 0);
      expect(p.diffs.filter((d) => d.type === "ADD").length).toBeLessThanOrEqual(6);
      expect(p.diffs).toHaveLength(12);
    }
  });

  it("a REMOVE is placed where the object stood, a MOVE where it went; CHANGE follows the look-alikes", () => {
    let zodiacPages = 0;
    for (let seed = 1; seed <= 400; seed++) {
      const p = makeSpotDiffPage(params({ difficulty: "expert", seed }), 0);
      const byPos = (scene: SceneObject[], pos: readonly number[]) => scene.find((o) => near([o.x, o.y], pos));
      for (const d of p.diffs) {
        if (d.type === "REMOVE") expect(byPos(p.sceneA, d.pos)).toBeDefined();
        if (d.type === "MOVE") {
          const moved = byPos(p.sceneB, d.pos)!;
          expect(moved).toBeDefined();
          const before = p.sceneA.find((o) => o.id === moved.id)!;
          expect(near([before.x, before.y], d.pos)).toBe(false);
        }
        if (d.type === "CHANGE" && p.theme.title === "生肖派对找不同") {
          const after = byPos(p.sceneB, d.pos)!;
          const before = p.sceneA.find((o) => o.id === after.id)!;
          zodiacPages++;
          if (before.emoji === "zodiac-rat") expect(after.emoji).toBe("zodiac-ox");
          else if (before.emoji === "zodiac-pig") expect(after.emoji).toMatch(/^zodiac-(?!pig)/);
          else expect(after.emoji).not.toBe(before.emoji);
        }
      }
    }
    expect(zodiacPages).toBeGreaterThan(0);
  });

  it.each(spotDiffDifficulties.map((d) => [d]))("%s: no picture of either panel lies on another, and every difference still shows", (difficulty) => {
    const overlap = (a: SceneObject, b: SceneObject) =>
      Math.abs(a.x - b.x) * PANEL_WIDTH < ((a.size + b.size) / 2) * 0.8 &&
      Math.abs(a.y - b.y) * PANEL_HEIGHT < ((a.size + b.size) / 2) * 0.8;
    let moves = 0;
    for (let seed = 1; seed <= 300; seed++) {
      const p = makeSpotDiffPage(params({ difficulty, seed }), 0);
      for (const scene of [p.sceneA, p.sceneB]) {
        for (let i = 0; i < scene.length; i++) {
          for (let j = i + 1; j < scene.length; j++) expect(overlap(scene[i]!, scene[j]!), `seed ${seed} ${scene[i]!.emoji}/${scene[j]!.emoji}`).toBe(false);
        }
      }
      expect(p.diffs).toHaveLength(spotDiffLevels[difficulty].diffs);
      for (const d of p.diffs) {
        const a = p.sceneA.find((o) => o.id === d.id);
        const b = p.sceneB.find((o) => o.id === d.id);
        if (d.type === "REMOVE") expect([a !== undefined, b === undefined]).toEqual([true, true]);
        if (d.type === "ADD") expect([a === undefined, b !== undefined]).toEqual([true, true]);
        if (d.type === "SIZE") expect(Math.abs(a!.size - b!.size)).toBeGreaterThan(10);
        if (d.type === "MOVE") {
          moves++;
          expect(Math.hypot((a!.x - b!.x) * PANEL_WIDTH, (a!.y - b!.y) * PANEL_HEIGHT)).toBeGreaterThan(10);
        }
      }
    }
    if (difficulty !== "starter") expect(moves).toBeGreaterThan(0);
  });

  /** How far a number's ink keeps from rings and the panel border (beyond the stroke and the border). */
  const NUMBER_GAP = 0.5;
  /** A number's ink: a disc for circled digits, else a box; with its extents. */
  type Ink = { left: number; right: number; bottom: number; top: number; disc?: { cx: number; cy: number; r: number } };
  /** The nearest and farthest distance of the ink from a point. */
  function inkReach(ink: Ink, [x, y]: readonly [number, number]): [number, number] {
    if (ink.disc) {
      const d = Math.hypot(ink.disc.cx - x, ink.disc.cy - y);
      return [Math.max(0, d - ink.disc.r), d + ink.disc.r];
    }
    const near = Math.hypot(Math.max(ink.left - x, 0, x - ink.right), Math.max(ink.bottom - y, 0, y - ink.top));
    const far = Math.hypot(Math.max(x - ink.left, ink.right - x), Math.max(y - ink.bottom, ink.top - y));
    return [near, far];
  }
  /** Whether the ink comes within the gap of a ring's 1.5 pt stroke. */
  const inkMeetsRing = (ink: Ink, c: readonly [number, number]) => {
    const [near, far] = inkReach(ink, c);
    return near < RING_RADIUS + 0.75 + NUMBER_GAP && far > RING_RADIUS - 0.75 - NUMBER_GAP;
  };
  let inkStyles: { name: string; circled: boolean; width: (t: string) => number; ink: (t: string, x: number, y: number) => Ink }[] = [];
  beforeAll(() => {
    // the circled digits' disc as the font draws it, at 13 pt
    const font = fontkit.create(cjkFontBytesForTests());
    const em = 13 / font.unitsPerEm;
    inkStyles = [
      {
        name: "circled",
        circled: true,
        width: (t) => font.layout(t).advanceWidth * em,
        ink: (t, x, y) => {
          const b = font.layout(t).glyphs[0]!.bbox;
          const [left, right, bottom, top] = [x + b.minX * em, x + b.maxX * em, y + b.minY * em, y + b.maxY * em];
          return { left, right, bottom, top, disc: { cx: (left + right) / 2, cy: (bottom + top) / 2, r: (right - left) / 2 } };
        },
      },
      {
        // Helvetica's digits: 556 units wide, ink from -19 to 703 (its metrics file)
        name: "plain",
        circled: false,
        width: (t) => t.length * 0.556 * 13,
        ink: (t, x, y) => ({ left: x, right: x + t.length * 0.556 * 13, bottom: y - 0.019 * 13, top: y + 0.703 * 13 }),
      },
    ];
  });

  it.each(spotDiffDifficulties.map((d) => [d]))("%s: answer rings never meet each other and stay inside the lower panel; their numbers meet no ring and no edge", (difficulty) => {
    // ring radius 22 and its 1.5 pt stroke; the panel border is 0.8 pt wide
    const reach = RING_RADIUS + 0.75;
    const faults: string[] = [];
    for (let seed = 1; seed <= 500; seed++) {
      for (const i of [0, 1]) {
        const p = makeSpotDiffPage(params({ difficulty, seed }), i);
        if (p.diffs.length !== spotDiffLevels[difficulty].diffs) faults.push(`seed ${seed} page ${i + 1}: ${p.diffs.length} differences`);
        // with every picture drawn every difference is ringed; with some missing, a subset
        const ringed = findableDifferences(p, () => true);
        const rings = ringed.map((d) => ({ n: d.index, c: ringCentre(LOWER_PANEL_BOTTOM, d.pos) }));
        for (const style of inkStyles) {
          const numbers = placeRingNumbers(p.sceneB, ringed, style.circled, style.width);
          expect(numbers.map((r) => r.ring)).toEqual(rings.map((r) => r.c));
          for (const r of numbers) {
            const ink = style.ink(r.text, r.at[0], r.at[1]);
            const where = `seed ${seed} page ${i + 1} ${style.name} number ${r.index}`;
            for (const ring of rings) if (inkMeetsRing(ink, ring.c)) faults.push(`${where} meets ring ${ring.n}`);
            if (ink.left <= PANEL_X + 0.4 + NUMBER_GAP || ink.right >= PANEL_X + PANEL_WIDTH - 0.4 - NUMBER_GAP || ink.bottom <= LOWER_PANEL_BOTTOM + 0.4 + NUMBER_GAP || ink.top >= LOWER_PANEL_BOTTOM + PANEL_HEIGHT - 0.4 - NUMBER_GAP) {
              faults.push(`${where} reaches the panel's edge`);
            }
            // beside its own ring: the ink's nearest point lies within a number's height of the stroke
            if (inkReach(ink, r.ring)[0] > reach + 13) faults.push(`${where} strays from its ring`);
          }
        }
        for (const [k, a] of rings.entries()) {
          const [x, y] = a.c;
          if (x - reach <= PANEL_X + 0.4 || x + reach >= PANEL_X + PANEL_WIDTH - 0.4 || y - reach <= LOWER_PANEL_BOTTOM + 0.4 || y + reach >= LOWER_PANEL_BOTTOM + PANEL_HEIGHT - 0.4) {
            faults.push(`seed ${seed} page ${i + 1}: ring ${a.n} reaches the panel's edge`);
          }
          for (const b of rings.slice(k + 1)) {
            if (Math.hypot(x - b.c[0], y - b.c[1]) <= 2 * reach) faults.push(`seed ${seed} page ${i + 1}: rings ${a.n} and ${b.n} meet`);
          }
        }
      }
    }
    expect(faults).toEqual([]);
  });

  it("determinism: same params give the same page, seed 0 acts as 1, the answer flag changes nothing", () => {
    const a = makeSpotDiffPage(params({ seed: 9, difficulty: "hard" }), 2);
    expect(makeSpotDiffPage(params({ seed: 9, difficulty: "hard", withAnswer: true }), 2)).toEqual(a);
    expect(makeSpotDiffPage(params({ seed: 9, difficulty: "hard" }), 3)).not.toEqual(a);
    expect(makeSpotDiffPage(params({ seed: 0 }), 1)).toEqual(makeSpotDiffPage(params({ seed: 1 }), 1));
  });

  it("stored params are clamped to the panel's ranges", () => {
    const cases: [Partial<SpotDiffParams>, Partial<SpotDiffParams>][] = [
      [{ count: 99 }, { count: 15 }],
      [{ count: 0 }, { count: 1 }],
      [{ count: -3 }, { count: 1 }],
      [{ count: Number.NaN }, { count: 4 }],
      [{ count: 2.6 }, { count: 3 }],
      [{ difficulty: "insane" as never }, { difficulty: "easy" }],
      [{ seed: "x" as never }, { seed: 1 }],
    ];
    for (const [raw, want] of cases) expect(normalizeSpotDiffParams(params(raw))).toMatchObject(want);
    expect(spotDiffGenerator.getPageCount(params({ count: 40 }))).toBe(15);
    expect(spotDiffGenerator.getPageCount(params({ count: 0 }))).toBe(1);
    expect(makeSpotDiffPage(params({ difficulty: "bogus" as never }), 0)).toEqual(makeSpotDiffPage(params(), 0));
  });

  it("circled numbers", () => {
    expect([1, 2, 12, 13].map(circledNumber)).toEqual(["①", "②", "⑫", "13"]);
  });
});

interface Placed {
  /** The picture's pixel width, which names its key once the run is over. */
  tag: number;
  cx: number;
  cy: number;
  size: number;
}
function spyImages(): Placed[] {
  const placed: Placed[] = [];
  const orig = PDFPage.prototype.drawImage;
  vi.spyOn(PDFPage.prototype, "drawImage").mockImplementation(function (this: PDFPage, img, o) {
    const w = o?.width ?? 0;
    placed.push({ tag: img.width, cx: (o?.x ?? 0) + w / 2, cy: (o?.y ?? 0) + w / 2, size: w });
    return orig.call(this, img, o);
  });
  return placed;
}
const inPanel = (bottom: number) => (p: Placed) => p.cy > bottom && p.cy < bottom + PANEL_HEIGHT;

function expectPanel(drawn: Placed[], scene: SceneObject[], bottom: number, shown: (key: string) => boolean): void {
  const want = scene.filter((o) => shown(o.emoji));
  expect(drawn).toHaveLength(want.length);
  for (const o of want) {
    const [cx, cy] = panelPoint(bottom, o.x, o.y);
    expect(drawn.some((d) => keyOfWidth.get(d.tag) === o.emoji && Math.abs(d.cx - cx) < 0.01 && Math.abs(d.cy - cy) < 0.01 && Math.abs(d.size - o.size) < 0.01), o.emoji).toBe(true);
  }
}

describe("document", () => {
  function learnKeys() {
    keyOfWidth.clear();
    for (const t of spotDiffThemes) for (const k of [...t.pool, ...Object.values(t.alternates).flat()]) {
      const w = keyWidth(k);
      if (w !== undefined) keyOfWidth.set(w, k);
    }
  }

  it("plain sheet: texts, both scenes drawn where the model puts them, the tally row", async () => {
    const placed = spyImages();
    const p = params({ count: 1, difficulty: "medium", seed: 5 });
    const pages = await readPdf(await spotDiffGenerator.generatePdf(p));
    learnKeys();
    expect(pages).toHaveLength(1);
    const model = makeSpotDiffPage(p, 0);
    const first = pages[0]!;
    expect(first.text).toContain(model.theme.title);
    const text = squash(first.text);
    expect(text).toContain("难度：中等 找出 8 处不同 第 1 / 1 页");
    const lineAt = (y: number) => squash(first.runs.filter((r) => Math.abs(r.y - y) < 0.05).map((r) => r.str).join(""));
    expect(lineAt(UPPER_PANEL_BOTTOM + PANEL_HEIGHT + 4)).toBe("原 图");
    expect(lineAt(LOWER_PANEL_BOTTOM + PANEL_HEIGHT + 4)).toBe("找 不 同");
    expect(first.text).toContain("找到几处？");
    expect(first.text).toContain("仔细看，把不同的地方圈起来！");
    expect(first.text).not.toContain("答案版");
    const tally = first.runs.filter((r) => /^[①-⑫]$/.test(r.str) && Math.abs(r.y - 164.5) < 0.5);
    expect(tally.map((r) => r.str)).toEqual(Array.from({ length: 8 }, (_, k) => circledNumber(k + 1)));
    const shown = (k: string) => flashcardImageUrl(k) !== undefined;
    expectPanel(placed.filter(inPanel(UPPER_PANEL_BOTTOM)), model.sceneA, UPPER_PANEL_BOTTOM, shown);
    expectPanel(placed.filter(inPanel(LOWER_PANEL_BOTTOM)), model.sceneB, LOWER_PANEL_BOTTOM, shown);
  });

  it("answer version: one red ring and number at each difference, no tally", async () => {
    const lines: { x: number; y: number }[] = [];
    const orig = PDFPage.prototype.drawLine;
    vi.spyOn(PDFPage.prototype, "drawLine").mockImplementation(function (this: PDFPage, o) {
      const c = o.color as { red?: number } | undefined;
      if (c?.red === 0.86 && o.thickness === 1.5) lines.push(o.start);
      return orig.call(this, o);
    });
    const p = params({ difficulty: "expert", seed: 3, withAnswer: true, count: 1 });
    const [page] = await readPdf(await spotDiffGenerator.generatePdf(p));
    const model = makeSpotDiffPage(p, 0);
    expect(page!.text).toContain("答案版（红色虚线圈是不同处）");
    expect(page!.text).not.toContain("找到几处？");
    expect(lines).toHaveLength(12 * model.diffs.length);
    const numbers = page!.runs.filter((r) => /^[①-⑫]$/.test(r.str));
    expect(numbers).toHaveLength(model.diffs.length);
    let upperRight = 0;
    for (const d of model.diffs) {
      const [X, Y] = panelPoint(LOWER_PANEL_BOTTOM, d.pos[0], d.pos[1]);
      const n = numbers.find((r) => r.str === circledNumber(d.index))!;
      // upper right of the ring, or another corner when that one lies on a neighbour
      const w = n.width;
      const corners = [[X + 18, Y + 14], [X - 18 - w, Y + 14], [X + 18, Y - 27], [X - 18 - w, Y - 27]];
      expect(corners.some(([cx, cy]) => Math.abs(n.x - cx!) < 0.05 && Math.abs(n.y - cy!) < 0.05), `number ${d.index}`).toBe(true);
      if (Math.abs(n.x - (X + 18)) < 0.05 && Math.abs(n.y - (Y + 14)) < 0.05) upperRight++;
      // The first segment of each ring starts at angle 0.
      expect(lines.some((s) => Math.abs(s.x - (X + 22)) < 1e-6 && Math.abs(s.y - Y) < 1e-6)).toBe(true);
    }
    expect(upperRight).toBeGreaterThan(model.diffs.length / 2);
  });

  it("a missing picture leaves its objects out of both panels", async () => {
    const p = params({ seed: 5, difficulty: "medium", count: 1 });
    const model = makeSpotDiffPage(p, 0);
    const missing = model.sceneA.map((o) => o.emoji).find((k) => flashcardImageUrl(k) !== undefined)!;
    failing = new Set([missing]);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const placed = spyImages();
    const [page] = await readPdf(await spotDiffGenerator.generatePdf(p));
    learnKeys();
    const shown = (k: string) => k !== missing && flashcardImageUrl(k) !== undefined;
    expect(placed.some((x) => keyOfWidth.get(x.tag) === missing)).toBe(false);
    expectPanel(placed.filter(inPanel(UPPER_PANEL_BOTTOM)), model.sceneA, UPPER_PANEL_BOTTOM, shown);
    expectPanel(placed.filter(inPanel(LOWER_PANEL_BOTTOM)), model.sceneB, LOWER_PANEL_BOTTOM, shown);
    const findable = findableDifferences(model, shown);
    expect(page!.runs.filter((r) => /^[①-⑫]$/.test(r.str) && Math.abs(r.y - 164.5) < 0.5)).toHaveLength(findable.length);
  });

  /** Red ring segments drawn while the callback runs. */
  async function ringSegments<T>(run: () => Promise<T>): Promise<{ result: T; segments: { start: { x: number; y: number }; end: { x: number; y: number }; page: PDFPage }[] }> {
    const segments: { start: { x: number; y: number }; end: { x: number; y: number }; page: PDFPage }[] = [];
    const orig = PDFPage.prototype.drawLine;
    const spy = vi.spyOn(PDFPage.prototype, "drawLine").mockImplementation(function (this: PDFPage, o) {
      const c = o.color as { red?: number } | undefined;
      if (c?.red === 0.86 && o.thickness === 1.5) segments.push({ start: o.start, end: o.end, page: this });
      return orig.call(this, o);
    });
    try {
      return { result: await run(), segments };
    } finally {
      spy.mockRestore();
    }
  }

  it("a difference whose picture is not drawn is neither counted nor ringed; the others are renumbered", async () => {
    // a page where one removed object's picture is used by no other object of either scene
    let found: { p: SpotDiffParams; model: SpotDiffPage; key: string; at: number } | undefined;
    for (let seed = 1; seed < 200 && !found; seed++) {
      const p = params({ seed, difficulty: "medium", count: 1 });
      const model = makeSpotDiffPage(p, 0);
      const all = [...model.sceneA, ...model.sceneB];
      const at = model.diffs.findIndex((d) => {
        if (d.type !== "REMOVE") return false;
        const key = model.sceneA.find((o) => o.id === d.id)!.emoji;
        return all.filter((o) => o.emoji === key).length === 1 && flashcardImageUrl(key) !== undefined;
      });
      if (at > 0 && at < model.diffs.length - 1) {
        found = { p, model, key: model.sceneA.find((o) => o.id === model.diffs[at]!.id)!.emoji, at };
      }
    }
    if (!found) throw new Error("no page with a lone removed picture");
    const { p, model, key, at } = found;
    const total = model.diffs.length;
    vi.spyOn(console, "warn").mockImplementation(() => {});

    // with every picture drawn: all differences counted and ringed
    const whole = await ringSegments(async () => readPdf(await spotDiffGenerator.generatePdf({ ...p, withAnswer: true })));
    expect(whole.segments).toHaveLength(12 * total);
    const [plainWhole] = await readPdf(await spotDiffGenerator.generatePdf(p));
    expect(squash(plainWhole!.text)).toContain(`找出 ${total} 处不同`);

    // the same page with that one picture missing
    imageCache.clear();
    failing = new Set([key]);
    const [plain] = await readPdf(await spotDiffGenerator.generatePdf(p));
    expect(squash(plain!.text)).toContain(`找出 ${total - 1} 处不同`);
    const tally = plain!.runs.filter((r) => /^[①-⑫]$/.test(r.str) && Math.abs(r.y - 164.5) < 0.5);
    expect(tally.map((r) => r.str)).toEqual(Array.from({ length: total - 1 }, (_, k) => circledNumber(k + 1)));

    const { result: answer, segments } = await ringSegments(async () => readPdf(await spotDiffGenerator.generatePdf({ ...p, withAnswer: true })));
    expect(segments).toHaveLength(12 * (total - 1));
    const ringAt = (pos: readonly [number, number]) => {
      const [X, Y] = ringCentre(LOWER_PANEL_BOTTOM, pos);
      return segments.some((sg) => Math.abs(sg.start.x - (X + RING_RADIUS)) < 1e-6 && Math.abs(sg.start.y - Y) < 1e-6);
    };
    expect(ringAt(model.diffs[at]!.pos)).toBe(false);
    model.diffs.forEach((d, k) => k !== at && expect(ringAt(d.pos), `difference ${k + 1}`).toBe(true));
    const numbers = answer[0]!.runs.filter((r) => /^[①-⑫]$/.test(r.str)).map((r) => r.str);
    expect(numbers).toEqual(Array.from({ length: total - 1 }, (_, k) => circledNumber(k + 1)));
  });

  it("findable differences: each kind needs its object drawn where it differs", () => {
    const o = (id: number, emoji: string): SceneObject => ({ id, emoji, x: 0.5, y: 0.5, size: 40 });
    const page = {
      sceneA: [o(0, "a"), o(1, "b"), o(2, "c"), o(3, "d")],
      sceneB: [o(1, "b2"), { ...o(2, "c"), size: 60 }, o(3, "d"), o(9, "e")],
      diffs: [
        { type: "REMOVE", pos: [0.5, 0.5], index: 1, id: 0 },
        { type: "CHANGE", pos: [0.5, 0.5], index: 2, id: 1 },
        { type: "SIZE", pos: [0.5, 0.5], index: 3, id: 2 },
        { type: "ADD", pos: [0.5, 0.5], index: 4, id: 9 },
      ],
    } as unknown as SpotDiffPage;
    const kinds = (drawn: string[]) => findableDifferences(page, (k) => drawn.includes(k)).map((d) => `${d.index}${d.type}`);
    expect(kinds(["a", "b", "b2", "c", "d", "e"])).toEqual(["1REMOVE", "2CHANGE", "3SIZE", "4ADD"]);
    expect(kinds(["b", "c", "d", "e"])).toEqual(["1CHANGE", "2SIZE", "3ADD"]);
    // a change still shows when only one of its two pictures is drawn, not when neither is
    expect(kinds(["a", "b2", "c", "e"])).toEqual(["1REMOVE", "2CHANGE", "3SIZE", "4ADD"]);
    expect(kinds(["a", "c"])).toEqual(["1REMOVE", "2SIZE"]);
    expect(kinds([])).toEqual([]);
  });

  it("rings and their numbers stay inside the lower panel on every page", async () => {
    for (const [difficulty, seed] of [["expert", 1], ["hard", 7], ["medium", 19], ["expert", 23]] as const) {
      const p = params({ difficulty, seed, count: 3, withAnswer: true });
      const { result: pages, segments } = await ringSegments(async () => readPdf(await spotDiffGenerator.generatePdf(p)));
      for (const sg of segments) {
        for (const pt of [sg.start, sg.end]) {
          expect(pt.x).toBeGreaterThan(PANEL_X);
          expect(pt.x).toBeLessThan(PANEL_X + PANEL_WIDTH);
          expect(pt.y).toBeGreaterThan(LOWER_PANEL_BOTTOM);
          expect(pt.y).toBeLessThan(LOWER_PANEL_BOTTOM + PANEL_HEIGHT);
        }
      }
      // the rings as drawn, twelve segments each, the first starting at angle 0: no two meet
      const starts = segments.filter((_, k) => k % 12 === 0);
      expect(new Set(starts.map((sg) => sg.page)).size).toBe(3);
      starts.forEach((a, k) =>
        starts.slice(k + 1).forEach((b) => {
          const apart = Math.hypot(a.start.x - b.start.x, a.start.y - b.start.y);
          if (a.page === b.page) expect(apart, `${difficulty} seed ${seed}`).toBeGreaterThan(2 * RING_RADIUS + 1.5);
        }),
      );
      for (const page of pages) {
        for (const r of page.runs.filter((x) => /^[①-⑫]$/.test(x.str))) {
          expect(r.x).toBeGreaterThan(PANEL_X);
          expect(r.x + r.width).toBeLessThan(PANEL_X + PANEL_WIDTH);
          expect(r.y).toBeGreaterThan(LOWER_PANEL_BOTTOM);
          expect(r.y + 13).toBeLessThan(LOWER_PANEL_BOTTOM + PANEL_HEIGHT);
        }
      }
    }
    // a difference in a corner: the ring is pulled in just enough
    const [X, Y] = ringCentre(LOWER_PANEL_BOTTOM, [0.01, 0.99]);
    expect(X - RING_RADIUS).toBeGreaterThan(PANEL_X);
    expect(Y + RING_RADIUS).toBeLessThan(LOWER_PANEL_BOTTOM + PANEL_HEIGHT);
    expect(ringCentre(LOWER_PANEL_BOTTOM, [0.5, 0.5])).toEqual(panelPoint(LOWER_PANEL_BOTTOM, 0.5, 0.5));
  });

  it.each([
    ["easy", [1, 2, 3, 4]],
    ["medium", [1, 5, 9]],
    ["hard", [2, 6, 13, 17]],
    ["expert", [1, 4, 8, 11, 15, 21]],
  ] as const)("%s: a ring's number lies on no other picture and no other number", async (difficulty, seeds) => {
    let labels = 0;
    for (const seed of seeds) {
      const p = params({ difficulty, seed, count: 3, withAnswer: true });
      const pages = await readPdf(await spotDiffGenerator.generatePdf(p));
      pages.forEach((page, i) => {
        const model = makeSpotDiffPage(p, i);
        const boxes = page.runs
          .filter((x) => /^[①-⑫]$/.test(x.str))
          .map((r) => ({ n: r.str.codePointAt(0)! - 0x2460 + 1, x: r.x, y: r.y, width: r.width, height: 13 }));
        type Box = { x: number; y: number; width: number; height: number };
        const hits = (a: Box, b: Box) => a.x < b.x + b.width && a.x + a.width > b.x && a.y < b.y + b.height && a.y + a.height > b.y;
        for (const box of boxes) {
          labels++;
          const own = model.diffs[box.n - 1]!.id;
          for (const o of model.sceneB.filter((o) => o.id !== own)) {
            const [cx, cy] = panelPoint(LOWER_PANEL_BOTTOM, o.x, o.y);
            const h = o.size * 0.4;
            expect(hits(box, { x: cx - h, y: cy - h, width: 2 * h, height: 2 * h }), `seed ${seed} page ${i + 1} number ${box.n} on ${o.emoji}`).toBe(false);
          }
          for (const other of boxes) if (other !== box) expect(hits(box, other), `seed ${seed} page ${i + 1} numbers ${box.n}/${other.n}`).toBe(false);
        }
      });
    }
    expect(labels).toBeGreaterThan(0);
  });

  it("English fallback without the CJK font: English texts, no panel labels or tally, plain ring numbers", async () => {
    provideCjkFontBytes(null);
    const plain = await readPdf(await spotDiffGenerator.generatePdf(params({ count: 1 })));
    expect(plain[0]!.text).toContain("Spot the Difference");
    expect(plain[0]!.text).toContain("Easy · 5 differences");
    expect(plain[0]!.text).toContain("Page 1 / 1");
    expect(plain[0]!.text).toContain("Look carefully and circle the differences!");
    expect(plain[0]!.text).toContain("Mirelo");
    expect(plain[0]!.text).not.toMatch(/[\u4e00-\u9fff①-⑫]/);
    provideCjkFontBytes(null);
    const answer = await readPdf(await spotDiffGenerator.generatePdf(params({ count: 1, withAnswer: true })));
    expect(answer[0]!.text).toContain("Answer key");
    const digits = answer[0]!.runs.filter((r) => /^\d+$/.test(r.str) && r.y > LOWER_PANEL_BOTTOM && r.y < LOWER_PANEL_BOTTOM + PANEL_HEIGHT + 20);
    expect(digits.map((r) => r.str).sort()).toEqual(["1", "2", "3", "4", "5"]);
  });

  it("the same params give the same document text", async () => {
    const p = params({ count: 2, seed: 12, difficulty: "hard", withAnswer: true });
    const a = await readPdf(await spotDiffGenerator.generatePdf(p));
    const b = await readPdf(await spotDiffGenerator.generatePdf(p));
    expect(b.map((x) => x.runs)).toEqual(a.map((x) => x.runs));
  });
});
