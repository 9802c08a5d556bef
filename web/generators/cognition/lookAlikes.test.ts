import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, readPdf } from "../../framework/nodeSupport";
import { flashcardImageUrl, imageCache, setImageFetch } from "../../framework/pictures";
import { decodePng, type RgbaImage } from "./pngPixels";
import { buildPeekabooPage, cropTopPixels, LEFT_X, peekabooDefaults, peekabooGenerator, peekabooPageCount, peekabooTopics, RIGHT_X } from "./peekaboo";
import { buildWhoHidItPage, whoHidItDefaults, whoHidItPageCount, whoHidItTopics } from "./whoHidIt";
import { alikePictures, alikeTops, wholeLooks } from "./pictureLookData";
import { alikePairsOf, packLooks, picturePools, topPools, wholeLookKeys, wholeLookOf } from "./makePictureLooks";
import { likeness, pixelsAlike } from "./pixelLikeness";
import { likeness as likenessOf, pictureLook, picturesAlike, PICTURES_DIFFER_BELOW, placeTop, topsAlike } from "./pictureLikeness";
import { drawnImages, pageOperators } from "./sheetReadBack";
import { drawnPixels } from "./drawnPixels";
import { matchingDefaults, matchingGenerator, shadowTopics } from "./matching";
import { countTopicKeys } from "../../framework/countTopics";
import { mulberry32, shuffle } from "../../framework/random";
import { takeDistinct } from "./pictureDrawings";
import { buildPictureMemoryPage, MEMORY_BOX, pictureMemoryDefaults, pictureMemoryGenerator, pictureMemoryPageSeed, pictureMemoryTopic } from "./pictureMemory";

// Two pictures a child must tell apart on one page never look alike, judged by their pixels
// (the pack's real pictures), whatever their keys: two keys may draw the same picture or nearly.

vi.setConfig({ testTimeout: 300_000, hookTimeout: 60_000 });

const pack = fileURLToPath(new URL("../../../build/content/", import.meta.url));
const fileOf = (key: string) => {
  const url = flashcardImageUrl(key);
  return url ? pack + new URL(url).pathname.slice(1) : null;
};
const pngOf = (key: string) => {
  const f = fileOf(key);
  return f && existsSync(f) ? new Uint8Array(readFileSync(f)) : null;
};
const looks = packLooks(pack);
const pixelCache = new Map<string, RgbaImage | null>();
const pixels = (key: string, top: boolean): RgbaImage | null => {
  const id = `${top ? "top" : "whole"}:${key}`;
  if (!pixelCache.has(id)) {
    const png = pngOf(key);
    pixelCache.set(id, png ? (top ? cropTopPixels(png) : decodePng(png)) : null);
  }
  return pixelCache.get(id)!;
};

beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  imageCache.clear();
  setImageFetch(async (input) => {
    const f = pack + new URL(String(input)).pathname.slice(1);
    return existsSync(f) ? new Response(readFileSync(f) as BodyInit, { status: 200 }) : new Response(null, { status: 404 });
  });
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterAll(() => imageCache.clear());

const alikePairs = (keys: readonly string[], top: boolean): string[] => {
  const out: string[] = [];
  for (let i = 0; i < keys.length; i++)
    for (let j = i + 1; j < keys.length; j++) {
      const a = pixels(keys[i]!, top);
      const b = pixels(keys[j]!, top);
      if (a && b && pixelsAlike(a, b)) out.push(`${keys[i]}/${keys[j]}`);
    }
  return out;
};

describe("the pictures' looks", () => {
  it("the built pack is there (copy or build it into build/content)", () => {
    expect(existsSync(pack + "mirelo/flashcard")).toBe(true);
  });

  it("the look tables match the built pack (make them again with makePictureLooks.ts when not)", () => {
    const stale: string[] = [];
    for (const k of wholeLookKeys()) {
      const png = pngOf(k);
      if ((png ? wholeLookOf(png) : null) !== (wholeLooks[k] ?? null)) stale.push(`whole ${k}`);
    }
    expect(stale).toEqual([]);
    expect(alikePairsOf(topPools(), looks.top, topsAlike)).toEqual(alikeTops.map((p) => [...p]));
    expect(alikePairsOf(picturePools(), looks.whole, picturesAlike)).toEqual(alikePictures.map((p) => [...p]));
  });

  it("the pixel check finds the look-alikes a parent saw and passes pictures that differ", () => {
    expect(alikePairs(["corgi", "shiba-inu"], true)).toHaveLength(1);
    expect(alikePairs(["grasshopper", "locust"], true)).toHaveLength(1);
    expect(alikePairs(["husky", "panda", "lion", "dalmatian"], true)).toEqual([]);
    expect(alikePairs(["squirrel", "chipmunk"], false).length + alikePairs(["fox", "koala", "tiger"], false).length).toBe(alikePairs(["squirrel", "chipmunk"], false).length);
  });
});

/** The same picture moved right by dx pixels. */
const shifted = (im: RgbaImage, dx: number): RgbaImage => {
  const data = new Uint8Array(im.data.length);
  for (let y = 0; y < im.height; y++)
    for (let x = dx; x < im.width; x++) data.set(im.data.subarray((y * im.width + x - dx) * 4, (y * im.width + x - dx) * 4 + 4), (y * im.width + x) * 4);
  return { ...im, data };
};
/** The same picture with its red and blue channels swapped. */
const swappedRedBlue = (im: RgbaImage): RgbaImage => {
  const data = new Uint8Array(im.data);
  for (let i = 0; i < data.length; i += 4) [data[i], data[i + 2]] = [data[i + 2]!, data[i]!];
  return { ...im, data };
};
/** Thin dark strokes on a transparent picture, as antennae show above a box. */
const strokes = (xs: number[]): RgbaImage => {
  const width = 120;
  const height = 50;
  const data = new Uint8Array(width * height * 4);
  for (const x0 of xs)
    for (let y = 0; y < height; y++)
      for (let x = x0 + Math.round(y / 5); x < x0 + Math.round(y / 5) + 3; x++) data.set([20, 20, 20, 255], (y * width + x) * 4);
  return { width, height, data };
};

describe("the likeness measure", () => {
  // Pairs a parent saw as alike on paper, and pairs a child tells apart at a glance.
  const wholes: [string, string, boolean][] = [
    ["fruit-smoothie", "lemonade", true],
    ["duckling", "gosling", true],
    ["cat", "dog", false],
    ["apple", "tomato", false],
    ["fruit-smoothie", "watermelon-juice", false],
    ["tennis", "softball", false],
    ["oncoming-police-car", "oncoming-taxi", false],
    ["grinning-face-with-big-eyes", "crying-face", false],
    ["cow", "tractor", false],
  ];
  it.each(wholes)("whole pictures %s and %s: alike %s", (a, b, alike) => {
    expect(picturesAlike(looks.whole(a)!, looks.whole(b)!), JSON.stringify(likenessOf(looks.whole(a)!, looks.whole(b)!))).toBe(alike);
  });

  const tops: [string, string, boolean][] = [
    ["cat-face", "hamster", true],
    ["corgi", "shiba-inu", true],
    ["grasshopper", "locust", true],
    ["husky", "panda", false],
    ["cat-face", "black-cat", false],
    ["lion", "dalmatian", false],
    ["rabbit", "mouse", false],
    ["hamster", "mouse", false],
    ["bee", "ant", false],
  ];
  it.each(tops)("tops of %s and %s as their boxes show them: alike %s", (a, b, alike) => {
    expect(topsAlike(looks.top(a)!, looks.top(b)!), JSON.stringify(likenessOf(looks.top(a)!, looks.top(b)!))).toBe(alike);
  });

  it("the known look-alikes stand well inside the line, a picture is like itself and unlike itself recoloured", () => {
    const d = (a: string, b: string) => likenessOf(looks.whole(a)!, looks.whole(b)!).differ;
    expect(d("fruit-smoothie", "lemonade")).toBeLessThan(0.7 * PICTURES_DIFFER_BELOW);
    expect(d("duckling", "gosling")).toBeLessThan(0.3 * PICTURES_DIFFER_BELOW);
    for (const key of ["duckling", "fruit-smoothie", "corgi"]) {
      const im = pixels(key, false)!;
      expect(likenessOf(pictureLook(im), pictureLook(im)).differ).toBe(0);
      // Moved by under 1 % of its size it is still the same picture; in other colours it is not.
      expect(picturesAlike(pictureLook(im), pictureLook(shifted(im, 2))), key).toBe(true);
      expect(picturesAlike(pictureLook(im), pictureLook(swappedRedBlue(im))), key).toBe(false);
    }
    const empty = pictureLook({ width: 8, height: 8, data: new Uint8Array(256) });
    expect(picturesAlike(empty, looks.whole("duckling")!)).toBe(false);
    // Two tops of bare strokes cannot be told apart, a stroke top and an animal's ears can.
    const lines = (xs: number[]) => pictureLook(placeTop(strokes(xs)));
    expect(topsAlike(lines([20, 90]), lines([40, 60, 80]))).toBe(true);
    expect(topsAlike(lines([20, 90]), looks.top("cat-face")!)).toBe(false);
  });
});

describe("picture memory", () => {
  const alikeCache = new Map<string, boolean>();
  const alike = (a: string, b: string) => {
    const id = a < b ? `${a}\t${b}` : `${b}\t${a}`;
    if (!alikeCache.has(id)) {
      const la = looks.whole(a);
      const lb = looks.whole(b);
      alikeCache.set(id, !!la && !!lb && picturesAlike(la, lb));
    }
    return alikeCache.get(id)!;
  };

  it("no distractor looks like a memorised picture, on every topic; every other draw stays as it was", () => {
    const wrong: string[] = [];
    let pages = 0;
    let cut = 0;
    for (const topic of ["random", ...countTopicKeys])
      for (const [m, d] of [
        [5, 4],
        [7, 5],
      ] as const)
        for (let seed = 1; seed <= 40; seed++)
          for (let page = 0; page < 4; page++) {
            const pool = pictureMemoryTopic(seed, page, topic).pool;
            const ps = pictureMemoryPageSeed(seed, page);
            const c = buildPictureMemoryPage(ps, pool, "recall", m, d);
            pages++;
            const at = `${topic} ${m}+${d} seed ${seed} page ${page + 1}`;
            const distractors = c.answerZone.filter((_, i) => !c.seenFlags[i]);
            for (const x of distractors) for (const y of c.memory) if (alike(x, y)) wrong.push(`${at}: ${x} looks like ${y}`);
            // The same draws as without the check, each alike distractor replaced by the next of the shuffle.
            const r = mulberry32(ps);
            const S = takeDistinct(shuffle(pool, r), pool.length);
            const memory = S.slice(0, m);
            const rest = S.slice(m).filter((k) => !memory.some((y) => alike(y, k)));
            expect(c.memory, at).toEqual(memory);
            expect(c.answerZone, at).toEqual(shuffle(memory.concat(rest.slice(0, d)), r));
            if (distractors.length < d) cut++;
          }
    expect(pages).toBe(30 * 2 * 40 * 4);
    expect(wrong.slice(0, 10)).toEqual([]);
    // No pool runs short of distractors a child can tell from the memorised ones.
    expect(cut).toBe(0);
  });

  it("on the printed page: every picture in the circling area that is not a memorised one is unlike all of them", async () => {
    const wrong: string[] = [];
    let distractorsSeen = 0;
    for (const topic of ["drinks", "farm-animals", "birds", "emotions"])
      for (const seed of [1, 2, 3]) {
        const params = { ...pictureMemoryDefaults, topic, memorizeCount: 7, distractors: 5, pages: 4, seed };
        const bytes = await pictureMemoryGenerator.generatePdf(params);
        const ops = await pageOperators(bytes);
        for (let i = 0; i < ops.length; i++) {
          const images = drawnImages(ops[i]!);
          const drawn = await drawnPixels(bytes, i);
          const memory = images.filter((im) => im.y > MEMORY_BOX.y && im.y + im.height < MEMORY_BOX.y + MEMORY_BOX.height).map((im) => drawn.get(im.name)!);
          const zone = images.filter((im) => im.y >= 120 && im.y + im.height <= 412).map((im) => drawn.get(im.name)!);
          expect(memory, `${topic} seed ${seed} page ${i + 1}`).toHaveLength(7);
          expect(zone, `${topic} seed ${seed} page ${i + 1}`).toHaveLength(12);
          const memoryLooks = memory.map(pictureLook);
          for (const im of zone) {
            if (memory.includes(im)) continue;
            distractorsSeen++;
            const look = pictureLook(im);
            memoryLooks.forEach((m, j) => {
              if (picturesAlike(look, m)) wrong.push(`${topic} seed ${seed} page ${i + 1}: a distractor looks like memorised picture ${j + 1} ${JSON.stringify(likenessOf(look, m))}`);
            });
          }
        }
      }
    expect(distractorsSeen).toBe(4 * 3 * 4 * 5);
    expect(wrong.slice(0, 10)).toEqual([]);
  });
});

describe("peekaboo", () => {
  it("the subtitle counts the boxes drawn; no two tops and no two animals of a page look alike", async () => {
    const wrong: string[] = [];
    for (const topic of ["random", ...peekabooTopics.map((t) => t.key)])
      for (const pairs of [4, 6, 8])
        for (const seed of [1, 2, 3, 5, 8]) {
          const params = { ...peekabooDefaults, topic, pairs, seed };
          const bytes = await peekabooGenerator.generatePdf(params);
          const text = await readPdf(bytes);
          const ops = await pageOperators(bytes);
          expect(ops).toHaveLength(peekabooPageCount(params));
          for (let i = 0; i < ops.length; i++) {
            const images = drawnImages(ops[i]!);
            const column = (x: number) => images.filter((im) => Math.abs(im.x + im.width / 2 - x) < 2 && im.y > 90 && im.y < 690);
            const tops = column(LEFT_X);
            const wholes = column(RIGHT_X);
            const said = Number(/(\d+) 对 · 找出箱子里藏着谁/.exec(text[i]!.text)?.[1]);
            if (said !== tops.length || said !== wholes.length) wrong.push(`${topic} ${pairs} seed ${seed} page ${i + 1}: says ${said}, draws ${tops.length} tops and ${wholes.length} animals`);
            // What is drawn, by its pixels.
            const drawn = await drawnPixels(bytes, i);
            const topLooks = tops.map((im) => pictureLook(placeTop(drawn.get(im.name)!)));
            for (let a = 0; a < topLooks.length; a++)
              for (let b = a + 1; b < topLooks.length; b++)
                if (topsAlike(topLooks[a]!, topLooks[b]!))
                  wrong.push(`${topic} ${pairs} seed ${seed} page ${i + 1}: tops ${a + 1} and ${b + 1} look alike ${JSON.stringify(likenessOf(topLooks[a]!, topLooks[b]!))}`);
            for (const [group, name] of [
              [tops, "tops"],
              [wholes, "animals"],
            ] as const) {
              for (let a = 0; a < group.length; a++)
                for (let b = a + 1; b < group.length; b++)
                  if (pixelsAlike(drawn.get(group[a]!.name)!, drawn.get(group[b]!.name)!)) {
                    const da = drawn.get(group[a]!.name)!;
                    const db = drawn.get(group[b]!.name)!;
                    wrong.push(`${topic} ${pairs} seed ${seed} page ${i + 1}: two ${name} alike ${a} ${b} ${da.width}x${da.height} ${db.width}x${db.height} ${JSON.stringify(likeness(da, db))} (${buildPeekabooPage(params, i).left.join(",")})`);
                  }
            }
          }
        }
    expect(wrong.slice(0, 10)).toEqual([]);
  });
});

describe("peekaboo over many seeds", () => {
  it("no two boxes of a page show tops alike, on every topic and pair count", () => {
    const wrong: string[] = [];
    let pages = 0;
    for (const topic of ["random", ...peekabooTopics.map((t) => t.key)])
      for (const pairs of [4, 6, 8])
        for (let seed = 1; seed <= 30; seed++) {
          const params = { ...peekabooDefaults, topic, pairs, seed, count: 100 };
          for (let page = 0; page < peekabooPageCount(params); page++) {
            pages++;
            const left = buildPeekabooPage(params, page).left;
            for (let a = 0; a < left.length; a++)
              for (let b = a + 1; b < left.length; b++) {
                const la = looks.top(left[a]!);
                const lb = looks.top(left[b]!);
                if (la && lb && topsAlike(la, lb)) wrong.push(`${topic} ${pairs} seed ${seed} page ${page + 1}: ${left[a]} and ${left[b]}`);
              }
          }
        }
    expect(pages).toBeGreaterThan(1000);
    expect(wrong.slice(0, 10)).toEqual([]);
  });
});

describe("who hid it", () => {
  it("the three holders of a puzzle never look alike, on every topic", () => {
    const wrong: string[] = [];
    for (const topic of ["random", ...whoHidItTopics.map((t) => t.key)])
      for (let seed = 1; seed <= 40; seed++) {
        const params = { ...whoHidItDefaults, topic, seed };
        for (let page = 0; page < whoHidItPageCount(params); page++)
          for (const pz of buildWhoHidItPage(params, page).puzzles) {
            expect(pz.holders).toHaveLength(3);
            for (const f of alikePairs(pz.holders, false)) wrong.push(`${topic} seed ${seed} page ${page + 1}: ${f}`);
          }
      }
    expect(wrong.slice(0, 10)).toEqual([]);
  });
});

/** Overlap of two shadows as drawn: their alpha masks over the whole picture square, 64 × 64. */
function shadowOverlap(a: RgbaImage, b: RgbaImage): number {
  const S = 64;
  const on = (im: RgbaImage, x: number, y: number) => im.data[(Math.floor(((y + 0.5) * im.height) / S) * im.width + Math.floor(((x + 0.5) * im.width) / S)) * 4 + 3]! > 32;
  let both = 0;
  let either = 0;
  for (let y = 0; y < S; y++)
    for (let x = 0; x < S; x++) {
      const p = on(a, x, y);
      const q = on(b, x, y);
      if (p || q) either++;
      if (p && q) both++;
    }
  return either === 0 ? 1 : both / either;
}

describe("matching's shadows", () => {
  it("the overlap check sees the cloud and the wind face as one outline", () => {
    expect(shadowOverlap(pixels("cloud", false)!, pixels("wind-face", false)!)).toBeGreaterThan(0.85);
    expect(shadowOverlap(pixels("sun", false)!, pixels("umbrella", false)!)).toBeLessThan(0.85);
  });

  it("no two shadows of a page share nearly one outline (IoU of the drawn masks under 0.85), every shadow topic", async () => {
    const wrong: string[] = [];
    let pages = 0;
    for (const topic of ["random", ...shadowTopics.map((t) => t.key)])
      for (const pairs of [5, 8])
        for (const seed of [1, 2, 3]) {
          const params = { ...matchingDefaults, topic, pairs, seed, mode: "shadow" as const };
          const bytes = await matchingGenerator.generatePdf(params);
          const ops = await pageOperators(bytes);
          for (let i = 0; i < ops.length; i++) {
            pages++;
            const shadows = drawnImages(ops[i]!).filter((im) => Math.abs(im.x + im.width / 2 - 130) < 2 && im.y > 80 && im.y < 690);
            const drawn = await drawnPixels(bytes, i);
            for (let a = 0; a < shadows.length; a++)
              for (let b = a + 1; b < shadows.length; b++) {
                const o = shadowOverlap(drawn.get(shadows[a]!.name)!, drawn.get(shadows[b]!.name)!);
                if (o >= 0.85) wrong.push(`${topic} ${pairs} seed ${seed} page ${i + 1}: shadows ${a + 1} and ${b + 1} overlap ${o.toFixed(2)}`);
              }
          }
        }
    expect(pages).toBeGreaterThan(100);
    expect(wrong.slice(0, 10)).toEqual([]);
  });
});
