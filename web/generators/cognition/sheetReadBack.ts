import { decodePDFRawStream, PDFArray, PDFDict, PDFDocument, PDFName, PDFRawStream } from "pdf-lib";
import { makePng } from "../../framework/nodeSupport";
import { imageCache, setImageFetch } from "../../framework/pictures";

// Reading a picture-row sheet back the way a parent sees it: which pictures stand where,
// which lines and marks are drawn. Used by the sheets' tests.

export interface PictureRequests {
  /** Image keys answered with 404. */
  missing: Set<string>;
  fetched: string[];
}

/** Answers every picture request with a small PNG, except the keys marked missing. */
export function injectPictures(): PictureRequests {
  const png = makePng(4, 4, () => [250, 120, 20, 255]);
  const state: PictureRequests = { missing: new Set(), fetched: [] };
  setImageFetch(async (input) => {
    const url = String(input);
    state.fetched.push(url);
    const key = url.split("/").pop()!.replace(/\.png.*$/, "");
    return state.missing.has(key) ? new Response(null, { status: 404 }) : new Response(png as BodyInit, { status: 200 });
  });
  return state;
}

export function resetPictures(state: PictureRequests): void {
  imageCache.clear();
  state.missing.clear();
  state.fetched.length = 0;
}

/** The decoded content stream of every page. */
export async function pageOperators(bytes: Uint8Array): Promise<string[]> {
  const doc = await PDFDocument.load(bytes);
  return doc.getPages().map((page) => {
    const contents = page.node.Contents();
    const streams = contents instanceof PDFArray ? contents.asArray().map((r) => doc.context.lookup(r)) : [contents];
    return streams
      .map((s) => (s instanceof PDFRawStream ? new TextDecoder().decode(decodePDFRawStream(s).decode()) : ""))
      .join("\n");
  });
}

export interface DrawnImage {
  x: number;
  y: number;
  width: number;
  height: number;
  name: string;
}

export function drawnImages(ops: string): DrawnImage[] {
  const re = /1 0 0 1 (\S+) (\S+) cm\n1 0 0 1 0 0 cm\n(\S+) 0 0 (\S+) 0 0 cm\n1 0 0 1 0 0 cm\n\/(\S+) Do/g;
  return [...ops.matchAll(re)].map((m) => ({ x: +m[1]!, y: +m[2]!, width: +m[3]!, height: +m[4]!, name: m[5]! }));
}

export interface DrawnLine {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** Straight lines stroked in the given colour ("r g b" as written by pdf-lib). */
export function drawnLines(ops: string, rgb: string): DrawnLine[] {
  const re = new RegExp(`${rgb.replace(/\./g, "\\.")} RG\\n(\\S+) w\\n\\[\\] 0 d\\n(?:\\S+ \\S+ m\\n)?\\d J\\n(\\S+) (\\S+) m\\n(\\S+) (\\S+) l\\nS`, "g");
  return [...ops.matchAll(re)].map((m) => ({ x1: +m[2]!, y1: +m[3]!, x2: +m[4]!, y2: +m[5]! }));
}

export interface DrawnEllipse {
  cx: number;
  cy: number;
  rx: number;
  width: number;
}

/** Unfilled ellipses (and circles) stroked in the given colour: centre, x radius, border width. */
export function drawnEllipses(ops: string, rgb: string): DrawnEllipse[] {
  const re = new RegExp(`${rgb.replace(/\./g, "\\.")} RG\\n(\\S+) w\\n\\[\\] 0 d\\nq\\n(\\S+) (\\S+) m\\n(\\S+) \\S+ \\S+ \\S+ (\\S+) \\S+ c`, "g");
  return [...ops.matchAll(re)].map((m) => {
    const left = +m[2]!;
    const cy = +m[3]!;
    const cx = +m[5]!;
    return { cx, cy, rx: cx - left, width: +m[1]! };
  });
}

export const overlaps = (a: { x: number; y: number; width: number; height: number }, b: typeof a) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Centres of filled circles in the given colour ("r g b" as written by pdf-lib). */
export function filledCircles(ops: string, rgb: string): { cx: number; cy: number }[] {
  const re = new RegExp(`${rgb.replace(/\./g, "\\.")} rg\\n\\S+ w\\n\\[\\] 0 d\\nq\\n\\S+ (\\S+) m\\n\\S+ \\S+ \\S+ \\S+ (\\S+) \\S+ c`, "g");
  return [...ops.matchAll(re)].map((m) => ({ cx: +m[2]!, cy: +m[1]! }));
}

/** Image name on a page → the embedded picture it shows (each draw gets a name of its own). */
export async function imageRefs(bytes: Uint8Array, page: number): Promise<Map<string, string>> {
  const doc = await PDFDocument.load(bytes);
  const xo = doc.getPages()[page]!.node.Resources()!.lookup(PDFName.of("XObject"), PDFDict);
  return new Map(xo.entries().map(([k, v]) => [k.decodeText(), v.toString()]));
}

/** Lines of the given colour whatever their dash pattern: start, end, and whether dashed. */
export function strokedLines(ops: string, rgb: string): (DrawnLine & { dashed: boolean })[] {
  const re = new RegExp(`${rgb.replace(/\./g, "\\.")} RG\\n(\\S+) w\\n\\[([^\\]]*)\\] \\S+ d\\n(?:\\S+ \\S+ m\\n)?\\d J\\n(\\S+) (\\S+) m\\n(\\S+) (\\S+) l\\nS`, "g");
  return [...ops.matchAll(re)].map((m) => ({ x1: +m[3]!, y1: +m[4]!, x2: +m[5]!, y2: +m[6]!, dashed: m[2]!.trim() !== "" }));
}
