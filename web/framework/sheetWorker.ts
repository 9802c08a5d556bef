// The document builder's worker: builds by generator code and answers with the bytes (moved, not
// copied) and what the document could not draw.
import { fontkitAdapter, loadCjkFont } from "./fonts";
import { startPicturePool } from "./picturePool";
import type { SheetJob, SheetReply } from "./sheetBuild";

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<SheetJob>) => void) | null;
  postMessage: (reply: SheetReply, transfer?: Transferable[]) => void;
};

// Start-up work runs side by side: the font is fetched and parsed (the parse is kept for every
// document) and the picture workers start while the builders' modules load. Only in a real worker:
// a test that loads this module in Node has no origin to fetch from.
const inWorker = typeof (globalThis as { WorkerGlobalScope?: unknown }).WorkerGlobalScope !== "undefined";
const fontReady = (inWorker ? loadCjkFont() : Promise.resolve(null)).then((bytes) => {
  if (!bytes) return;
  try {
    // a first layout reads the tables every text needs (character map, metrics, substitutions)
    (fontkitAdapter.create(bytes) as unknown as { layout(text: string): unknown }).layout("禾页");
  } catch {
    // the document's own embed meets the same error and falls back as before
  }
});
// Pictures are decoded and deflated in a few workers of this worker's own.
startPicturePool(() => new Worker(new URL("./pictureWorker.ts", import.meta.url), { type: "module" }));
const builders = Promise.all([import("./document"), import("./registry")]);

scope.onmessage = async (e) => {
  const { id, code, params, options } = e.data;
  try {
    const [{ generateSheet }, { getGenerator }] = await builders;
    await fontReady;
    const gen = getGenerator(code);
    if (!gen) throw new Error(`generator 未注册: ${code}`);
    const { bytes, missingPictures } = await generateSheet(gen.generatePdf, params as never, options);
    scope.postMessage({ id, bytes, missingPictures }, [bytes.buffer]);
  } catch (err) {
    scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
  }
};
