import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { PDFDocument } from "pdf-lib";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { GenerateOptions, Personalization } from "./contract";
import { addSheetPage, finishSheetDocument, generateSheet, setupSheetDocument, stampMaxWidth } from "./document";
import { fontkitAdapter, provideCjkFontBytes, resetCjkFontSlot } from "./fonts";
import { cjkFontBytesForTests, readPdf } from "./nodeSupport";
import { flashcardImageUrl, imageCache, setImageFetch } from "./pictures";
import { stampEmojiKeys } from "./stampEmojiData";
import { emojiHex, planName } from "./stampName";
// @ts-expect-error a build script without types
import { faceAliases } from "../../content/scripts/stamp-emoji.mjs";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const repo = fileURLToPath(new URL("../../", import.meta.url));
const pack = `${repo}build/content`;
const date = "2026-12-16";

// The content host: the built pack when there is one, else one small PNG for every picture.
let requests: string[] = [];
beforeAll(() => {
  if (!existsSync(`${pack}/mirelo/flashcard`)) throw new Error(`picture pack not built: ${pack}`);
  setImageFetch(async (input) => {
    const path = new URL(String(input)).pathname;
    requests.push(path);
    const file = `${pack}${decodeURIComponent(path)}`;
    return existsSync(file) ? new Response(readFileSync(file)) : new Response(null, { status: 404 });
  });
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => {
  resetCjkFontSlot();
  imageCache.clear();
  requests = [];
});

interface Drawn {
  x: number;
  y: number;
  w: number;
  h: number;
}

// Where each image of page 1 is painted, from the content stream's transforms (pdf.js operators).
async function imagesOf(bytes: Uint8Array): Promise<Drawn[]> {
  const { getDocument, OPS } = await import("pdfjs-dist/legacy/build/pdf.mjs");
  const doc = await getDocument({ data: bytes.slice(), verbosity: 0 }).promise;
  try {
    const page = await doc.getPage(1);
    const ops = await page.getOperatorList();
    const out: Drawn[] = [];
    const stack: number[][] = [];
    let m = [1, 0, 0, 1, 0, 0];
    ops.fnArray.forEach((fn, i) => {
      const args = ops.argsArray[i] as number[];
      if (fn === OPS.save) stack.push(m);
      else if (fn === OPS.restore) m = stack.pop() ?? [1, 0, 0, 1, 0, 0];
      else if (fn === OPS.transform) {
        const [a, b, c, d, e, f] = args as [number, number, number, number, number, number];
        m = [m[0]! * a + m[2]! * b, m[1]! * a + m[3]! * b, m[0]! * c + m[2]! * d, m[1]! * c + m[3]! * d, m[0]! * e + m[2]! * f + m[4]!, m[1]! * e + m[3]! * f + m[5]!];
      } else if (fn === OPS.paintImageXObject) out.push({ x: m[4]!, y: m[5]!, w: m[0]!, h: m[3]! });
    });
    return out;
  } finally {
    await doc.destroy();
  }
}

async function stampOnly(who: Personalization, withFont = true) {
  provideCjkFontBytes(withFont ? cjkFontBytesForTests() : null);
  const options: GenerateOptions = { personalization: who };
  const generatePdf = async (_p: unknown, o?: GenerateOptions) => {
    const sheet = await setupSheetDocument({ tag: "test", params: {}, options: o });
    addSheetPage(sheet);
    return finishSheetDocument(sheet, o);
  };
  const { bytes, missingPictures } = await generateSheet(generatePdf, {}, options);
  const [page] = await readPdf(bytes);
  // the stamp is the only text near the top edge
  // (pdf.js reads the gap a picture leaves as a space of its own)
  const runs = page!.runs
    .filter((r) => r.y > 780 && r.str.trim() !== "")
    .map((r) => ({ ...r, str: r.str.trim() }))
    .sort((a, b) => a.x - b.x);
  const pictures = (await imagesOf(bytes)).filter((d) => d.y > 780);
  return { runs, pictures, missingPictures, page: page! };
}

describe("the emoji table", () => {
  const table = readFileSync(`${repo}content/tables/flashcard.tsv`, "utf8");
  const pictureOf = new Map(
    table
      .split("\n")
      .filter((l) => l && !l.startsWith("#") && !l.startsWith("folder\t"))
      .map((l) => l.split("\t"))
      .map(([, key, picture]) => [key!, picture!]),
  );

  it("names, for each emoji, a key of the pack drawn from that very emoji (faces by their animal)", () => {
    const faces: Record<string, string> = faceAliases;
    for (const [hex, key] of stampEmojiKeys) {
      expect(flashcardImageUrl(key), key).toBeDefined();
      const drawn = pictureOf.get(key)!.split("-").filter((h) => h !== "FE0F").join("-");
      expect([hex, faces[hex]]).toContain(drawn);
    }
    expect(new Map(stampEmojiKeys).get(emojiHex("😀"))).toBe("grinning-face");
    expect(new Map(stampEmojiKeys).get(emojiHex("🐰"))).toBe("rabbit");
  });
});

describe("planName", () => {
  let canDraw: (cp: number) => boolean;
  beforeAll(async () => {
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkitAdapter);
    const font = await doc.embedFont(cjkFontBytesForTests(), { subset: true });
    const set = new Set(font.getCharacterSet());
    canDraw = (cp) => set.has(cp);
  });

  it.each([
    ["小明", [{ text: "小" }, { text: "明" }], []],
    ["小😀明", [{ text: "小" }, { picture: "grinning-face", character: "😀" }, { text: "明" }], []],
    ["🐰", [{ picture: "rabbit", character: "🐰" }], []],
    ["豆\u{13000}", [{ text: "豆" }], ["\u{13000}"]],
    ["\u{E000}\u{E000}", [], ["\u{E000}"]],
  ])("%j", (name, pieces, undrawable) => {
    const plan = planName(name, canDraw);
    expect(plan.pieces).toEqual(pieces);
    expect(plan.undrawable).toEqual(undrawable);
  });
});

describe("the stamp on paper", () => {
  it("draws 小😀明 whole: 小, the grinning face, 明, then the date", async () => {
    const { runs, pictures, missingPictures } = await stampOnly({ name: "小😀明", date });
    expect(missingPictures).toEqual([]);
    expect(runs.map((r) => r.str)).toEqual(["小", `明 · ${date}`]);
    expect(pictures).toHaveLength(1);
    const [xiao, ming] = runs as [(typeof runs)[0], (typeof runs)[0]];
    const face = pictures[0]!;
    expect(face.x).toBeCloseTo(xiao.x + xiao.width, 1);
    expect(ming.x).toBeCloseTo(face.x + face.w, 1);
    expect(face.w).toBeCloseTo(9, 1);
    expect(face.y).toBeLessThan(793);
    expect(face.y + face.h).toBeGreaterThan(793);
    expect(ming.x + ming.width).toBeCloseTo(555, 0);
    expect(requests).toContain("/mirelo/flashcard/_extras-shared/grinning-face.png");
  });

  it("draws 🐰 as the rabbit picture before the date, never a bare separator", async () => {
    const { runs, pictures } = await stampOnly({ name: "🐰", date });
    expect(runs.map((r) => r.str)).toEqual([`· ${date}`]);
    expect(pictures).toHaveLength(1);
    // the separator follows the picture by a space's width
    expect(runs[0]!.x).toBeGreaterThan(pictures[0]!.x + pictures[0]!.w);
    expect(runs[0]!.x).toBeLessThan(pictures[0]!.x + pictures[0]!.w + 6);
    expect(runs[0]!.x + runs[0]!.width).toBeCloseTo(555, 0);
  });

  it("keeps a twelve-character name with an emoji last whole", async () => {
    const { runs, pictures } = await stampOnly({ name: "一二三四五六七八九十壹😀", date });
    expect(runs.map((r) => r.str)).toEqual(["一二三四五六七八九十壹", `· ${date}`]);
    expect(pictures).toHaveLength(1);
    expect(pictures[0]!.x).toBeCloseTo(runs[0]!.x + runs[0]!.width, 1);
  });

  it("names the child Kid when nothing of the name can be drawn", async () => {
    const { runs, pictures } = await stampOnly({ name: "\u{E000}\u{13000}", date });
    expect(runs.map((r) => r.str).join("")).toBe(`Kid · ${date}`);
    expect(pictures).toHaveLength(0);
  });

  it.each([
    ["a 300-character Chinese name", "豆".repeat(300), true],
    ["a 300-letter name in the English fallback", "A".repeat(300), false],
    ["a long name of emoji", "😀".repeat(60), true],
  ])("fits %s on the page, cut with … and the date whole", async (_label, name, withFont) => {
    const { runs, pictures, page } = await stampOnly({ name, date }, withFont);
    const left = Math.min(...runs.map((r) => r.x), ...pictures.map((p) => p.x));
    const right = Math.max(...runs.map((r) => r.x + r.width), ...pictures.map((p) => p.x + p.w));
    expect(right).toBeCloseTo(555, 0);
    expect(right - left).toBeLessThanOrEqual(stampMaxWidth + 0.5);
    expect(left).toBeGreaterThan(40);
    expect(right).toBeLessThanOrEqual(page.width - 40 + 0.5);
    const text = runs.map((r) => r.str).join("");
    expect(text.endsWith(` · ${date}`)).toBe(true);
    expect(text).toMatch(withFont ? /… · / : /(…|\.\.\.) · /);
  });

});
