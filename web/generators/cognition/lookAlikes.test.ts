import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, readPdf } from "../../framework/nodeSupport";
import { flashcardImageUrl, imageCache, setImageFetch } from "../../framework/pictures";
import { decodePng, type RgbaImage } from "./pngPixels";
import { buildPeekabooPage, cropTopPixels, LEFT_X, peekabooDefaults, peekabooGenerator, peekabooPageCount, peekabooTopics, RIGHT_X } from "./peekaboo";
import { buildWhoHidItPage, whoHidItDefaults, whoHidItPageCount, whoHidItTopics } from "./whoHidIt";
import { topLooks, wholeLooks } from "./pictureLookData";
import { topLookKeys, topLookOf, wholeLookKeys, wholeLookOf } from "./makePictureLooks";
import { likeness, pixelsAlike } from "./pixelLikeness";
import { drawnImages, pageOperators } from "./sheetReadBack";
import { drawnPixels } from "./drawnPixels";
import { matchingDefaults, matchingGenerator, shadowTopics } from "./matching";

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

  it("the looks table matches the built pack (make it again with makePictureLooks.ts when not)", () => {
    const stale: string[] = [];
    for (const k of topLookKeys()) {
      const png = pngOf(k);
      if ((png ? topLookOf(png) : null) !== (topLooks[k] ?? null)) stale.push(`top ${k}`);
    }
    for (const k of wholeLookKeys()) {
      const png = pngOf(k);
      if ((png ? wholeLookOf(png) : null) !== (wholeLooks[k] ?? null)) stale.push(`whole ${k}`);
    }
    expect(stale).toEqual([]);
  });

  it("the pixel check finds the look-alikes a parent saw and passes pictures that differ", () => {
    expect(alikePairs(["corgi", "shiba-inu"], true)).toHaveLength(1);
    expect(alikePairs(["grasshopper", "locust"], true)).toHaveLength(1);
    expect(alikePairs(["husky", "panda", "lion", "dalmatian"], true)).toEqual([]);
    expect(alikePairs(["squirrel", "chipmunk"], false).length + alikePairs(["fox", "koala", "tiger"], false).length).toBe(alikePairs(["squirrel", "chipmunk"], false).length);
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
