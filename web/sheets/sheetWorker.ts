// The document builder's worker: builds by generator code and answers with the bytes (moved, not
// copied) and what the document could not draw. Over a port of its own it also answers the page's
// questions about the font it holds, and hears when a document is likely.
import { fontFetcherWorker, loadCjkFont, setCjkFontFetcher, type FontAnswer, type FontAsk } from "../framework/fontFetch";
import { loadBuilder, loadEveryBuilder } from "./generatorModules";
import { startPicturePool, warmPicturePool } from "../framework/picturePool";
import type { SheetJob, SheetReply } from "../framework/sheetBuild";

/** The page's first message: the port its font questions and hints come through. */
export interface PageLink {
  link: MessagePort;
}

/** What comes through that port: a font question, or word that a document is likely soon. */
export type PageWord = FontAsk | { likely: true };

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<SheetJob | PageLink>) => void) | null;
  postMessage: (reply: SheetReply, transfer?: Transferable[]) => void;
};

// Only in a real worker: a test that loads this module in Node has no origin to fetch from and
// no workers to start.
const inWorker = typeof (globalThis as { WorkerGlobalScope?: unknown }).WorkerGlobalScope !== "undefined";

// This module imports nothing heavy, so the font's fetch starts first thing, in a worker of its
// own, while fontkit, pdf-lib and the builders load here.
if (inWorker) setCjkFontFetcher(fontFetcherWorker(() => new Worker(new URL("../framework/fontFetchWorker.ts", import.meta.url), { type: "module" })));
const fontBytes = inWorker ? loadCjkFont() : Promise.resolve(null);
// A document loads only its own sheet's builder; the other builders load once the worker has
// nothing else to do, so a later sheet finds its builder at hand.
const builders = Promise.all([import("../framework/fonts"), import("../framework/document")]);
let jobs = 0;
let rest: Promise<unknown> | null = null;
const loadTheRest = () => (rest ??= loadEveryBuilder());

// The parse is kept for every document. While no document is asked for, a practice document
// reads the font tables a document needs and warms the drawing and saving code.
const fontReady = Promise.all([fontBytes, builders]).then(async ([bytes, [, { practiseDocument }]]) => {
  if (jobs > 0) return;
  try {
    await practiseDocument(bytes);
  } catch {
    // the document's own embed meets the same error and falls back as before
  }
  if (jobs === 0) void loadTheRest();
});

// Pictures are decoded and deflated in a few workers of this worker's own, started at once so
// they have loaded and warmed up by the time a first document asks for pictures; until one is
// ready a document's pictures are prepared here. After a few seconds with no picture to prepare
// (no sheet being made) they are ended, and started again with the next one, or when the page
// says a document is likely.
if (inWorker)
  startPicturePool(() => new Worker(new URL("../framework/pictureWorker.ts", import.meta.url), { type: "module" }), undefined, {
    idleMs: 4000,
  });

// The page's copy of the font is this one's, copied (the page keeps what it is given); its
// character list is read from the parse the documents use.
async function answer(ask: FontAsk): Promise<{ answer: FontAnswer; transfer: Transferable[] }> {
  const { id } = ask;
  try {
    // the slot the fetch above fills (a test fills it itself)
    const bytes = await loadCjkFont();
    if (!bytes) return { answer: { id, error: "no font here" }, transfer: [] };
    if (ask.want === "font") {
      const copy = bytes.slice();
      return { answer: { id, reply: { ok: true, status: 200, bytes: copy.buffer } }, transfer: [copy.buffer] };
    }
    const [{ loadCjkCodePoints }] = await builders;
    const set = await loadCjkCodePoints();
    const codePoints = set ? Uint32Array.from(set) : null;
    return { answer: { id, codePoints }, transfer: codePoints ? [codePoints.buffer] : [] };
  } catch (err) {
    return { answer: { id, error: err instanceof Error ? err.message : String(err) }, transfer: [] };
  }
}

function listen(link: MessagePort): void {
  link.onmessage = async (e: MessageEvent<PageWord>) => {
    const word = e.data;
    if ("likely" in word) {
      warmPicturePool();
      return;
    }
    const { answer: reply, transfer } = await answer(word);
    link.postMessage(reply, transfer);
  };
}

scope.onmessage = async (e) => {
  if ("link" in e.data) {
    listen(e.data.link);
    return;
  }
  const { id, code, params, options } = e.data;
  jobs++;
  try {
    const [gen, [, { generateSheet }]] = await Promise.all([loadBuilder(code), builders, fontReady]);
    if (!gen) throw new Error(`generator 未注册: ${code}`);
    const { bytes, missingPictures } = await generateSheet(gen.generatePdf, params as never, options);
    scope.postMessage({ id, bytes, missingPictures }, [bytes.buffer]);
  } catch (err) {
    scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
  }
  void loadTheRest();
};
