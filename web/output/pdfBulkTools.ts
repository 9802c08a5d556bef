import { PDFDocument, rgb } from "pdf-lib";
import { fontkitAdapter, loadCjkFont } from "./framework";
import { printPdf, type PrintOptions } from "./print";

export interface TopicFooter {
  title: string;
  brand?: string;
}

const footerSize = 8.5;
const footerBaseline = 14;
const footerGrey = rgb(0.55, 0.55, 0.55);

export function topicFooterText(footer: TopicFooter): string {
  return footer.brand ? `${footer.title}　·　${footer.brand}` : footer.title;
}

export async function mergePdfs(buffers: Uint8Array[]): Promise<Uint8Array> {
  if (buffers.length === 0) throw new Error("mergePdfs: 空 buffer 列表");
  if (buffers.length === 1) return buffers[0];
  const merged = await PDFDocument.create();
  for (const bytes of buffers) {
    const doc = await PDFDocument.load(bytes);
    const pages = await merged.copyPages(doc, doc.getPageIndices());
    for (const page of pages) merged.addPage(page);
  }
  return merged.save();
}

// Never rejects: without the font, or on any error, the input goes out unchanged.
export async function stampTopicFooter(bytes: Uint8Array, footer: TopicFooter): Promise<Uint8Array> {
  try {
    const font = await loadCjkFont();
    if (!font) return bytes;
    const doc = await PDFDocument.load(bytes);
    doc.registerFontkit(fontkitAdapter);
    const cjk = await doc.embedFont(font, { subset: true });
    const text = topicFooterText(footer);
    const width = cjk.widthOfTextAtSize(text, footerSize);
    for (const page of doc.getPages()) {
      page.drawText(text, {
        x: (page.getWidth() - width) / 2,
        y: footerBaseline,
        size: footerSize,
        font: cjk,
        color: footerGrey,
      });
    }
    return await doc.save();
  } catch (err) {
    console.warn("[pdfBulkTools] stampTopicFooter failed, return original", err);
    return bytes;
  }
}

export function printBulk(bytes: Uint8Array, fileName = "print.pdf", options: PrintOptions = {}): Promise<boolean> {
  return printPdf(bytes, fileName, options);
}
