// The document builder's worker: builds by generator code and answers with the bytes (moved, not
// copied) and what the document could not draw.
import { generateSheet } from "./document";
import { startPicturePool } from "./picturePool";
import { getGenerator } from "./registry";
import type { SheetJob, SheetReply } from "./sheetBuild";

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<SheetJob>) => void) | null;
  postMessage: (reply: SheetReply, transfer?: Transferable[]) => void;
};

// Pictures are decoded and deflated in a few workers of this worker's own, started now so they
// are up by the time the first pictures arrive.
startPicturePool(() => new Worker(new URL("./pictureWorker.ts", import.meta.url), { type: "module" }));

scope.onmessage = async (e) => {
  const { id, code, params, options } = e.data;
  try {
    const gen = getGenerator(code);
    if (!gen) throw new Error(`generator 未注册: ${code}`);
    const { bytes, missingPictures } = await generateSheet(gen.generatePdf, params as never, options);
    scope.postMessage({ id, bytes, missingPictures }, [bytes.buffer]);
  } catch (err) {
    scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
  }
};
