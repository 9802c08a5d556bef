// The document builder's worker: builds by generator code and answers with the bytes (moved, not
// copied) and what the document could not draw.
import { fontFetcherWorker, loadCjkFont, setCjkFontFetcher } from "../framework/fontFetch";
import { loadGenerator } from "./generatorModules";
import { startPicturePool } from "../framework/picturePool";
import type { SheetJob, SheetReply } from "../framework/sheetBuild";

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<SheetJob>) => void) | null;
  postMessage: (reply: SheetReply, transfer?: Transferable[]) => void;
};

// Only in a real worker: a test that loads this module in Node has no origin to fetch from and
// no workers to start.
const inWorker = typeof (globalThis as { WorkerGlobalScope?: unknown }).WorkerGlobalScope !== "undefined";

// This module imports nothing heavy, so the font's fetch starts first thing, in a worker of its
// own, while fontkit, pdf-lib and the builders load here.
if (inWorker) setCjkFontFetcher(fontFetcherWorker(() => new Worker(new URL("../framework/fontFetchWorker.ts", import.meta.url), { type: "module" })));
const fontBytes = inWorker ? loadCjkFont() : Promise.resolve(null);
// A document loads only its own generator's module; the rest of the registry loads once the
// worker has nothing else to do, so a later sheet finds its generator at hand.
const builders = Promise.all([import("../framework/fonts"), import("../framework/document")]);
let jobs = 0;
let rest: Promise<unknown> | null = null;
const loadTheRest = () => (rest ??= import("./registry"));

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
// (no sheet being made) they are ended, and started again with the next one.
if (inWorker)
  startPicturePool(() => new Worker(new URL("../framework/pictureWorker.ts", import.meta.url), { type: "module" }), undefined, {
    idleMs: 4000,
  });

scope.onmessage = async (e) => {
  const { id, code, params, options } = e.data;
  jobs++;
  try {
    const [gen, [, { generateSheet }]] = await Promise.all([loadGenerator(code), builders, fontReady]);
    if (!gen) throw new Error(`generator 未注册: ${code}`);
    const { bytes, missingPictures } = await generateSheet(gen.generatePdf, params as never, options);
    scope.postMessage({ id, bytes, missingPictures }, [bytes.buffer]);
  } catch (err) {
    scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
  }
  void loadTheRest();
};
