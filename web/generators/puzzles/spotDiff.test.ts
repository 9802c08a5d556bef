import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { PDFPage } from "pdf-lib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { flashcardImageUrl, imageCache, setImageFetch } from "../../framework/pictures";
import { cjkFontBytesForTests, makePng, readPdf } from "../../framework/nodeSupport";
import {
  LOWER_PANEL_BOTTOM,
  PANEL_HEIGHT,
  UPPER_PANEL_BOTTOM,
  circledNumber,
  makeSpotDiffPage,
  normalizeSpotDiffParams,
  panelPoint,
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
        for (const o of [...p.sceneA, ...p.sceneB]) {
          expect(o.x).toBeGreaterThanOrEqual(0.06);
          expect(o.x).toBeLessThanOrEqual(0.94);
          expect(o.y).toBeGreaterThanOrEqual(0.08);
          expect(o.y).toBeLessThanOrEqual(0.92);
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
    // Only ADDs drawn: six fit the free slots, the other six must turn into look-alikes.
    level.weights = [0, 1, 0, 0, 0];
    try {
      for (let seed = 1; seed <= 20; seed++) {
        const p = makeSpotDiffPage(params({ difficulty: "expert", seed }), 0);
        expect(p.diffs.map((d) => d.type)).toEqual([...Array(6).fill("ADD"), ...Array(6).fill("CHANGE")]);
        expect(p.sceneB).toHaveLength(20);
        expect(observedChanges(p)).toHaveLength(12);
      }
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
    for (const d of model.diffs) {
      const [X, Y] = panelPoint(LOWER_PANEL_BOTTOM, d.pos[0], d.pos[1]);
      const n = numbers.find((r) => r.str === circledNumber(d.index))!;
      expect(Math.abs(n.x - (X + 18))).toBeLessThan(0.05);
      expect(Math.abs(n.y - (Y + 14))).toBeLessThan(0.05);
      // The first segment of each ring starts at angle 0.
      expect(lines.some((s) => Math.abs(s.x - (X + 22)) < 1e-6 && Math.abs(s.y - Y) < 1e-6)).toBe(true);
    }
  });

  it("a missing picture leaves its objects out of both panels, the differences unchanged", async () => {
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
    expect(page!.runs.filter((r) => /^[①-⑫]$/.test(r.str) && Math.abs(r.y - 164.5) < 0.5)).toHaveLength(model.diffs.length);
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
