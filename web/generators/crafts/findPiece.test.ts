import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generateSheet } from "../../framework/document";
import { provideCjkFontBytes, resetCjkFontSlot } from "../../framework/fonts";
import { cjkFontBytesForTests, makePng, readPdf } from "../../framework/nodeSupport";
import { clearBorderWhite, fetchImage, flashcardImageUrl, setImageFetch } from "../../framework/pictures";
import { resetPack, servePack } from "./craftTestSupport";
import {
  findPieceMaxCount,
  findPiecePageCount,
  generateFindPiecePdf,
  normalizeFindPieceParams,
  piecesRow,
  planFindPiecePages,
  type FindPieceParams,
} from "./findPiece";
import { cutHolePixels, indexPermutation, pickHoles } from "./holes";
import { decodePng, type RgbaImage } from "./pixels";
import { findPieceLevels, findPieceTopics } from "./findPieceData";
import { colorTraceTopics } from "./colorTraceData";
import { poolWindow } from "../../framework/random";

// A busy picture: every pixel differs from its neighbours, inside a transparent margin.
const busy = decodePng(
  makePng(120, 100, (x, y) => (x < 6 || y < 6 || x > 113 || y > 93 ? [0, 0, 0, 0] : [(x * 7) & 255, (y * 11) & 255, (x * y) & 255, 255])),
);

describe("holes and pieces", () => {
  it("numbers 0 … n − 1 in a seeded order", () => {
    const p = indexPermutation(7, 12345);
    expect([...p].sort()).toEqual([0, 1, 2, 3, 4, 5, 6]);
    expect(indexPermutation(7, 12345)).toEqual(p);
  });

  it("cuts apart holes inside the picture, and each piece is the picture around its hole", () => {
    const cut = cutHolePixels(busy, 5, 0.13, 777);
    expect(cut.holes.length).toBeGreaterThan(2);
    for (const [a, b] of cut.holes.flatMap((h, i) => cut.holes.slice(i + 1).map((o) => [h, o] as const))) {
      expect(Math.hypot(a.x - b.x, a.y - b.y)).toBeGreaterThanOrEqual(2.1 * a.r);
    }
    cut.holes.forEach((hole, k) => {
      const piece = cut.pieces[k]!;
      const o = cut.origins[k]!;
      let compared = 0;
      for (let y = 0; y < piece.height; y++) {
        for (let x = 0; x < piece.width; x++) {
          const d = Math.hypot(x + 0.5 - (hole.x - o.x), y + 0.5 - (hole.y - o.y));
          if (d > hole.r - 3) continue; // inside the ring
          const p = (y * piece.width + x) * 4;
          const s = ((o.y + y) * busy.width + o.x + x) * 4;
          expect([...piece.data.subarray(p, p + 4)]).toEqual([...busy.data.subarray(s, s + 4)]);
          compared++;
        }
      }
      expect(compared).toBeGreaterThan(50);
      // the hole itself is white in the main picture
      const c = (Math.floor(hole.y) * busy.width + Math.floor(hole.x)) * 4;
      expect([...cut.main.data.subarray(c, c + 4)]).toEqual([255, 255, 255, 255]);
    });
  });

  it("cuts no hole where the picture is one flat colour, nor in a picture with nothing visible", () => {
    const flat = decodePng(makePng(80, 80, () => [200, 60, 60, 255]));
    expect(pickHoles(flat, 5, 0.13, 3).holes).toEqual([]);
    const empty = decodePng(makePng(80, 80, () => [200, 60, 60, 30]));
    expect(pickHoles(empty, 5, 0.13, 3).holes).toEqual([]);
    // half flat, half busy: every hole lands on the busy half
    const half = decodePng(makePng(160, 80, (x, y) => (x < 80 ? [90, 90, 200, 255] : [(x * 13) & 255, (y * 29) & 255, 7, 255])));
    const { holes } = pickHoles(half, 3, 0.13, 5);
    expect(holes.length).toBeGreaterThan(0);
    for (const h of holes) expect(h.x + h.r).toBeGreaterThan(80);
  });

  it("never makes a radius below 8 px", () => {
    const tiny = decodePng(makePng(64, 64, (x, y) => (x > 20 && x < 44 && y > 20 && y < 44 ? [(x * 40) & 255, y * 9, 0, 255] : [0, 0, 0, 0])));
    const { holes } = pickHoles(tiny, 9, 0.09, 1);
    for (const h of holes) expect(h.r).toBe(8);
  });

  it("keeps every piece's number when another piece could not be made", () => {
    const all = piecesRow(5, 4242, [true, true, true, true, true], 40);
    const numberOf = new Map(all.map((s) => [s.hole, s.number]));
    expect([...numberOf.values()].sort()).toEqual([1, 2, 3, 4, 5]);
    const failed = all[1]!.hole;
    const some = piecesRow(5, 4242, [0, 1, 2, 3, 4].map((h) => h !== failed), 40);
    expect(some).toHaveLength(4);
    for (const s of some) expect(s.number).toBe(numberOf.get(s.hole));
    // a row too wide for the page is scaled into 515 pt
    const wide = piecesRow(9, 1, Array(9).fill(true), 80);
    const span = wide.at(-1)!.x + wide.at(-1)!.side - wide[0]!.x;
    expect(span).toBeCloseTo(515, 5);
  });
});

// Mean difference (0-255, over white) of the visible inner parts of two pieces of one size, at the
// best of the nine one-pixel shifts: below about 5 a child cannot tell the two apart.
function pieceDifference(a: RgbaImage, b: RgbaImage, r: number): number {
  const over = (img: RgbaImage, x: number, y: number, c: number) => {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 255;
    const i = (y * img.width + x) * 4;
    return img.data[i + c]! * (img.data[i + 3]! / 255) + 255 * (1 - img.data[i + 3]! / 255);
  };
  const c = a.width / 2;
  const inner = r - 2;
  let best = Infinity;
  for (const sy of [-1, 0, 1]) {
    for (const sx of [-1, 0, 1]) {
      let sum = 0;
      let n = 0;
      for (let y = 0; y < a.height; y++) {
        for (let x = 0; x < a.width; x++) {
          if (Math.hypot(x + 0.5 - c, y + 0.5 - c) > inner) continue;
          for (let k = 0; k < 3; k++) sum += Math.abs(over(a, x, y, k) - over(b, x + sx, y + sy, k));
          n += 3;
        }
      }
      best = Math.min(best, sum / n);
    }
  }
  return best;
}

// A crown's band: yellow over a black band over orange, with a few dots; every hole on the band looks alike.
const band = decodePng(
  makePng(160, 120, (x, y) => {
    if (x < 4 || x > 155 || y < 4 || y > 115) return [0, 0, 0, 0];
    if ((x - 30) ** 2 + (y - 20) ** 2 < 30 || (x - 120) ** 2 + (y - 25) ** 2 < 30) return [20, 20, 20, 255];
    return y < 70 ? [250, 220, 40, 255] : y < 80 ? [10, 10, 10, 255] : [240, 160, 30, 255];
  }),
);
// One orange disc with a dark rim line: only the rim is not flat, and the piece's ring hides it.
const rimmed = decodePng(
  makePng(120, 120, (x, y) => {
    const d = Math.hypot(x - 59.5, y - 59.5);
    return d > 56 ? [0, 0, 0, 0] : d > 52 ? [30, 30, 30, 255] : [240, 160, 30, 255];
  }),
);

describe("pieces a child can tell apart", () => {
  const pack = fileURLToPath(new URL("../../../build/content/", import.meta.url));
  const packPicture = (slug: string) => {
    const file = pack + new URL(flashcardImageUrl(slug)!).pathname.slice(1);
    return existsSync(file) ? decodePng(new Uint8Array(readFileSync(file))) : null;
  };
  const level = (d: "easy" | "medium" | "hard" | "expert") => [findPieceLevels[d].holes, findPieceLevels[d].radiusFactor] as const;

  function expectTellable(image: RgbaImage, holes: number, radiusFactor: number, seeds: readonly number[]) {
    let pieces = 0;
    for (const seed of seeds) {
      const cut = cutHolePixels(image, holes, radiusFactor, seed);
      pieces += cut.pieces.length;
      cut.pieces.forEach((a, i) => {
        const r = cut.holes[i]!.r;
        // a plain piece: every visible pixel one colour, so it fits wherever that colour is
        let lo = 255;
        let hi = 0;
        const c = a.width / 2;
        for (let y = 0; y < a.height; y++)
          for (let x = 0; x < a.width; x++) {
            if (Math.hypot(x + 0.5 - c, y + 0.5 - c) > r - 2) continue;
            const v = a.data[(y * a.width + x) * 4]! + a.data[(y * a.width + x) * 4 + 1]! + a.data[(y * a.width + x) * 4 + 2]!;
            lo = Math.min(lo, v / 3);
            hi = Math.max(hi, v / 3);
          }
        expect(hi - lo, `seed ${seed}, piece ${i} is plain`).toBeGreaterThan(20);
        cut.pieces.forEach((b, j) => {
          if (j > i) expect(pieceDifference(a, b, r), `seed ${seed}, pieces ${i} and ${j}`).toBeGreaterThan(5);
        });
      });
    }
    expect(pieces).toBeGreaterThan(seeds.length);
  }

  const crown = planFindPiecePages({ topic: "toys", difficulty: "medium", count: 4, seed: 3 } as FindPieceParams)[2]!;
  const music = planFindPiecePages({ topic: "music", difficulty: "expert", count: 4, seed: 1 } as FindPieceParams);
  const household = planFindPiecePages({ topic: "household", difficulty: "expert", count: 4, seed: 1 } as FindPieceParams);

  it.each([
    ["a picture with one band", band, 5, 0.13, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]],
    ["a flat disc with a rim line", rimmed, 3, 0.18, [1, 2, 3, 4, 5, 6]],
  ] as const)("never cuts two holes whose pieces look alike, nor a plain one, in %s", (_, image, holes, radiusFactor, seeds) =>
    expectTellable(image, holes, radiusFactor, seeds),
  );

  it.skipIf(!existsSync(pack)).each([
    ["the crown (toys, medium, seed 3)", "crown", "medium", [crown.seed]],
    ["the xylophone (music, expert, seed 1)", "xylophone", "expert", music.map((p) => p.seed)],
    ["the television (household, expert, seed 1)", "television", "expert", household.map((p) => p.seed)],
  ] as const)("never cuts two holes whose pieces look alike, nor a plain one, in %s", (_, slug, difficulty, seeds) => {
    expect(crown.slug).toBe("crown");
    expectTellable(packPicture(slug)!, ...level(difficulty), seeds);
  });
});

describe("find-piece params and plan", () => {
  it("clamps stored params; the random mix is capped so the preview stays quick", () => {
    expect(normalizeFindPieceParams({ difficulty: "impossible", topic: "x", count: 1e6 } as never)).toMatchObject({
      difficulty: "medium",
      topic: "random",
      count: 30,
    });
    expect(findPieceMaxCount("world-flags")).toBe(16);
    expect(findPiecePageCount({ topic: "birds", count: 50 } as never)).toBe(10);
  });

  it("in the random mix takes each page's own topic draw", () => {
    const plan = planFindPiecePages({ ...normalizeFindPieceParams({}), count: 12, seed: 3 });
    expect(new Set(plan.map((p) => p.topic)).size).toBeGreaterThan(1);
    for (const p of plan) expect(p.theme.pool.some((i) => i.slug === p.slug)).toBe(true);
  });
});

describe("find-piece document", () => {
  const busyPng = makePng(96, 96, (x, y) => (Math.hypot(x - 48, y - 48) > 44 ? [0, 0, 0, 0] : [(x * 9) & 255, (y * 13) & 255, (x + y) & 255, 255]));
  const pack = servePack(() => busyPng);
  beforeAll(() => provideCjkFontBytes(cjkFontBytesForTests()));
  afterAll(() => {
    resetCjkFontSlot();
    setImageFetch(null);
  });

  it("numbers the pieces and, in the answer version, the holes; the subtitle counts the holes shown", async () => {
    resetPack(pack);
    const params = { topic: "birds", difficulty: "easy", count: 2, withSolution: true, decorate: true, seed: 8 };
    const plan = planFindPiecePages(params);
    pack.missing.add(plan[1]!.slug);
    const { bytes } = await generateSheet(generateFindPiecePdf, params);
    const pages = await readPdf(bytes);
    expect(pages).toHaveLength(2);
    const first = pages[0]!;
    const shown = Number(/（(\d+) 块）/.exec(first.text)![1]);
    expect(shown).toBeGreaterThan(0);
    expect(shown).toBeLessThanOrEqual(3);
    const numbers = first.runs.filter((r) => /^\d$/.test(r.str));
    // each number twice: under its piece and in its hole
    for (let n = 1; n <= shown; n++) expect(numbers.filter((r) => r.str === String(n))).toHaveLength(2);
    expect(first.text).toContain("答案版（圆圈内已填入对应碎片编号）");
    expect(pages[1]!.text).toContain("（图片加载失败）");
    expect(pages[1]!.text).not.toContain("看下方碎片的数字");
  });
});

describe("flags through the picture cache", () => {
  const packRoot = new URL("../../../build/content/", import.meta.url);
  const has = existsSync(fileURLToPath(packRoot));
  afterAll(() => setImageFetch(null));

  it.skipIf(!has)("keep the white that is their own after the background step of their folder", async () => {
    setImageFetch(async (input) => new Response(readFileSync(fileURLToPath(new URL(new URL(String(input)).pathname.slice(1), packRoot))) as BodyInit));
    for (const key of ["flag-jp", "flag-kr", "flag-gb", "flag-ca"]) {
      const url = flashcardImageUrl(key)!;
      expect(url).toContain("/country-flags/");
      const original = decodePng(new Uint8Array(readFileSync(fileURLToPath(new URL(new URL(url).pathname.slice(1), packRoot)))));
      const fetched = decodePng((await fetchImage(url))!);
      // what the page's background step does to the same pixels
      clearBorderWhite(fetched.data, fetched.width, fetched.height);
      const white = (img: typeof original) => {
        let n = 0;
        for (let i = 0; i < img.width * img.height; i++) if (img.data[i * 4]! >= 235 && img.data[i * 4 + 1]! >= 235 && img.data[i * 4 + 2]! >= 235 && img.data[i * 4 + 3]! > 200) n++;
        return n;
      };
      expect(white(original), key).toBeGreaterThan(500);
      expect(white(fetched), key).toBe(white(original));
    }
  });
});

// The measure a parent's eye uses, read off the printed pieces themselves: the share of piece a's
// visible disc that differs from piece b's (one channel over white by more than 24), with b
// moved by up to two pixels; and the share of a piece that differs from its own median colour.
function pieceOver(img: RgbaImage, x: number, y: number, out: number[]): void {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) {
    out[0] = out[1] = out[2] = 255;
    return;
  }
  const i = (y * img.width + x) * 4;
  const a = img.data[i + 3]! / 255;
  for (let c = 0; c < 3; c++) out[c] = img.data[i + c]! * a + 255 * (1 - a);
}
const far = (p: number[], q: number[]) => Math.abs(p[0]! - q[0]!) > 24 || Math.abs(p[1]! - q[1]!) > 24 || Math.abs(p[2]! - q[2]!) > 24;

function visibleDisc(r: number): [number, number][] {
  const v = r - (Math.max(1.5, 0.05 * r) + 1.5);
  const out: [number, number][] = [];
  for (let dy = -Math.ceil(v); dy <= Math.ceil(v); dy++) for (let dx = -Math.ceil(v); dx <= Math.ceil(v); dx++) if (dx * dx + dy * dy <= v * v) out.push([dx, dy]);
  return out;
}

function fitShareOf(a: RgbaImage, b: RgbaImage, r: number): number {
  const disc = visibleDisc(r);
  const ca = Math.floor(a.width / 2);
  const cb = Math.floor(b.width / 2);
  // a's disc is the same under every shift of b: its colours over white are read once.
  const pa = disc.map(([dx, dy]) => {
    const p = [0, 0, 0];
    pieceOver(a, ca + dx, ca + dy, p);
    return p;
  });
  const pb = [0, 0, 0];
  let best = 1;
  for (let sy = -2; sy <= 2; sy++) {
    for (let sx = -2; sx <= 2; sx++) {
      let n = 0;
      for (let k = 0; k < disc.length; k++) {
        const [dx, dy] = disc[k]!;
        pieceOver(b, cb + dx + sx, cb + dy + sy, pb);
        if (far(pa[k]!, pb)) n++;
      }
      best = Math.min(best, n / disc.length);
    }
  }
  return best;
}

function flatShareOf(a: RgbaImage, r: number): number {
  const disc = visibleDisc(r);
  const c = Math.floor(a.width / 2);
  const px = [0, 0, 0];
  const values: number[][] = disc.map(([dx, dy]) => {
    pieceOver(a, c + dx, c + dy, px);
    return [...px];
  });
  const median = [0, 1, 2].map((k) => values.map((v) => v[k]!).sort((x, y) => x - y)[values.length >> 1]!);
  return values.filter((v) => far(v, median)).length / values.length;
}

// As the page's picture cache gives them: the four folders of pictures on white lose that white.
function clearBorderWhiteIfNeeded(slug: string, image: RgbaImage): RgbaImage {
  if (["/country-flags/", "/chinese-festival/", "/solar-terms/", "/chinese-zodiac/"].some((f) => flashcardImageUrl(slug)!.includes(f))) {
    clearBorderWhite(image.data, image.width, image.height);
  }
  return image;
}

describe("pages of the pack over many seeds", () => {
  const pack = fileURLToPath(new URL("../../../build/content/", import.meta.url));
  const cache = new Map<string, RgbaImage | null>();
  const picture = (slug: string) => {
    if (!cache.has(slug)) {
      const file = pack + new URL(flashcardImageUrl(slug)!).pathname.slice(1);
      cache.set(slug, existsSync(file) ? clearBorderWhiteIfNeeded(slug, decodePng(new Uint8Array(readFileSync(file)))) : null);
    }
    return cache.get(slug)!;
  };

  it.skipIf(!existsSync(pack))(
    "no two pieces of a page fit each other's holes, and no piece is of one flat colour, at every level",
    () => {
      const levels = Object.keys(findPieceLevels) as (keyof typeof findPieceLevels)[];
      let pages = 0;
      const faults: string[] = [];
      for (let seed = 1; seed <= 24; seed++) {
        const difficulty = levels[seed % 4]!;
        for (const page of planFindPiecePages({ topic: "random", difficulty, count: 30, seed } as FindPieceParams)) {
          const image = picture(page.slug);
          if (!image) continue;
          const { holes, radiusFactor } = findPieceLevels[difficulty];
          const cut = cutHolePixels(image, holes, radiusFactor, page.seed);
          pages++;
          const r = cut.holes[0]?.r ?? 0;
          cut.pieces.forEach((a, i) => {
            if (flatShareOf(a, r) <= 0.03) faults.push(`${page.slug} ${difficulty} seed ${page.seed}: piece ${i} is one flat colour`);
            for (let j = i + 1; j < cut.pieces.length; j++) {
              if (fitShareOf(a, cut.pieces[j]!, r) <= 0.03) faults.push(`${page.slug} ${difficulty} seed ${page.seed}: pieces ${i} and ${j} fit each other's holes`);
            }
          });
        }
      }
      expect(pages).toBeGreaterThan(600);
      expect(faults).toEqual([]);
    },
    600_000,
  );
});

describe("pages that promise no repeat", () => {
  it("a topic's note holds: up to its count of different pictures, no picture comes twice", () => {
    for (const topic of findPieceTopics) {
      const distinct = new Set(topic.pool.map((i) => i.slug)).size;
      expect(findPieceMaxCount(topic.key), topic.key).toBe(distinct);
      for (let seed = 1; seed <= 60; seed++) {
        const slugs = planFindPiecePages({ topic: topic.key, count: distinct, seed } as FindPieceParams).map((p) => p.slug);
        expect(new Set(slugs).size, `${topic.key} seed ${seed}`).toBe(distinct);
      }
    }
    // the four pools that name a picture twice make fewer pages than they hold entries
    expect(["toys", "school", "music", "festive"].map((k) => findPieceMaxCount(k))).toEqual([21, 20, 21, 20]);
  });

  it("the random mix shows 30 different pictures over many seeds, and keeps the pages that had none twice", () => {
    for (let seed = 1; seed <= 300; seed++) {
      const pages = planFindPiecePages({ topic: "random", count: 30, seed } as FindPieceParams);
      expect(new Set(pages.map((p) => p.slug)).size, `seed ${seed}`).toBe(30);
    }
    // a page whose own draw is new keeps it: the seeded pool window of its topic
    const pages = planFindPiecePages({ topic: "vehicles", count: 5, seed: 9 } as FindPieceParams);
    const pool = findPieceTopics.find((t) => t.key === "vehicles")!.pool;
    expect(pages.map((p) => p.slug)).toEqual(poolWindow(pool, 5, 9, 0).map((i) => i.slug));
  });

  it("names every picture in Chinese, the sport utility vehicle 越野车 included", () => {
    const items = [...findPieceTopics, ...colorTraceTopics].flatMap((t) => t.pool);
    const suv = items.filter((i) => i.slug === "sport-utility-vehicle");
    expect(suv.length).toBeGreaterThanOrEqual(2);
    for (const i of suv) expect(i.zh).toBe("越野车");
    for (const i of items) expect(i.zh, i.slug).toMatch(/[\u4e00-\u9fff]/);
  });
});
