import { PDFDocument, StandardFonts } from "pdf-lib";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { GenerateOptions, Personalization } from "./contract";
import {
  activePersonalization,
  addSheetPage,
  canRenderCjk,
  drawBrandLines,
  drawText,
  finishSheetDocument,
  paperColor,
  personalizationLine,
  setupSheetDocument,
  themeInk,
} from "./document";
import { fontkitAdapter, provideCjkFontBytes, resetCjkFontSlot } from "./fonts";
import { setImageFetch } from "./pictures";
import { drawableText, toPrintableAscii } from "./text";
import { cjkFontBytesForTests, readPdf } from "./nodeSupport";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

beforeAll(() => setImageFetch(async () => new Response(null, { status: 404 })));
afterEach(() => resetCjkFontSlot());

describe("theme colours", () => {
  it.each([
    [[255, 220, 220], [255, 232, 232], [0.75, 0.6127, 0.6127]],
    [[0, 10, 60], [89, 96, 128], [0, 0, 0]],
    [[220, 230, 245], [232, 239, 249], [0.6127, 0.652, 0.7108]],
  ] as const)("startBg %j: paper %j, ink %j", (startBg, paper, ink) => {
    const theme = { startBg };
    expect(paperColor(theme)).toEqual(paper);
    const got = themeInk(theme);
    got.forEach((c, i) => {
      expect(c).toBeGreaterThanOrEqual(0);
      expect(c).toBeCloseTo(ink[i]!, 4);
    });
  });

  it("darkens by the given amount", () => {
    expect(themeInk({ startBg: [255, 255, 255] }, 0.3)).toEqual([0.7, 0.7, 0.7]);
  });
});

describe("personalization", () => {
  const p = (name: string, date: string, dayCount?: number): Personalization => ({ name, date, dayCount });
  it.each([
    [p("小明", "2026-06-07"), true, "小明 · 2026-06-07"],
    [p("小明", "2026-06-07"), false, "Kid · 2026-06-07"],
    [p("Tom 汤姆", "2026-06-07"), false, "Tom · 2026-06-07"],
    [p("", "2026-06-07"), true, "2026-06-07"],
    [p("  ", "2026-06-07"), false, "Kid · 2026-06-07"],
    [p("小明", "2026-06-07", 3), true, "小明 · 2026-06-07 · 第 3 天打卡"],
    [p("Amy", "2026-06-07", 3), false, "Amy · 2026-06-07 · Day 3"],
    [p("小明", "2026-06-07", 0), true, "小明 · 2026-06-07"],
    [p("", ""), true, ""],
  ])("%j with CJK %s reads %j", (who, cjk, want) => {
    expect(personalizationLine(who, cjk)).toBe(want);
  });

  const who = p("小明", "2026-06-07");
  it.each([
    [{ personalization: who }, who],
    [{ personalization: who, showPersonalization: true }, who],
    [{ personalization: who, showPersonalization: false }, null],
    [{}, null],
    [{ personalization: p("", "") }, null],
    [{ personalization: p(" ", "") }, p(" ", "")],
  ] as [GenerateOptions, Personalization | null][])("activePersonalization of %j", (options, want) => {
    expect(activePersonalization(options)).toEqual(want);
  });

  it("toPrintableAscii keeps 0x20..0x7E and trims", () => {
    expect(toPrintableAscii("  Tom 汤姆\t")).toBe("Tom");
    expect(toPrintableAscii(undefined)).toBe("");
    expect(toPrintableAscii("a→b ⭐ ok")).toBe("ab  ok");
  });
});

describe("fonts and text filtering", () => {
  it("canRenderCjk tells the CJK font from Helvetica", async () => {
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkitAdapter);
    const helvetica = await doc.embedFont(StandardFonts.Helvetica);
    const cjk = await doc.embedFont(cjkFontBytesForTests(), { subset: true });
    expect(canRenderCjk(helvetica)).toBe(false);
    expect(canRenderCjk(cjk)).toBe(true);
  });

  it("drops what a font cannot draw instead of failing the document", async () => {
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkitAdapter);
    const helvetica = await doc.embedFont(StandardFonts.Helvetica);
    const cjk = await doc.embedFont(cjkFontBytesForTests(), { subset: true });
    expect(drawableText(helvetica, "Tom：汤姆 → ⭐ ok")).toBe("Tom   ok");
    expect(drawableText(cjk, "加油⭐")).toBe("加油");
    const page = doc.addPage([595, 842]);
    expect(() => page.drawText("⭐", { font: helvetica })).toThrow();
    expect(drawText(page, "Tom：汤姆 ⭐", 50, 700, { font: helvetica, size: 12, color: [0, 0, 0] })).toBeGreaterThan(0);
    drawText(page, "星星⭐", 50, 650, { font: cjk, size: 12, color: [0, 0, 0] });
    const [read] = await readPdf(await doc.save());
    expect(read!.text).toContain("Tom");
    expect(read!.text).toContain("星星");
    expect(read!.text).not.toContain("⭐");
  });
});

describe("document set-up", () => {
  const options: GenerateOptions = {
    personalization: { name: "小明", date: "2026-06-07" },
    author: "  王老师  ",
  };

  async function sheet(withFont: boolean) {
    provideCjkFontBytes(withFont ? cjkFontBytesForTests() : null);
    const s = await setupSheetDocument({ tag: "test", params: {}, options });
    const page = addSheetPage(s);
    drawBrandLines(s, page, "Mirelo");
    return { s, pages: await readPdf(await finishSheetDocument(s, options)) };
  }

  it("with the CJK font: brand line, author line and stamp in Chinese", async () => {
    const { s, pages } = await sheet(true);
    expect(s.author).toBe("王老师");
    expect(s.fonts.cjk).not.toBeNull();
    const text = pages[0]!.text;
    expect(text).toContain("禾 页");
    expect(text).toContain("王老师 制作");
    const stamp = pages[0]!.runs.find((r) => r.str.includes("2026-06-07"))!;
    expect(stamp.str).toBe("小明 · 2026-06-07");
    expect(stamp.y).toBeCloseTo(793, 0);
    expect(stamp.x + stamp.width).toBeCloseTo(555, 0);
  });

  it("without it falls back to English and still builds with a Chinese name and author", async () => {
    const { s, pages } = await sheet(false);
    expect(s.fonts.cjk).toBeNull();
    const text = pages[0]!.text;
    expect(pages[0]!.width).toBe(595);
    expect(text).toContain("Mirelo");
    expect(text).toContain("Kid · 2026-06-07");
    expect(text).toContain("Made by");
    expect(text).not.toMatch(/[\u4e00-\u9fff]/);
  });

  it("leaves every page unstamped when the stamp is switched off", async () => {
    provideCjkFontBytes(null);
    const off = { ...options, showPersonalization: false };
    const s = await setupSheetDocument({ tag: "test", params: {}, options: off });
    addSheetPage(s);
    addSheetPage(s);
    const pages = await readPdf(await finishSheetDocument(s, off));
    expect(pages).toHaveLength(2);
    expect(pages.every((p) => !p.text.includes("2026-06-07"))).toBe(true);
  });
});
