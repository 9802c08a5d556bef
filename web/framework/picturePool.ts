// A few picture workers that decode and deflate pictures in parallel for the document worker. Each
// runs pictureStore's own preparation, so the streams are the same bytes; the order pictures take
// in a document is kept by the document, not here. Where no worker can start, or one fails, its
// pictures are prepared in the document worker as before.
import { preparePicture, setPicturePreparer, type EmbedCost } from "./pictureStore";

export interface PictureJob {
  id: number;
  png: Uint8Array;
}

export type PictureReply = { id: number; cost: EmbedCost } | { id: number; error: string };

interface Job {
  png: Uint8Array;
  resolve: (cost: EmbedCost | Error) => void;
}

interface Slot {
  worker: Worker;
  jobs: Map<number, Job>;
}

/** 2 to 4 workers: half the machine's cores, leaving the page and the document worker theirs. */
export function picturePoolSize(cores: number | undefined): number {
  return Math.min(4, Math.max(2, Math.floor((cores ?? 2) / 2)));
}

/**
 * Starts the pool and routes every picture preparation through it. Example (in the document
 * worker): `startPicturePool(() => new Worker(new URL("./pictureWorker.ts", import.meta.url), { type: "module" }))`.
 * Returns how many workers started (0: everything stays here).
 */
export function startPicturePool(makeWorker: () => Worker, size = picturePoolSize(globalThis.navigator?.hardwareConcurrency)): number {
  if (typeof Worker === "undefined") return 0;
  const slots: Slot[] = [];
  let nextId = 1;

  const retire = (slot: Slot, reason: unknown) => {
    const at = slots.indexOf(slot);
    if (at < 0) return;
    console.warn("[picture-pool] worker_failed, preparing here", reason);
    slots.splice(at, 1);
    slot.worker.terminate();
    if (slots.length === 0) setPicturePreparer(null);
    const waiting = [...slot.jobs.values()];
    slot.jobs.clear();
    for (const job of waiting) void prepare(job.png).then(job.resolve);
  };

  const prepare = (png: Uint8Array): Promise<EmbedCost | Error> => {
    if (slots.length === 0) return preparePicture(png);
    // the least busy worker
    const slot = slots.reduce((a, b) => (b.jobs.size < a.jobs.size ? b : a));
    return new Promise((resolve) => {
      const id = nextId++;
      slot.jobs.set(id, { png, resolve });
      try {
        // copied, not moved: the picture cache keeps its bytes
        slot.worker.postMessage({ id, png } satisfies PictureJob);
      } catch (err) {
        retire(slot, err);
      }
    });
  };

  for (let i = 0; i < size; i++) {
    let worker: Worker;
    try {
      worker = makeWorker();
    } catch (err) {
      console.warn("[picture-pool] unavailable", err);
      break;
    }
    const slot: Slot = { worker, jobs: new Map() };
    worker.onmessage = (e: MessageEvent<PictureReply>) => {
      const reply = e.data;
      const job = slot.jobs.get(reply.id);
      if (!job) return;
      slot.jobs.delete(reply.id);
      job.resolve("cost" in reply ? reply.cost : new Error(reply.error));
    };
    worker.onerror = (e) => {
      e.preventDefault?.();
      retire(slot, e.message || "worker error");
    };
    slots.push(slot);
  }
  if (slots.length > 0) setPicturePreparer(prepare);
  return slots.length;
}
