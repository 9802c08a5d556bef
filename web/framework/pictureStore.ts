// What a picture costs to embed (decoding, splitting colour from alpha, deflating both) is paid
// once per picture for the page's life; each document then embeds the stored streams.
import pako from "pako";
import { PDFImage, PngEmbedder, type PDFContext, type PDFDocument, type PDFRef } from "pdf-lib";
import { picturePreparer, type EmbedCost, type PictureSource, type RgbaPixels } from "./picturePreparer";
import { rgbaPngPlanes, splitRgba, type PngPlanes } from "./pngPlanes";

/**
 * Deflating is most of what a new picture costs. On the pack's pictures pdf-lib's own level (6)
 * takes over twice as long as level 3 for streams an eighth smaller; a first preview full of new
 * pictures waits on it, so pictures are deflated at 3. Same pixels; the same bytes in every engine.
 */
export const pictureDeflateLevel = 3;

// Keyed by the picture's bytes: one entry per arrived picture (its size is that of those bytes),
// dropped with them when the picture cache lets them go. A picture being prepared is in here too,
// so two askers share one preparation.
const costs = new WeakMap<Uint8Array, Promise<EmbedCost | Error>>();

interface DecodedPng {
  image: { rgbChannel: Uint8Array; alphaChannel?: Uint8Array; width: number; height: number };
}

function madePlanes({ width, height, data }: RgbaPixels): PngPlanes {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1 || data.length !== width * height * 4) {
    throw new Error(`made picture: ${data.length} bytes are not ${width} × ${height} RGBA pixels`);
  }
  return splitRgba(data, width, height);
}

/**
 * Decodes (PNG bytes), splits and deflates a picture here; what a picture worker runs for each
 * job. Pixels give the streams their PNG would give, without the PNG's own deflate and inflate.
 */
export async function preparePicture(source: PictureSource): Promise<EmbedCost | Error> {
  try {
    const { width, height, rgb, alpha } =
      source instanceof Uint8Array ? (rgbaPngPlanes(source) ?? (await pdfLibPlanes(source))) : madePlanes(source);
    return {
      width,
      height,
      bitsPerComponent: 8, // pdf-lib writes every PNG with 8 bits a sample
      image: pako.deflate(rgb, { level: pictureDeflateLevel }),
      mask: alpha ? pako.deflate(alpha, { level: pictureDeflateLevel }) : null,
    };
  } catch (err) {
    return err instanceof Error ? err : new Error(String(err));
  }
}

/** pdf-lib's decoding of PNG bytes, without the faster road for pack pictures; for comparison. */
export async function pdfLibPlanes(png: Uint8Array): Promise<PngPlanes> {
  const { rgbChannel, alphaChannel, width, height } = ((await PngEmbedder.for(png)) as unknown as DecodedPng).image;
  return { width, height, rgb: rgbChannel, alpha: alphaChannel ?? null };
}

export { preparesInParallel, setPicturePreparer, type EmbedCost, type PictureSource, type RgbaPixels } from "./picturePreparer";

/**
 * A picture a sheet made: its size known at once, its streams prepared meanwhile (by a picture
 * worker when there are any), so the document draws on while they are made.
 */
export interface MadePicture {
  readonly width: number;
  readonly height: number;
  readonly cost: Promise<EmbedCost | Error>;
}

/** Starts preparing made pixels; keep the result, not the pixels, to embed them again later. */
export function prepareMadePicture(pixels: RgbaPixels): MadePicture {
  const prepare = picturePreparer() ?? preparePicture;
  const cost = prepare(pixels).catch((err: unknown) => (err instanceof Error ? err : new Error(String(err))));
  return { width: pixels.width, height: pixels.height, cost };
}

/** The stored embed cost of PNG bytes, or the error that decoding them gave. */
export function embedCostOf(png: Uint8Array): Promise<EmbedCost | Error> {
  const known = costs.get(png);
  if (known) return known;
  const prepare = picturePreparer() ?? preparePicture;
  const cost = prepare(png).catch((err: unknown) => (err instanceof Error ? err : new Error(String(err))));
  costs.set(png, cost);
  return cost;
}

// Writes the stored streams with the dictionaries pdf-lib's PNG embedder writes, in its order.
async function embedStored(cost: EmbedCost, context: PDFContext, ref?: PDFRef): Promise<PDFRef> {
  const { width, height, bitsPerComponent, image, mask } = cost;
  const smask = mask
    ? context.register(
        context.stream(mask, {
          Type: "XObject",
          Subtype: "Image",
          Height: height,
          Width: width,
          BitsPerComponent: bitsPerComponent,
          ColorSpace: "DeviceGray",
          Decode: [0, 1],
          Filter: "FlateDecode",
        }),
      )
    : undefined;
  const xObject = context.stream(image, {
    Type: "XObject",
    Subtype: "Image",
    BitsPerComponent: bitsPerComponent,
    Width: width,
    Height: height,
    ColorSpace: "DeviceRGB",
    SMask: smask,
    Filter: "FlateDecode",
  });
  if (ref) {
    context.assign(ref, xObject);
    return ref;
  }
  return context.register(xObject);
}

// PDFImage takes only pdf-lib's own embedders, so this one is a PngEmbedder whose embedding
// writes the stored streams instead of decoding and deflating again. pdf-lib embeds when the
// document is saved, so streams still being prepared are awaited only then.
function storedEmbedder(width: number, height: number, cost: EmbedCost | Promise<EmbedCost | Error>): PngEmbedder {
  const embedder = Object.create(PngEmbedder.prototype) as PngEmbedder;
  Object.assign(embedder, {
    bitsPerComponent: 8,
    width,
    height,
    colorSpace: "DeviceRGB",
    embedIntoContext: async (context: PDFContext, ref?: PDFRef) => {
      const ready = await cost;
      if (ready instanceof Error) throw ready;
      return embedStored(ready, context, ref);
    },
  });
  return embedder;
}

/** Adds a stored picture to a document, as `doc.embedPng` would; written when the document is saved. */
export function embedStoredPicture(doc: PDFDocument, cost: EmbedCost): PDFImage {
  return addImage(doc, storedEmbedder(cost.width, cost.height, cost));
}

/**
 * Adds a made picture to a document before its streams are ready; the save waits for them and
 * fails with the preparation's error, which made pixels of the right size never meet.
 */
export function embedMadePicture(doc: PDFDocument, made: MadePicture): PDFImage {
  return addImage(doc, storedEmbedder(made.width, made.height, made.cost));
}

function addImage(doc: PDFDocument, embedder: PngEmbedder): PDFImage {
  const image = PDFImage.of(doc.context.nextRef(), doc, embedder);
  // embedPng keeps its images in this list so that save() writes them; ours go the same way.
  (doc as unknown as { images: PDFImage[] }).images.push(image);
  return image;
}
