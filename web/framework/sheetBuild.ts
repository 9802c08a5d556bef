// Whole documents for the page, built in a worker so a long sheet never freezes the window. The
// worker holds its own font, pictures and picture store; where no worker can run (Node, an engine
// without module workers, a worker that failed to start) the document is built here instead.
// The page's own copy of the document code (pdf-lib, the font code) loads only when a document is
// built here, so the page's first load does not carry it.
import type { GenerateOptions, MissingPicture } from "./contract";
import type { SheetResult } from "./document";

/** What the page posts: the generator's code and the plain params and options. */
export interface SheetJob {
  id: number;
  code: string;
  params: unknown;
  options: Omit<GenerateOptions, "report">;
}

export type SheetReply = { id: number; bytes: Uint8Array; missingPictures: MissingPicture[] } | { id: number; error: string };

type Pending = { resolve: (r: SheetResult) => void; reject: (e: Error) => void; fallback: () => void };

let makeWorker: (() => Worker) | null = null;
let worker: Worker | null = null;
let broken = false;
let nextId = 1;
const pending = new Map<number, Pending>();

/** Set by the page's entry; a worker module never sets it, so a worker never starts another. */
export function setSheetWorkerFactory(factory: (() => Worker) | null): void {
  makeWorker = factory;
}

function giveUp(reason: unknown): void {
  console.warn("[sheet-worker] unavailable, building on the page", reason);
  broken = true;
  worker?.terminate();
  worker = null;
  const waiting = [...pending.values()];
  pending.clear();
  for (const p of waiting) p.fallback();
}

function sheetWorker(): Worker | null {
  if (broken || !makeWorker || typeof Worker === "undefined") return null;
  if (worker) return worker;
  try {
    worker = makeWorker();
  } catch (err) {
    giveUp(err);
    return null;
  }
  worker.onmessage = (e: MessageEvent<SheetReply>) => {
    const reply = e.data;
    const p = pending.get(reply.id);
    if (!p) return;
    pending.delete(reply.id);
    if ("error" in reply) p.reject(new Error(reply.error));
    else p.resolve({ bytes: reply.bytes, missingPictures: reply.missingPictures });
  };
  // A worker script that cannot load or run at all: everything waiting is built here.
  worker.onerror = (e) => {
    e.preventDefault?.();
    giveUp(e.message || "worker error");
  };
  return worker;
}

/** What a document is built from: the generator's code, by which the worker finds its own copy of
 * the generator, and its builder, for when the document is built on the page. A `Generator` is one. */
export interface SheetSource<P> {
  code: string;
  generatePdf: (params: P, options?: GenerateOptions) => Promise<Uint8Array>;
}

/**
 * `generateSheet` off the main thread when it can be: the same bytes and missing pictures.
 * Example: `const { bytes, missingPictures } = await buildSheet(gen, params, { withAnswer: true })`.
 */
export async function buildSheet<P>(sheet: SheetSource<P>, params: P, options: GenerateOptions = {}): Promise<SheetResult> {
  const here = async () => (await import("./document")).generateSheet(sheet.generatePdf, params, options);
  const w = sheetWorker();
  if (!w) return here();
  const { report, ...plain } = options;
  const result = await new Promise<SheetResult>((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject, fallback: () => here().then(resolve, reject) });
    const job: SheetJob = { id, code: sheet.code, params, options: plain };
    try {
      w.postMessage(job);
    } catch (err) {
      // params that cannot be cloned: build them here
      pending.delete(id);
      here().then(resolve, reject);
      console.warn("[sheet-worker] post_failed", err);
    }
  });
  if (report) report.missingPictures = result.missingPictures;
  return result;
}

/** Starts the worker ahead of the first document, so its font and picture workers are ready by then. */
export function startSheetWorker(): void {
  sheetWorker();
}

/** For tests: forget the worker and start afresh. */
export function resetSheetWorker(): void {
  worker?.terminate();
  worker = null;
  broken = false;
  pending.clear();
}
