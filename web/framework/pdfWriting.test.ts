import { PDFArray, PDFDict, PDFDocument, PDFName, PDFNumber, StandardFonts, decodePDFRawStream, numberToString, type PDFRawStream } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { fontkitAdapter } from "./fonts";
import { cjkFontBytesForTests, makePng } from "./nodeSupport";
import "./pdfWriting";

async function pageWithRepeats() {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkitAdapter);
  const helvetica = await doc.embedFont(StandardFonts.Helvetica);
  const cjk = await doc.embedFont(cjkFontBytesForTests(), { subset: true });
  const picture = await doc.embedPng(makePng(4, 4, () => [200, 30, 30, 255]));
  const page = doc.addPage([595, 842]);
  for (let i = 0; i < 60; i++) {
    page.drawText(`${i}`, { x: 20 + i, y: 700, size: 9, font: helvetica });
    page.drawText("口算", { x: 20 + i, y: 600, size: 9, font: cjk });
    page.drawImage(picture, { x: 20 + i, y: 500, width: 4, height: 4 });
  }
  return PDFDocument.load(await doc.save());
}

function resources(doc: PDFDocument, entry: "Font" | "XObject"): PDFDict {
  return doc.getPages()[0]!.node.Resources()!.lookup(PDFName.of(entry), PDFDict);
}

function contents(doc: PDFDocument): string {
  const found = doc.getPages()[0]!.node.Contents()!;
  const parts = found instanceof PDFArray ? found.asArray().map((r) => doc.context.lookup(r)) : [found];
  return parts.map((s) => Buffer.from(decodePDFRawStream(s as PDFRawStream).decode()).toString("latin1")).join("\n");
}

describe("page resources", () => {
  it("names each font and picture of a page once, however often it is drawn", async () => {
    const doc = await pageWithRepeats();
    const fonts = resources(doc, "Font");
    const pictures = resources(doc, "XObject");
    expect(fonts.keys()).toHaveLength(2);
    expect(pictures.keys()).toHaveLength(1);
    const text = contents(doc);
    // every draw still happens, through those names
    expect(text.match(/ Do/g)).toHaveLength(60);
    expect(text.match(/ Tf/g)).toHaveLength(120);
    for (const name of [...fonts.keys(), ...pictures.keys()]) expect(text).toContain(name.toString());
  });

  it("gives each page its own names", async () => {
    const doc = await PDFDocument.create();
    const font = await doc.embedFont(StandardFonts.Helvetica);
    const [a, b] = [doc.addPage(), doc.addPage()];
    a.drawText("a", { font });
    b.drawText("b", { font });
    b.drawText("c", { font });
    const back = await PDFDocument.load(await doc.save());
    for (const page of back.getPages()) expect(page.node.Resources()!.lookup(PDFName.of("Font"), PDFDict).keys()).toHaveLength(1);
  });
});

describe("number text", () => {
  it.each([0, -0.5, 595.2756, 1 / 3, 1e-7, -2.5e-8, 1e21, -3e25, 123456789012, 0.1 + 0.2])("%s is written as pdf-lib writes it", (value) => {
    const n = PDFNumber.of(value);
    const text = numberToString(value);
    expect(n.toString()).toBe(text);
    expect(n.asNumber()).toBe(value);
    expect(n.sizeInBytes()).toBe(text.length);
    expect(text).not.toContain("e");
  });
});
