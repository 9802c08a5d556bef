import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { PDFDocument } from "pdf-lib";
import { generateSheet } from "../../framework/document";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, readPdf } from "../../framework/nodeSupport";
import { contentHost, flashcardImageUrl, imageCache, setImageFetch } from "../../framework/pictures";
import { drawnImages, injectPictures, overlaps, pageOperators, resetPictures } from "../cognition/sheetReadBack";
import { loadCjkCoverage } from "./fontCoverage";
import {
  findPoem,
  fitPoster,
  isPng,
  pickPoemTheme,
  poem75Generator,
  poemCaption,
  poemCornerThemes,
  poemDefaults,
  poemDisplayTitle,
  poemsOfDynasty,
  poemTable,
  PosterMissingError,
  type PoemParams,
} from "./poem75";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 90_000 });

let pictures = injectPictures();
beforeAll(() => provideCjkFontBytes(cjkFontBytesForTests()));
afterEach(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  pictures = injectPictures();
  resetPictures(pictures);
  imageCache.clear();
});

const params = (patch: Partial<PoemParams> = {}): PoemParams => ({ ...poemDefaults, ...patch });

// Lines and corner theme of every row, in table order.
const lineCounts = [7, 10, 7, ...Array(22).fill(4), 8, 4, 4, 6, 4, 4, 4, 5, 4, 4, 4, 8, 4, 5, ...Array(36).fill(4)];
const themes = (
  "landscape autumn-winter landscape spring-bloom moon-night moon-night default spring-bloom landscape moon-night moon-night moon-night " +
  "moon-night landscape spring-bloom moon-night moon-night moon-night moon-night spring-bloom moon-night landscape landscape autumn-winter " +
  "autumn-winter moon-night spring-bloom spring-bloom spring-bloom autumn-winter landscape moon-night spring-bloom moon-night moon-night " +
  "moon-night spring-bloom pastoral spring-bloom pastoral spring-bloom pastoral spring-bloom spring-bloom moon-night spring-bloom " +
  "spring-bloom spring-bloom moon-night landscape spring-bloom moon-night spring-bloom moon-night landscape spring-bloom landscape " +
  "landscape default moon-night moon-night default moon-night spring-bloom landscape spring-bloom moon-night spring-bloom landscape " +
  "autumn-winter default moon-night default default default"
).split(" ");

describe("the poem table", () => {
  it("75 poems with the counts by dynasty and grade", () => {
    expect(poemTable).toHaveLength(75);
    expect(new Set(poemTable.map((p) => p.slug)).size).toBe(75);
    const by = (f: (p: (typeof poemTable)[number]) => string | number) => poemTable.reduce<Record<string, number>>((m, p) => ((m[f(p)] = (m[f(p)] ?? 0) + 1), m), {});
    expect(by((p) => p.dynasty)).toEqual({ 唐: 46, 宋: 19, 清: 4, 汉: 2, 南北朝: 1, 元: 1, 明: 1, 三国: 1 });
    expect(by((p) => p.grade)).toEqual({ 1: 11, 2: 14, 3: 14, 4: 16, 5: 8, 6: 12 });
    expect(poemsOfDynasty("元").map((p) => p.title)).toEqual(["墨梅"]);
    expect(poemsOfDynasty("")).toHaveLength(75);
  });

  it("every text has the row's number of lines, each ending with its mark, and gives the row's corner theme", () => {
    expect(poemTable.map((p) => p.lines.length)).toEqual(lineCounts);
    expect(poemTable.every((p) => p.lines.every((l) => /^\S+[，。？]$/u.test(l)))).toBe(true);
    expect(poemTable.map((p) => pickPoemTheme(p))).toEqual(themes);
    expect(findPoem("jing-ye-si")!.lines).toEqual(["床前明月光，", "疑是地上霜。", "举头望明月，", "低头思故乡。"]);
    expect(findPoem("fengqiao-yebo")!.lines.join("")).toMatch(/月.*枫/);
    expect(findPoem("yong-e")!.lines[0]).toBe("鹅，鹅，鹅，");
    for (const t of Object.values(poemCornerThemes)) for (const k of [...t.corners, ...t.ambient]) expect(flashcardImageUrl(k), k).toBeTruthy();
  });

  it("the font draws every character of every poem", async () => {
    const coverage = (await loadCjkCoverage())!;
    const lacking = new Set([...poemTable.map((p) => poemCaption(p) + p.lines.join("")).join("")].filter((ch) => !coverage.has(ch.codePointAt(0)!)));
    expect([...lacking]).toEqual([]);
  });

  it("posters on the content host under their set", () => {
    expect(findPoem("jing-ye-si")!.url).toBe(`${contentHost}/mirelo/poems/gemini/jing-ye-si.png?v=1`);
    expect(findPoem("jueju-liang-ge-huangli")!.url).toBe(`${contentHost}/mirelo/poems/gemini-v2/jueju-liang-ge-huangli.png?v=1`);
  });

  it("杜甫's two 绝句 are told apart; other titles stay as they are", () => {
    const [a, b] = [poemTable[24]!, poemTable[26]!];
    expect([a.title, b.title, a.author, b.author]).toEqual(["绝句", "绝句", "杜甫", "杜甫"]);
    expect(poemDisplayTitle(a)).toBe("绝句（两个黄鹂鸣翠柳）");
    expect(poemDisplayTitle(b)).toBe("绝句（迟日江山丽）");
    expect(poemDisplayTitle(findPoem("liang-zhou-ci-wang-han")!)).toBe("凉州词");
    expect(poemCaption(findPoem("jing-ye-si")!)).toBe("静夜思 · 李白（唐）");
  });
});

describe("the sheet", () => {
  it("every poem renders one page whose caption names its own title and poet", async () => {
    const wrong: string[] = [];
    for (const poem of poemTable) {
      const pages = await readPdf(await poem75Generator.generatePdf(params({ slug: poem.slug })));
      if (pages.length !== 1 || !pages[0]!.text.includes(poemCaption(poem))) wrong.push(poem.slug);
    }
    expect(wrong).toEqual([]);
    expect(poem75Generator.getPageCount(params({ slug: "nothing" }))).toBe(1);
  });

  it("a slug that names no poem prints 江南; the seed changes nothing", async () => {
    const [page] = await readPdf(await poem75Generator.generatePdf(params({ slug: "no-such-poem" })));
    expect(page!.text).toContain("江南 · 汉乐府（汉）");
    const [a] = await readPdf(await poem75Generator.generatePdf(params({ seed: 7 })));
    const [b] = await readPdf(await poem75Generator.generatePdf(params({ seed: 8 })));
    expect(a!.text).toBe(b!.text);
  });

  it("a poster that cannot be fetched fails the document with a clear message, never a notice page", async () => {
    pictures.missing.add("jing-ye-si");
    await expect(poem75Generator.generatePdf(params())).rejects.toThrow(PosterMissingError);
    await expect(generateSheet(poem75Generator.generatePdf, params())).rejects.toThrow("《静夜思》的海报没能加载，请检查网络后重试");
  });

  it("bytes that are no picture fail it too", async () => {
    setImageFetch(async (input) => (String(input).includes("/poems/") ? new Response(new Uint8Array([1, 2, 3, 4, 5]) as BodyInit) : new Response(null, { status: 404 })));
    await expect(poem75Generator.generatePdf(params())).rejects.toThrow("《静夜思》的海报不是可用的图片");
  });

  it("the poster fits its box with its aspect kept", async () => {
    expect(fitPoster(1030, 1364)).toEqual({ x: 40, y: 120 + (682 - (515 * 1364) / 1030) / 2, w: 515, h: (515 * 1364) / 1030 });
    const tall = fitPoster(100, 400);
    expect([tall.h, tall.x + tall.w / 2]).toEqual([682, 297.5]);
    expect(isPng(new Uint8Array([137, 80, 78, 71]))).toBe(true);
    expect(isPng(new Uint8Array([0xff, 0xd8, 0xff, 0xe0]))).toBe(false);
    expect(isPng(new Uint8Array([137, 80]))).toBe(false);
    const doc = await PDFDocument.load(await poem75Generator.generatePdf(params()));
    expect(doc.getPageCount()).toBe(1);
  });

  it("every picture lies inside the inner frame, and the corner pictures clear of the poster box", async () => {
    const [ops] = await pageOperators(await poem75Generator.generatePdf(params()));
    const images = drawnImages(ops!);
    expect(images).toHaveLength(1 + 4 + 2);
    for (const im of images) {
      expect(im.x).toBeGreaterThan(22);
      expect(im.y).toBeGreaterThan(22);
      expect(im.x + im.width).toBeLessThan(595 - 22);
      expect(im.y + im.height).toBeLessThan(842 - 22);
    }
    const box = { x: 40, y: 120, width: 515, height: 682 };
    expect(images.filter((im) => im.width < 100 && overlaps(im, box))).toEqual([]);
  });

  it("without the CJK font the caption is the slug and the brand line Mirelo", async () => {
    provideCjkFontBytes(null);
    const [page] = await readPdf(await poem75Generator.generatePdf(params({ slug: "chun-xiao" }), { author: "妈妈" }));
    expect(page!.text).toContain("chun-xiao");
    expect(page!.text).toContain("Mirelo");
    expect(page!.text).not.toContain("——");
  });

  it("an author line under the brand line", async () => {
    const [page] = await readPdf(await poem75Generator.generatePdf(params(), { author: " 妈妈 " }));
    expect(page!.text).toContain("禾 页 · 纸 短，童 年 长");
    expect(page!.text).toContain("—— 妈妈");
  });
});
