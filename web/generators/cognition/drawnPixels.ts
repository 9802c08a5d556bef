import { inflateSync } from "node:zlib";
import { PDFDict, PDFDocument, PDFName, PDFNumber, PDFRawStream, PDFRef } from "pdf-lib";
import type { RgbaImage } from "./pngPixels";

// The pixels of the pictures a PDF page draws, read back from its image streams (8-bit RGB with
// an 8-bit grey soft mask, as the sheets embed them). Used by tests that compare what is drawn.

function rows(data: Uint8Array, width: number, height: number, channels: number): Uint8Array {
  if (data.length === width * height * channels) return data;
  // Rows with a filter byte each: only "none" (0) and "up" (2) are expected from our writers.
  const stride = width * channels;
  if (data.length !== (stride + 1) * height) throw new Error(`image stream of ${data.length} bytes for ${width}×${height}×${channels}`);
  const out = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const type = data[y * (stride + 1)]!;
    for (let x = 0; x < stride; x++) {
      const v = data[y * (stride + 1) + 1 + x]!;
      const up = y > 0 ? out[(y - 1) * stride + x]! : 0;
      const left = x >= channels ? out[y * stride + x - channels]! : 0;
      out[y * stride + x] = type === 0 ? v : type === 1 ? (v + left) & 255 : type === 2 ? (v + up) & 255 : NaN;
      if (type > 2) throw new Error(`row filter ${type}`);
    }
  }
  return out;
}

function streamBytes(doc: PDFDocument, ref: unknown): { dict: PDFDict; bytes: Uint8Array } {
  const stream = ref instanceof PDFRef ? doc.context.lookup(ref) : ref;
  if (!(stream instanceof PDFRawStream)) throw new Error("not a raw image stream");
  return { dict: stream.dict, bytes: new Uint8Array(inflateSync(stream.contents)) };
}

/** Image name on the page (as its operators use it) → the picture's straight RGBA pixels. */
export async function drawnPixels(bytes: Uint8Array, page: number): Promise<Map<string, RgbaImage>> {
  const doc = await PDFDocument.load(bytes);
  const xo = doc.getPages()[page]!.node.Resources()!.lookup(PDFName.of("XObject"), PDFDict);
  const out = new Map<string, RgbaImage>();
  const decoded = new Map<string, RgbaImage>();
  for (const [name, ref] of xo.entries()) {
    const key = ref.toString();
    if (!decoded.has(key)) {
      const { dict, bytes: rgb } = streamBytes(doc, ref);
      const width = (dict.get(PDFName.of("Width")) as PDFNumber).asNumber();
      const height = (dict.get(PDFName.of("Height")) as PDFNumber).asNumber();
      const colour = rows(rgb, width, height, 3);
      const smask = dict.get(PDFName.of("SMask"));
      const alpha = smask ? rows(streamBytes(doc, smask).bytes, width, height, 1) : null;
      const data = new Uint8Array(width * height * 4);
      for (let i = 0; i < width * height; i++) {
        data[i * 4] = colour[i * 3]!;
        data[i * 4 + 1] = colour[i * 3 + 1]!;
        data[i * 4 + 2] = colour[i * 3 + 2]!;
        data[i * 4 + 3] = alpha ? alpha[i]! : 255;
      }
      decoded.set(key, { width, height, data });
    }
    out.set(name.decodeText(), decoded.get(key)!);
  }
  return out;
}
