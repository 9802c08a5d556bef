import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { PDFDocument, StandardFonts } from "pdf-lib";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

const fw = vi.hoisted(() => ({ loadCjkFont: vi.fn<() => Promise<Uint8Array | null>>() }));
vi.mock("./framework", async () => {
  const fonts = await import("../framework/fonts");
  return { fontkitAdapter: fonts.fontkitAdapter, loadCjkFont: fw.loadCjkFont };
});
const chain = vi.hoisted(() => ({ printPdf: vi.fn(async () => true) }));
vi.mock("./print", () => chain);

import { mergePdfs, printBulk, stampTopicFooter, topicFooterText } from "./pdfBulkTools";

// Pages labelled with their own text, so the merged order can be read back.
async function makePdf(labels: string[], size: [number, number] = [595, 842]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const label of labels) doc.addPage(size).drawText(label, { x: 50, y: 700, size: 20, font });
  return doc.save();
}

// Merging, stamping with the 15 MB font and pdftotext take seconds on a loaded machine.
vi.setConfig({ testTimeout: 60_000 });

const standardFontDataUrl = fileURLToPath(new URL("../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url));

interface TextRun {
  str: string;
  x: number;
  y: number;
  width: number;
}
async function readPages(bytes: Uint8Array): Promise<{ width: number; runs: TextRun[] }[]> {
  const doc = await getDocument({ data: bytes.slice(), standardFontDataUrl }).promise;
  const out = [];
  for (let i = 1; i <= doc.numPages; i++) {
    const page = await doc.getPage(i);
    const content = await page.getTextContent();
    const runs = content.items
      .filter((it) => "str" in it && it.str !== "")
      .map((it) => {
        const t = it as { str: string; transform: number[]; width: number };
        return { str: t.str, x: t.transform[4], y: t.transform[5], width: t.width };
      });
    out.push({ width: page.view[2] - page.view[0], runs });
  }
  await doc.destroy();
  return out;
}

afterEach(() => vi.clearAllMocks());

describe("mergePdfs", () => {
  it("joins 2, 1 and 3 pages into 6 in order", async () => {
    const merged = await mergePdfs([
      await makePdf(["A1", "A2"]),
      await makePdf(["B1"]),
      await makePdf(["C1", "C2", "C3"]),
    ]);
    const pages = await readPages(merged);
    expect(pages.map((p) => p.runs.map((r) => r.str).join(""))).toEqual(["A1", "A2", "B1", "C1", "C2", "C3"]);
  });

  it("returns the very same bytes for one document", async () => {
    const one = await makePdf(["A1"]);
    await expect(mergePdfs([one])).resolves.toBe(one);
  });

  it("rejects an empty list and a document that is not a PDF", async () => {
    await expect(mergePdfs([])).rejects.toThrow("mergePdfs: 空 buffer 列表");
    await expect(mergePdfs([await makePdf(["A"]), new TextEncoder().encode("not a pdf")])).rejects.toThrow();
  });
});

describe("stampTopicFooter", () => {
  let font: Uint8Array | null = null;
  beforeAll(() => {
    const file = execFileSync("fc-match", ["-f", "%{file}", "LXGW WenKai Mono"], { encoding: "utf8" }).trim();
    font = new Uint8Array(readFileSync(file));
  });

  it("builds the text with and without a brand", () => {
    expect(topicFooterText({ title: "数学小达人" })).toBe("数学小达人");
    expect(topicFooterText({ title: "数学小达人", brand: "禾页" })).toBe("数学小达人　·　禾页");
    expect(topicFooterText({ title: "数学小达人", brand: "" })).toBe("数学小达人");
  });

  it.each([
    [{ title: "暑假数学包", brand: "禾页" }, "暑假数学包　·　禾页"],
    [{ title: "暑假数学包" }, "暑假数学包"],
  ])("writes %j centred at y 14 on every page, also a narrower one", async (footer, expected) => {
    fw.loadCjkFont.mockResolvedValue(font);
    const a4 = await makePdf(["P1", "P2"]);
    const narrow = await makePdf(["N1"], [300, 400]);
    const input = await mergePdfs([a4, narrow]);
    const stamped = await stampTopicFooter(input, footer);
    expect(stamped).not.toBe(input);
    const pages = await readPages(stamped);
    expect(pages).toHaveLength(3);
    for (const page of pages) {
      const foot = page.runs.filter((r) => Math.abs(r.y - 14) < 0.01);
      // pdf.js reads the ideographic spaces back as plain ones
      expect(foot.map((r) => r.str).join("")).toBe(expected.replace(/\u3000/g, " "));
      const left = Math.min(...foot.map((r) => r.x));
      const right = Math.max(...foot.map((r) => r.x + r.width));
      expect(left).toBeGreaterThan(0);
      expect(Math.abs(left - (page.width - right))).toBeLessThan(0.5);
    }
    expect(pages[2].width).toBe(300);
  }, 60_000);

  it("returns the input unchanged without the font", async () => {
    fw.loadCjkFont.mockResolvedValue(null);
    const input = await makePdf(["P1"]);
    await expect(stampTopicFooter(input, { title: "标题" })).resolves.toBe(input);
  });

  it("returns the input and logs when stamping fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fw.loadCjkFont.mockResolvedValue(new Uint8Array([1, 2, 3]));
    const input = await makePdf(["P1"]);
    await expect(stampTopicFooter(input, { title: "标题" })).resolves.toBe(input);
    expect(warn).toHaveBeenCalledWith("[pdfBulkTools] stampTopicFooter failed, return original", expect.anything());
  });
});

describe("printBulk", () => {
  it("is the print chain, under print.pdf by default", async () => {
    const bytes = await makePdf(["P1"]);
    const onNeedsPick = vi.fn();
    await expect(printBulk(bytes)).resolves.toBe(true);
    await printBulk(bytes, "暑假数学包.pdf", { onNeedsPick });
    expect(chain.printPdf.mock.calls).toEqual([
      [bytes, "print.pdf", {}],
      [bytes, "暑假数学包.pdf", { onNeedsPick }],
    ]);
  });
});
