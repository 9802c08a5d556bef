import * as fontkit from "fontkit";
import type { PDFDocument } from "pdf-lib";
import { cjkCodePointSource, loadCjkFont, type CodePointSource } from "./fontFetch";

type Fontkit = Parameters<PDFDocument["registerFontkit"]>[0];

// The fetch lives in a module of its own, so a worker can start it before fontkit has loaded.
export { cjkFontPath, loadCjkFont, provideCjkFontBytes, resetCjkFontSlot, setCjkCodePointSource } from "./fontFetch";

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
  readPostHeaderAlone(font, bytes);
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

// The source's answer is kept while the same source stands; one that could not answer is asked again.
let asked: { source: CodePointSource; set: Promise<ReadonlySet<number> | null | undefined> } | null = null;
const codePointsByFont = new WeakMap<Uint8Array, ReadonlySet<number>>();

/**
 * The characters the CJK font draws, or null without the font. The page asks the document
 * worker, which holds the parsed font anyway, so it keeps a set of numbers instead of the 15 MB
 * font. Example: `(await loadCjkCodePoints())?.has(0x6c49)`.
 */
export async function loadCjkCodePoints(): Promise<ReadonlySet<number> | null> {
  const source = cjkCodePointSource();
  if (source) {
    if (asked?.source !== source) {
      const set = source()
        .then((list) => (list ? new Set(list) : list))
        .catch(() => undefined);
      asked = { source, set };
    }
    const mine = asked;
    const there = await mine.set;
    if (there !== undefined) return there;
    if (asked === mine) asked = null; // not answered: asked again next time
  }
  const bytes = await loadCjkFont();
  if (!bytes) return null;
  let set = codePointsByFont.get(bytes);
  if (!set) {
    set = new Set((parse(bytes) as unknown as { characterSet: number[] }).characterSet);
    codePointsByFont.set(bytes, set);
  }
  return set;
}

// pdf-lib's font descriptor reads the post table's italic angle and fixed-pitch flag, for which
// fontkit decodes the whole table: the CJK font's 20,000 glyph names, a tenth of a second on a
// cold engine. The header's fields are read from the bytes; the names are decoded only if asked.
interface TableEntry {
  offset: number;
  length: number;
}
interface FontInternals {
  directory?: { tables?: Record<string, TableEntry> };
  _tables?: Record<string, unknown>;
  _decodeTable?: (table: TableEntry) => Record<string | symbol, unknown>;
}

function readPostHeaderAlone(font: fontkit.FontkitFont, bytes: Uint8Array): void {
  const inside = font as unknown as FontInternals;
  const table = inside.directory?.tables?.post;
  const tables = inside._tables;
  if (!table || !tables || typeof inside._decodeTable !== "function" || "post" in tables || table.length < 32 || table.offset + 32 > bytes.length) return;
  const view = new DataView(bytes.buffer, bytes.byteOffset + table.offset, 32);
  const header: Record<string | symbol, unknown> = {
    version: view.getInt32(0) / 65536,
    italicAngle: view.getInt32(4) / 65536,
    underlinePosition: view.getInt16(8),
    underlineThickness: view.getInt16(10),
    isFixedPitch: view.getUint32(12),
    minMemType42: view.getUint32(16),
    maxMemType42: view.getUint32(20),
    minMemType1: view.getUint32(24),
    maxMemType1: view.getUint32(28),
  };
  let whole: Record<string | symbol, unknown> | undefined;
  const rest = () => (whole ??= inside._decodeTable!(table));
  // fontkit keeps decoded tables here and reads `font.post` from it
  tables.post = new Proxy(header, {
    get: (t, key) => (key in t ? t[key] : rest()[key]),
    has: (t, key) => key in t || key in rest(),
  });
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
