import * as fontkit from "fontkit";
import type { PDFDocument } from "pdf-lib";

type Fontkit = Parameters<PDFDocument["registerFontkit"]>[0];

// The fetch lives in a module of its own, so a worker can start it before fontkit has loaded.
export { cjkFontPath, loadCjkFont, provideCjkFontBytes, resetCjkFontSlot } from "./fontFetch";

// Parsing the font costs more than drawing a sheet, so the parsed font is kept per
// byte buffer. Subsets are made fresh for every document, so sheets stay the same.
const parsedFonts = new WeakMap<Uint8Array, fontkit.FontkitFont>();
let reuseParsedFonts = true;

/** For measuring what the reuse buys; on by default. */
export function setParsedFontReuse(on: boolean): void {
  reuseParsedFonts = on;
}

// Enough for every text of the longest sheets; a page that types on for hours starts afresh.
const maxKeptRuns = 20_000;

function parse(bytes: Uint8Array): fontkit.FontkitFont {
  if (reuseParsedFonts) {
    const hit = parsedFonts.get(bytes);
    if (hit) return hit;
  }
  const font = fontkit.create(bytes);
  const createSubset = font.createSubset.bind(font);
  // pdf-lib reads a subset through the stream interface of fontkit 1.
  font.createSubset = () => withEncodeStream(createSubset());
  // pdf-lib lays a text out again for every width and every draw (a centred line three times),
  // though the glyphs of a text never change; the runs are read, never changed.
  const layout = font.layout.bind(font);
  const runs = new Map<string, unknown>();
  font.layout = (text: string, ...more: unknown[]) => {
    if (more.some((m) => m !== undefined)) return layout(text, ...more);
    let run = runs.get(text);
    if (run === undefined) {
      if (runs.size >= maxKeptRuns) runs.clear();
      run = layout(text);
      runs.set(text, run);
    }
    return run;
  };
  if (reuseParsedFonts) parsedFonts.set(bytes, font);
  return font;
}

type Handler = (value?: unknown) => void;

function withEncodeStream(subset: fontkit.FontkitSubset): fontkit.FontkitSubset {
  return Object.assign(subset, {
    encodeStream() {
      const handlers: Record<string, Handler[]> = {};
      const stream = {
        on(event: string, fn: Handler) {
          (handlers[event] ??= []).push(fn);
          return stream;
        },
      };
      queueMicrotask(() => {
        let bytes: Uint8Array;
        try {
          bytes = subset.encode();
        } catch (err) {
          for (const fn of handlers.error ?? []) fn(err);
          return;
        }
        for (const fn of handlers.data ?? []) fn(bytes);
        for (const fn of handlers.end ?? []) fn();
      });
      return stream;
    },
  });
}

/** What pdf-lib's registerFontkit takes, backed by fontkit 2. */
export const fontkitAdapter: Fontkit = {
  create: (bytes: Uint8Array) => parse(bytes) as unknown as ReturnType<Fontkit["create"]>,
};
