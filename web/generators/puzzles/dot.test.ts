import { describe, expect, it, vi } from "vitest";
import { PDFDocument, StandardFonts } from "pdf-lib";
import { inflateSync } from "node:zlib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf, type ReadPage } from "../../framework/nodeSupport";
import {
  dotDefaults,
  dotGenerator,
  dotPageThemes,
  dotShapes,
  dotThemes,
  dotThemesOf,
  makeDotPage,
  normalizeDotParams,
  numberPlaces,
  answerSegments,
  samplePathFigure,
  samplePathPoints,
  svgDotShapes,
  DOT_BOX,
  type DotParams,
} from "./dot";
import { useSheetTestHost } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<DotParams> = {}): DotParams => ({ ...dotDefaults, ...patch });
const generate = async (p: DotParams) => readPdf(await dotGenerator.generatePdf(p));

/** The dot numbers drawn on a page: runs that are bare integers inside the dot box. */
function numberRuns(page: ReadPage) {
  return page.runs.filter((r) => /^\d+$/.test(r.str) && r.y > DOT_BOX.y - 20 && r.y < DOT_BOX.y + DOT_BOX.h + 20);
}

/** Red line segments of the page's content stream, as "x1,y1>x2,y2". */
async function redSegments(bytes: Uint8Array, pageIndex = 0): Promise<string[]> {
  const doc = await PDFDocument.load(bytes);
  const page = doc.getPages()[pageIndex]!;
  const contents = page.node.Contents();
  const streams = contents && "asArray" in contents ? (contents as any).asArray() : [contents];
  let text = "";
  for (const ref of streams) {
    const s = doc.context.lookup(ref) as any;
    const raw: Uint8Array = s.getContents();
    const filtered = s.dict.toString().includes("FlateDecode") ? inflateSync(raw) : raw;
    text += Buffer.from(filtered).toString("latin1") + "\n";
  }
  const out: string[] = [];
  const re = /0\.86 0\.15 0\.15 RG[\s\S]*?(-?[\d.]+) (-?[\d.]+) m\s+(-?[\d.]+) (-?[\d.]+) l/g;
  for (const m of text.matchAll(re)) out.push(`${(+m[1]!).toFixed(1)},${(+m[2]!).toFixed(1)}>${(+m[3]!).toFixed(1)},${(+m[4]!).toFixed(1)}`);
  return out;
}

describe("figures", () => {
  it("gives the dot counts of each figure, whatever its points", () => {
    const cases: [string, number][] = [
      ["star", 20], ["crown", 27], ["car", 22], ["cat", 25], ["tree", 24], ["turtle", 29], ["house", 7],
      ["fish", 21], ["rabbit", 22], ["bird", 24], ["dog", 30], ["whale", 30], ["medal", 12], ["sun", 12], ["peacock_t", 32],
    ];
    for (const [key, n] of cases) expect(makeDotPage(params({ themeKey: key }), 0).dots, key).toHaveLength(n);
    // every SVG figure shows exactly its theme's points
    for (const t of dotThemes.filter((t) => t.shapeKey.endsWith("_svg"))) {
      expect(dotShapes[t.shapeKey]!.build(t.points), t.key).toHaveLength(t.points);
    }
  });

  it("has the themes and figures of the table", () => {
    expect(dotThemes).toHaveLength(80);
    expect(new Set(dotThemes.map((t) => t.key)).size).toBe(80);
    expect([dotThemesOf("easy").length, dotThemesOf("medium").length, dotThemesOf("hard").length]).toEqual([26, 35, 19]);
    expect(svgDotShapes).toHaveLength(45);
    expect(Object.keys(dotShapes)).toHaveLength(60);
    for (const t of dotThemes) {
      expect(dotShapes[t.shapeKey], t.shapeKey).toBeDefined();
      for (const c of [...t.startBg, ...t.endBg]) expect(c).toBeGreaterThanOrEqual(180);
    }
  });

  it("puts dot 1 where the figure starts and keeps figures upright", () => {
    const page = (k: string) => makeDotPage(params({ themeKey: k }), 0).dots;
    const top = (pts: readonly (readonly [number, number])[]) => Math.max(...pts.map((p) => p[1]));
    const cx = DOT_BOX.x + DOT_BOX.w / 2;
    for (const k of ["sun", "star"]) {
      const d = page(k);
      expect(d[0]![0]).toBeCloseTo(cx, 6);
      expect(d[0]![1]).toBeCloseTo(top(d), 6);
    }
    const heart = page("heart");
    expect(heart[0]![0]).toBeCloseTo(Math.min(...heart.map((p) => p[0])), 6);
    // the heart's point is its lowest dot, in the middle
    const low = heart.reduce((a, b) => (b[1] < a[1] ? b : a));
    expect(low[0]).toBeCloseTo(cx, 6);
    const house = page("house");
    expect(house[4]![1]).toBeCloseTo(top(house), 6); // the roof's ridge on top
    const crown = page("crown");
    expect(crown[4]![1]).toBeCloseTo(top(crown), 6); // a spike tip, above the base
    expect(crown[0]![1]).toBeLessThan(crown[5]![1]);
  });

  it("samples paths in order, at equal arc length, normalised to -1..1", () => {
    const bike = svgDotShapes.find((s) => s.key === "bicycle_svg")!.d;
    const pts = samplePathPoints(bike, 30);
    expect(pts).toHaveLength(30);
    const xs = pts.map((p) => p[0]);
    const ys = pts.map((p) => p[1]);
    expect(Math.max(Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys))).toBeCloseTo(2, 6);
    // one dot per corner: round the rear wheel, up the frame, round the front wheel, the crank
    expect(pts.slice(0, 13).every((p) => p[0] < -0.15)).toBe(true);
    expect(pts.slice(13, 16).every((p) => p[1] < -0.5)).toBe(true);
    expect(pts.slice(16, 29).every((p) => p[0] > 0.15)).toBe(true);
    expect(Math.abs(pts[29]![0])).toBeLessThan(0.05);
    // a square: equal spacing, and the last dot short of the end
    const sq = samplePathPoints("M0 0 L10 0 L10 10 L0 10 Z", 8);
    expect(sq.map((p) => p.map((v) => +v.toFixed(6)))).toEqual([[-1, -1], [0, -1], [1, -1], [1, 0], [1, 1], [0, 1], [-1, 1], [-1, 0]]);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(samplePathPoints("M5 5 L5 5", 10)).toEqual([]);
    expect(warn).toHaveBeenCalledWith("[dot-shapes] path has zero length:", "M5 5 L5 5");
    warn.mockRestore();
    expect(samplePathPoints(bike, 1)).toEqual([]);
  });

  it("splits a path into strokes by subpath, closed where the subpath closes", () => {
    const donut = samplePathFigure(svgDotShapes.find((s) => s.key === "donut_svg")!.d, 24);
    expect(donut.strokes).toEqual([
      { start: 0, length: 18, closed: true },
      { start: 18, length: 6, closed: true },
    ]);
    const envelope = samplePathFigure(svgDotShapes.find((s) => s.key === "envelope_svg")!.d, 10);
    expect(envelope.strokes).toEqual([
      { start: 0, length: 7, closed: true },
      { start: 7, length: 3, closed: false },
    ]);
    // straight lines with as many corners as dots: the dots are the corners
    expect(samplePathFigure("M0 0 L10 0 L10 10 Z", 3).points.map((p) => p.map((v) => +v.toFixed(6)))).toEqual([[-1, -1], [1, -1], [1, 1]]);
    // with another count the same path is sampled by length
    expect(samplePathFigure("M0 0 L10 0 L10 10 L0 10 Z", 4).points.map((p) => p.map((v) => +v.toFixed(6)))).toEqual([[-1, -1], [1, -1], [1, 1], [-1, 1]]);
    expect(samplePathFigure("M0 0 L10 0 L10 10 L0 10 Z", 6).strokes).toEqual([{ start: 0, length: 6, closed: true }]);
    expect(answerSegments([[0, 0], [1, 0], [1, 1], [5, 5], [6, 5]], [{ start: 0, length: 3, closed: true }, { start: 3, length: 2, closed: false }])).toEqual([
      [[0, 0], [1, 0]], [[1, 0], [1, 1]], [[1, 1], [0, 0]], [[5, 5], [6, 5]],
    ]);
  });

  it("every theme: no two dots closer than a dot number is wide, no answer segment crossing another", async () => {
    const doc = await PDFDocument.create();
    const bold = await doc.embedFont(StandardFonts.HelveticaBold);
    type P = readonly [number, number];
    const side = (o: P, a: P, b: P) => Math.sign((a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]));
    const onSegment = (p: P, a: P, b: P) => side(a, b, p) === 0 && Math.min(a[0], b[0]) - 1e-9 <= p[0] && p[0] <= Math.max(a[0], b[0]) + 1e-9 && Math.min(a[1], b[1]) - 1e-9 <= p[1] && p[1] <= Math.max(a[1], b[1]) + 1e-9;
    const meet = (a: P, b: P, c: P, d: P) =>
      (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) || onSegment(c, a, b) || onSegment(d, a, b) || onSegment(a, c, d) || onSegment(b, c, d);
    const same = (p: P, q: P) => p[0] === q[0] && p[1] === q[1];
    for (const t of dotThemes) {
      const { dots, strokes } = makeDotPage(params({ themeKey: t.key }), 0);
      const widest = bold.widthOfTextAtSize(String(dots.length), 11);
      for (let i = 0; i < dots.length; i++) {
        for (let j = i + 1; j < dots.length; j++) {
          const gap = Math.hypot(dots[i]![0] - dots[j]![0], dots[i]![1] - dots[j]![1]);
          expect(gap, `${t.key}: dots ${i + 1} and ${j + 1}`).toBeGreaterThanOrEqual(widest);
        }
      }
      // strokes cover every dot once, in order
      expect(strokes.reduce((k, st) => (expect(st.start).toBe(k), k + st.length), 0), t.key).toBe(dots.length);
      const segs = answerSegments(dots, strokes);
      for (let i = 0; i < segs.length; i++) {
        for (let j = i + 1; j < segs.length; j++) {
          const [a, b] = segs[i]!;
          const [c, d] = segs[j]!;
          // neighbours on the line share a dot, and meet only there
          const shared = same(a, c) || same(a, d) || same(b, c) || same(b, d);
          if (shared) continue;
          expect(meet(a, b, c, d), `${t.key}: segments ${i + 1} and ${j + 1} cross`).toBe(false);
        }
      }
    }
  });

  it("fits every figure inside the dot box", () => {
    for (const t of dotThemes) {
      const d = makeDotPage(params({ themeKey: t.key }), 0).dots;
      expect(d.length, t.key).toBeGreaterThan(5);
      for (const [x, y] of d) {
        expect(x).toBeGreaterThanOrEqual(DOT_BOX.x);
        expect(x + 6 + 14).toBeLessThanOrEqual(DOT_BOX.x + DOT_BOX.w + 25);
        expect(y).toBeGreaterThanOrEqual(DOT_BOX.y);
        expect(y + 5 + 11).toBeLessThanOrEqual(DOT_BOX.y + DOT_BOX.h + 20);
      }
    }
  });
});

describe("page themes and params", () => {
  it("chooses themes by hash from the difficulty's list, or the fixed theme", () => {
    expect(dotPageThemes(params({ count: 1 })).map((t) => t.key)).toEqual(["flower5_t"]);
    const hard = dotThemesOf("hard");
    const themes = dotPageThemes(params({ difficulty: "hard", count: 5, seed: 9 }));
    themes.forEach((t, i) => expect(t).toBe(hard[(9 * 37 + i * 101) % hard.length]));
    for (const seed of [1, 2, 77]) {
      expect(dotPageThemes(params({ themeKey: "star", seed, count: 3 })).map((t) => t.key)).toEqual(["star", "star", "star"]);
    }
    // seed 0 acts as 1; an unknown key counts as random
    expect(dotPageThemes(params({ seed: 0 }))).toEqual(dotPageThemes(params({ seed: 1 })));
    expect(dotPageThemes(params({ themeKey: "nope" }))).toEqual(dotPageThemes(params()));
  });

  it("clamps stored params to the panel's ranges", () => {
    const cases: [Partial<DotParams>, Partial<DotParams>][] = [
      [{ count: 0 }, { count: 1 }],
      [{ count: 99 }, { count: 20 }],
      [{ count: 3.6 }, { count: 4 }],
      [{ count: "x" as unknown as number }, { count: 7 }],
      [{ difficulty: "insane" as never }, { difficulty: "easy" }],
      [{ themeKey: "nope" }, { themeKey: "random" }],
      [{ withAnswer: "yes" as unknown as boolean }, { withAnswer: false }],
      [{ seed: Number.NaN }, { seed: 1 }],
    ];
    for (const [raw, want] of cases) expect(normalizeDotParams(params(raw))).toMatchObject(want);
    expect(dotGenerator.getPageCount(params({ count: 50 }))).toBe(20);
    expect(dotGenerator.getPageCount(params({ count: -3 }))).toBe(1);
  });
});

describe("the numbers", () => {
  it.each(dotThemes.map((t) => [t.key]))("%s: no answer line, other dot or other number crosses a dot's number", async (themeKey) => {
    const doc = await PDFDocument.create();
    const bold = await doc.embedFont(StandardFonts.HelveticaBold);
    const { dots, strokes } = makeDotPage(params({ themeKey }), 0);
    const places = numberPlaces(dots, strokes, (label) => bold.widthOfTextAtSize(label, 11));
    const boxes = places.map(([x, y], k) => ({ k, x0: x, y0: y - 0.5, x1: x + bold.widthOfTextAtSize(String(k + 1), 11), y1: y + 8.5 }));
    const crosses = ([a, b]: readonly [readonly number[], readonly number[]], r: (typeof boxes)[number]) => {
      // sampled along the line, widened by its half width
      for (let i = 0; i <= 200; i++) {
        const x = a[0]! + ((b[0]! - a[0]!) * i) / 200;
        const y = a[1]! + ((b[1]! - a[1]!) * i) / 200;
        if (x > r.x0 - 0.9 && x < r.x1 + 0.9 && y > r.y0 - 0.9 && y < r.y1 + 0.9) return true;
      }
      return false;
    };
    for (const r of boxes) {
      for (const sg of answerSegments(dots, strokes)) expect(crosses(sg, r), `number ${r.k + 1} × line ${sg}`).toBe(false);
      dots.forEach(([x, y], j) => {
        if (j !== r.k) expect(x > r.x0 - 3 && x < r.x1 + 3 && y > r.y0 - 3 && y < r.y1 + 3, `number ${r.k + 1} on dot ${j + 1}`).toBe(false);
      });
      for (const o of boxes) if (o !== r) expect(r.x0 < o.x1 && r.x1 > o.x0 && r.y0 < o.y1 && r.y1 > o.y0, `numbers ${r.k + 1}/${o.k + 1}`).toBe(false);
    }
  });
});

describe("the numbers read back from the PDF", () => {
  it("every number of all 80 themes stands nearer its own dot than any other", async () => {
    const far: string[] = [];
    let numbers = 0;
    for (const t of dotThemes) {
      const p = params({ themeKey: t.key, difficulty: t.level, count: 1 });
      const [page] = await generate(p);
      const { dots } = makeDotPage(p, 0);
      const nums = numberRuns(page!);
      expect(nums.map((r) => r.str), t.key).toEqual(dots.map((_, k) => String(k + 1)));
      nums.forEach((r, k) => {
        // the middle of the number's ink: 11 pt Helvetica-Bold digits rise 8 pt above the baseline
        const mx = r.x + r.width / 2;
        const my = r.y + 4;
        const own = Math.hypot(mx - dots[k]![0], my - dots[k]![1]);
        dots.forEach(([x, y], j) => {
          if (j !== k && Math.hypot(mx - x, my - y) <= own) far.push(`${t.key} ${k + 1} (nearer ${j + 1})`);
        });
        numbers++;
      });
    }
    expect(far).toEqual([]);
    expect(numbers).toBeGreaterThan(80 * 8);
  });
});

describe("the sheet", () => {
  it("numbers the dots 1..n in order at their places, one figure per page", async () => {
    const p = params({ count: 3, difficulty: "medium", seed: 4 });
    const pages = await generate(p);
    expect(pages).toHaveLength(3);
    pages.forEach((page, i) => {
      const { theme, dots } = makeDotPage(p, i);
      const nums = numberRuns(page);
      expect(nums.map((r) => r.str)).toEqual(dots.map((_, k) => String(k + 1)));
      nums.forEach((r, k) => {
        // beside its own dot: upper right unless a line or a neighbour is there
        expect(Math.abs(r.x + r.width / 2 - dots[k]![0]), `number ${k + 1}`).toBeLessThan(6 + r.width + 2);
        expect(Math.abs(r.y + 4 - dots[k]![1]), `number ${k + 1}`).toBeLessThan(16);
      });
      const upperRight = nums.filter((r, k) => Math.abs(r.x - dots[k]![0] - 6) < 0.05 && Math.abs(r.y - dots[k]![1] - 5) < 0.05);
      expect(upperRight.length).toBeGreaterThanOrEqual(nums.length / 3);
      expect(page.text).toContain(theme.title);
      expect(page.text).toContain(`第 ${i + 1} / 3 页`);
      expect(page.text).toContain("猜一猜，连完是什么？");
      expect(page.text).toContain("用笔把 1 → 2 → 3 …… 连起来");
      expect(page.text).toContain("纸 短，童 年 长");
    });
  });

  it("the answer version joins the dots in order and closes the figure", async () => {
    const p = params({ themeKey: "house", withAnswer: true });
    const bytes = await dotGenerator.generatePdf(p);
    const [page] = await readPdf(bytes);
    expect(page!.text).toContain("答案版（红色为参考连线）");
    expect(page!.text).not.toContain("猜一猜");
    const dots = makeDotPage(p, 0).dots;
    const f = (q: readonly number[]) => `${q[0]!.toFixed(1)},${q[1]!.toFixed(1)}`;
    const want = dots.map((d, k) => `${f(d)}>${f(dots[(k + 1) % dots.length]!)}`);
    expect(await redSegments(bytes)).toEqual(want);
    // the plain sheet has no red lines
    expect(await redSegments(await dotGenerator.generatePdf(params({ themeKey: "house" })))).toEqual([]);
    // a figure of two strokes: no line from the first stroke's last dot to the second's first
    const env = params({ themeKey: "envelope_t", withAnswer: true });
    const envelope = makeDotPage(env, 0);
    const segs = await redSegments(await dotGenerator.generatePdf(env));
    expect(segs).toEqual(answerSegments(envelope.dots, envelope.strokes).map(([a, b]) => `${f(a)}>${f(b)}`));
    expect(segs).toHaveLength(7 + 2);
    expect(segs).not.toContain(`${f(envelope.dots[6]!)}>${f(envelope.dots[7]!)}`);
    expect(segs).not.toContain(`${f(envelope.dots[9]!)}>${f(envelope.dots[0]!)}`);
    // the plain sheet of a figure of two strokes says where the pencil starts again; one stroke says nothing
    const [plainEnvelope] = await readPdf(await dotGenerator.generatePdf(params({ themeKey: "envelope_t" })));
    expect(plainEnvelope!.text).toContain("用笔把 1 → 2 → 3 …… 连起来，圈着的点另起一笔");
    const [plainHouse] = await readPdf(await dotGenerator.generatePdf(params({ themeKey: "house" })));
    expect(plainHouse!.text).not.toContain("另起一笔");
  });

  it("same params, same sheet; seed 0 as seed 1; English fallback without the CJK font", async () => {
    const strip = (pages: ReadPage[]) => pages.map((p) => p.runs.map((r) => `${r.str}@${r.x.toFixed(2)},${r.y.toFixed(2)}`));
    const a = strip(await generate(params({ count: 2 })));
    expect(strip(await generate(params({ count: 2 })))).toEqual(a);
    expect(strip(await generate(params({ count: 2, seed: 0 })))).toEqual(a);
    expect(strip(await generate(params({ count: 2, seed: 5 })))).not.toEqual(a);
    provideCjkFontBytes(null);
    const pages = await generate(params({ count: 2, withAnswer: true, themeKey: "crown" }));
    expect(pages).toHaveLength(2);
    for (const t of ["Connect the Dots", "Answer (red lines)", "Page 2 / 2", "Answer Key", "Mirelo"]) expect(pages[1]!.text).toContain(t);
    expect(pages[1]!.text).not.toMatch(/[\u4e00-\u9fff]/);
    expect(numberRuns(pages[0]!).map((r) => r.str)).toEqual(Array.from({ length: 27 }, (_, k) => String(k + 1)));
    const plain = await generate(params({ count: 1 }));
    expect(plain[0]!.text).toContain("Guess what it is when finished!");
    expect(plain[0]!.text).toContain("Connect 1 - 2 - 3");
  });

  it.runIf(!!process.env.DOT_SAMPLE_DIR)("writes sample sheets to look at", async () => {
    const { writeFileSync } = await import("node:fs");
    const dir = process.env.DOT_SAMPLE_DIR!;
    writeFileSync(`${dir}/dot.pdf`, await dotGenerator.generatePdf(params({ count: 3 })));
    writeFileSync(`${dir}/dot-answer.pdf`, await dotGenerator.generatePdf(params({ count: 3, withAnswer: true })));
    for (const lvl of ["easy", "medium", "hard"] as const) {
      const doc = await PDFDocument.create();
      for (const t of dotThemesOf(lvl)) {
        const one = await PDFDocument.load(await dotGenerator.generatePdf(params({ themeKey: t.key, withAnswer: true, count: 1 })));
        const [pg] = await doc.copyPages(one, [0]);
        doc.addPage(pg);
      }
      writeFileSync(`${dir}/all-${lvl}.pdf`, await doc.save());
    }
  });
});
